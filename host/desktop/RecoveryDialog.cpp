/*
 * Offers kept recovery copies in a modal list and recovers or discards the ones selected.
 * OfferRecovery opens the dialog only when the session has something to offer; the constructor
 * builds the widgets and ends with Fill, which lists the copies. The buttons lead to Act, which
 * handles the selected items one by one, gathers what failed and calls Fill again. Both ask the
 * session for its Recovery anew and do nothing when there is none.
 */
#include "desktop/RecoveryDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/Desktop.h"
#include "desktop/DesktopStrings.h"
#include "desktop/QtConvert.h"

namespace kestrum::desktop {

namespace {

constexpr int kWidestList = 900;

// When a copy was kept, as the locale writes a date and a time.
QString SavedAt(std::int64_t seconds) {
  host::Host* host = host::Host::Current();
  // Tests the start of the locale's name, so "de" and "de_DE" both put the day first. Without a
  // host the year comes first.
  const bool german = host && host->Locale().rfind("de", 0) == 0;
  return QDateTime::fromSecsSinceEpoch(seconds).toString(
      german ? QStringLiteral("dd.MM.yyyy HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A copy as the list shows it: its document's name, its file and when it was kept.
QString Described(const session::RecoveryCopy& copy) {
  return Text("kDesktopRecoveryItem",
              {Q(copy.name), copy.path.empty() ? Text("kDesktopRecoveryUntitled") : Q(copy.path),
               SavedAt(copy.savedAt)});
}

}  // namespace

RecoveryDialog::RecoveryDialog(Desktop& owner, QWidget* parent) : QDialog(parent), desktop(owner) {
  setObjectName("recoveryDialog");
  setWindowTitle(Text("kDesktopRecoveryTitle"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(Text("kDesktopRecoveryText", {QStringLiteral("Kestrum")}), this);
  text->setObjectName("recoveryText");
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
  QPushButton* recover =
      buttons->addButton(Text("kDesktopRecoverButton"), QDialogButtonBox::AcceptRole);
  recover->setObjectName("recoverButton");
  recover->setDefault(true);
  QPushButton* discard =
      buttons->addButton(Text("kDesktopDiscardButton"), QDialogButtonBox::DestructiveRole);
  discard->setObjectName("discardButton");
  QPushButton* later =
      buttons->addButton(Text("kDesktopLaterButton"), QDialogButtonBox::RejectRole);
  later->setObjectName("laterButton");
  layout->addWidget(buttons);
  connect(recover, &QPushButton::clicked, this, [this] { Act(true); });
  connect(discard, &QPushButton::clicked, this, [this] { Act(false); });
  connect(later, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because Fill writes to the list made above.
  Fill();
}

void RecoveryDialog::Fill() {
  list->clear();
  session::Recovery* recovery = desktop.GetSession().GetRecovery();
  if (!recovery) return;
  int widest = 0;
  for (const session::RecoveryCopy& copy : recovery->Offered()) {
    auto* item = new QListWidgetItem(Described(copy), list);
    // The copy's number is what Act reads back to name it to Recovery; the row could not serve, as
    // it shifts when the list is filled anew.
    item->setData(Qt::UserRole, copy.number);
    item->setToolTip(item->text());
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(item->text()));
  }
  // Wide enough to read each copy whole, up to a width that fits any screen; a longer path
  // scrolls, and its tooltip shows it whole.
  const int frame = 2 * list->frameWidth() +
                    list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  // 8: the room an item keeps on either side of its text.
  list->setMinimumWidth(std::min(widest + frame + 2 * list->spacing() + 8, kWidestList));
  // Starts with a row selected, so that the default button has a copy to act on.
  if (list->count() > 0) list->setCurrentRow(0);
}

void RecoveryDialog::Act(bool recover) {
  session::Recovery* recovery = desktop.GetSession().GetRecovery();
  if (!recovery) return;
  // The items stay alive until Fill clears the list, so their texts can still be used in the
  // problems below.
  QList<QListWidgetItem*> chosen = list->selectedItems();
  QString problems;
  for (QListWidgetItem* item : chosen) {
    const int number = item->data(Qt::UserRole).toInt();
    // Both calls return an empty string for success and otherwise what went wrong. A failure does
    // not stop the loop; the next copy is still tried.
    std::string failed = recover ? recovery->Recover(number) : recovery->Discard(number);
    if (!failed.empty())
      problems += (problems.isEmpty() ? "" : "\n") +
                  Text("kDesktopRecoveryProblem", {item->text(), Q(failed)});
  }
  // The window shows the documents recovered.
  if (recover) desktop.Changed();
  // Set on each pass, so the problems of an earlier try vanish once a later one succeeds.
  problem->setText(problems);
  problem->setVisible(!problems.isEmpty());
  Fill();
  // Asks Recovery rather than the list, and stays open while it still offers copies.
  if (recovery->Offered().empty()) accept();
}

void OfferRecovery(Desktop& desktop, QWidget* parent) {
  session::Recovery* recovery = desktop.GetSession().GetRecovery();
  if (!recovery || recovery->Offered().empty()) return;
  RecoveryDialog dialog(desktop, parent);
  dialog.exec();
}

}  // namespace kestrum::desktop
