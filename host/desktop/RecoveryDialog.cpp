#include "desktop/RecoveryDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/Desktop.h"

namespace kestrum::desktop {

RecoveryDialog::RecoveryDialog(Desktop& owner, QWidget* parent) : QDialog(parent), desktop(owner) {
  setObjectName("recoveryDialog");
  setWindowTitle(tr("Recover Documents"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      tr("Kestrum ended without closing these documents. Recover opens them as they were, "
         "unsaved (without their undo history); Discard removes the copies; Later keeps them "
         "for the next start."),
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  list = new QListWidget(this);
  list->setObjectName("recoveryList");
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(list);
  problem = new QLabel(this);
  problem->setObjectName("recoveryProblem");
  problem->setWordWrap(true);
  problem->hide();
  layout->addWidget(problem);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* recover = buttons->addButton(tr("Recover"), QDialogButtonBox::AcceptRole);
  recover->setObjectName("recoverButton");
  recover->setDefault(true);
  QPushButton* discard = buttons->addButton(tr("Discard"), QDialogButtonBox::DestructiveRole);
  discard->setObjectName("discardButton");
  QPushButton* later = buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
  later->setObjectName("laterButton");
  layout->addWidget(buttons);
  connect(recover, &QPushButton::clicked, this, [this] { Act(true); });
  connect(discard, &QPushButton::clicked, this, [this] { Act(false); });
  connect(later, &QPushButton::clicked, this, &QDialog::reject);
  Fill();
}

void RecoveryDialog::Fill() {
  list->clear();
  session::Recovery* recovery = desktop.GetSession().GetRecovery();
  if (!recovery) return;
  for (const session::RecoveryCopy& copy : recovery->Offered()) {
    auto* item = new QListWidgetItem(QString::fromStdString(copy.Describe()), list);
    item->setData(Qt::UserRole, copy.number);
  }
  if (list->count() > 0) list->setCurrentRow(0);
}

void RecoveryDialog::Act(bool recover) {
  session::Recovery* recovery = desktop.GetSession().GetRecovery();
  if (!recovery) return;
  QList<QListWidgetItem*> chosen = list->selectedItems();
  QString problems;
  for (QListWidgetItem* item : chosen) {
    const int number = item->data(Qt::UserRole).toInt();
    std::string failed = recover ? recovery->Recover(number) : recovery->Discard(number);
    if (!failed.empty())
      problems +=
          (problems.isEmpty() ? "" : "\n") + item->text() + ": " + QString::fromStdString(failed);
  }
  // The window shows the documents recovered.
  if (recover) desktop.Changed();
  problem->setText(problems);
  problem->setVisible(!problems.isEmpty());
  Fill();
  if (recovery->Offered().empty()) accept();
}

void OfferRecovery(Desktop& desktop, QWidget* parent) {
  session::Recovery* recovery = desktop.GetSession().GetRecovery();
  if (!recovery || recovery->Offered().empty()) return;
  RecoveryDialog dialog(desktop, parent);
  dialog.exec();
}

}  // namespace kestrum::desktop
