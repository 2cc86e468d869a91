#include "desktop/AlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "desktop/DesktopStrings.h"
#include "desktop/QtConvert.h"

namespace kestrum::desktop {

namespace {

// The dialog of long work stays until the work ends: closing it early would open the window to
// input while the work still runs.
class WorkDialog final : public QProgressDialog {
 public:
  using QProgressDialog::QProgressDialog;
  void Finish() {
    finished = true;
    close();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) return event->accept();
    QProgressDialog::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!finished) return event->ignore();
    QProgressDialog::closeEvent(event);
  }

 private:
  bool finished = false;
};

// The host's own work in the window's words; a plug-in's bar by its own title.
QString WorkText(const host::ProgressEvent& event) {
  const QString subject = Q(event.subject);
  if (event.work == "open") return Text("kDesktopProgressOpen", {subject});
  if (event.work == "save") return Text("kDesktopProgressSave", {subject});
  if (event.work == "assign") return Text("kDesktopProgressAssign", {subject});
  if (event.work == "delete") return Text("kDesktopProgressDelete", {subject});
  return Q(event.title);
}

}  // namespace

AlertPresenter::AlertPresenter(Desktop& owner, QWidget* parentWindow)
    : QObject(parentWindow), desktop(owner), window(parentWindow) {
  host::UserAnswers& answers = desktop.GetHost().Answers();
  answers.askAlert = [this](const host::AlertRecord& alert) { return Ask(alert); };
  answers.askFile = [this](const std::vector<host::FileFilter>& filters, const std::string& title) {
    return ChooseFile(filters, title);
  };
  host::model::SetProgressPrinter(desktop.GetHost(),
                                  [this](const host::ProgressEvent& event) { Progress(event); });
  connect(&desktop, &Desktop::alerted, this, &AlertPresenter::ShowNotice);
}

AlertPresenter::~AlertPresenter() {
  if (!desktop.Running()) return;
  host::UserAnswers& answers = desktop.GetHost().Answers();
  answers.askAlert = nullptr;
  answers.askFile = nullptr;
  host::model::SetProgressPrinter(desktop.GetHost(), nullptr);
}

// The box goes over what takes the input now: an open dialog, else the window.
QWidget* AlertPresenter::Owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return window;
}

std::optional<int16> AlertPresenter::Ask(const host::AlertRecord& alert) {
  QPointer<QWidget> owner = Owner();
  QMessageBox box(QMessageBox::Question, QStringLiteral("Kestrum"), Q(alert.text),
                  QMessageBox::NoButton, owner);
  box.setObjectName(QStringLiteral("question"));
  std::vector<QPushButton*> buttons;
  for (size_t i = 0; i < alert.buttons.size(); ++i) {
    int16 number = static_cast<int16>(i + 1);
    QMessageBox::ButtonRole role =
        number == alert.cancelButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    buttons.push_back(box.addButton(Q(alert.buttons[i]), role));
  }
  if (alert.defaultButton > 0 && static_cast<size_t>(alert.defaultButton) <= buttons.size())
    box.setDefaultButton(buttons[alert.defaultButton - 1]);
  if (alert.cancelButton > 0 && static_cast<size_t>(alert.cancelButton) <= buttons.size())
    box.setEscapeButton(buttons[alert.cancelButton - 1]);
  box.exec();
  if (owner) owner->window()->activateWindow();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int16>(i + 1);
  // Closed without a button: as the cancelling one.
  if (alert.cancelButton > 0) return alert.cancelButton;
  return static_cast<int16>(buttons.size());
}

QStringList AlertPresenter::Filters(const std::vector<host::FileFilter>& filters) {
  std::vector<std::pair<QString, QStringList>> families;
  for (const host::FileFilter& filter : filters) {
    QString extension = Q(filter.extension);
    while (extension.startsWith('*') || extension.startsWith('.')) extension.remove(0, 1);
    if (extension.isEmpty()) continue;
    auto found = std::find_if(families.begin(), families.end(),
                              [&](const auto& family) { return family.first == Q(filter.family); });
    if (found == families.end()) {
      families.push_back({Q(filter.family), {}});
      found = families.end() - 1;
    }
    found->second << QStringLiteral("*.") + extension;
  }
  QStringList shown;
  for (const auto& [family, patterns] : families) shown << FileFilter(family, patterns.join(' '));
  shown << FileFilter(Text("kDesktopAllFiles"), QStringLiteral("*"));
  return shown;
}

std::optional<std::optional<std::string>> AlertPresenter::ChooseFile(
    const std::vector<host::FileFilter>& filters, const std::string& title) {
  QPointer<QWidget> owner = Owner();
  // Titled as the plug-in asks; "Open" when it names no title.
  QFileDialog chooser(owner, title.empty() ? Text("kDesktopOpenTitle") : Q(title));
  chooser.setObjectName(QStringLiteral("file-chooser"));
  // Qt's own dialog everywhere, so that it reads the same on every desktop and in the tests.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setNameFilters(Filters(filters));
  int chosen = chooser.exec();
  if (owner) owner->window()->activateWindow();
  if (chosen != QDialog::Accepted || chooser.selectedFiles().isEmpty())
    return std::optional<std::string>();
  return std::optional<std::string>(chooser.selectedFiles().front().toStdString());
}

void AlertPresenter::Progress(const host::ProgressEvent& event) {
  const QString text = WorkText(event);
  if (event.kind == "begin") {
    if (progressDepth++ == 0) {
      progress = new WorkDialog(Owner());
      progress->setObjectName(QStringLiteral("progress"));
      progress->setWindowTitle(QStringLiteral("Kestrum"));
      // Modal to its window, so that the repaints it lets through take no input there.
      progress->setWindowModality(Qt::WindowModal);
      progress->setCancelButton(nullptr);
      progress->setAutoClose(false);
      progress->setAutoReset(false);
      progress->setMinimumDuration(moment);
      desktop.SetWorking(true);
    }
    if (progress) {
      if (!text.isEmpty()) progress->setLabelText(text);
      progress->setRange(event.minimum, std::max(event.maximum, event.minimum));
      progress->setValue(event.position);
    }
  } else if (event.kind == "end") {
    if (progressDepth > 0 && --progressDepth == 0) {
      desktop.SetWorking(false);
      if (progress) {
        static_cast<WorkDialog*>(progress.data())->Finish();
        progress->deleteLater();
        progress = nullptr;
      }
    }
  } else if (progress) {
    if (event.kind == "task" && !text.isEmpty()) progress->setLabelText(text);
    // Once in view, each step lets the window repaint (a modal bar's setValue does).
    progress->setValue(std::clamp(event.position, progress->minimum(), progress->maximum()));
  }
  if (progress && progress->isVisible() && !progress->property("counted").toBool()) {
    progress->setProperty("counted", true);
    ++progressShown;
  }
}

// Warnings and errors need no answer: their boxes stay until the person closes them, and the
// work goes on meanwhile.
void AlertPresenter::ShowNotice(const host::AlertRecord& alert) {
  if (alert.kind == "modal") return;
  QPointer<QWidget> owner = Owner();
  auto* box = new QMessageBox(alert.kind == "error" ? QMessageBox::Critical : QMessageBox::Warning,
                              QStringLiteral("Kestrum"), Q(alert.text), QMessageBox::Ok, owner);
  box->setObjectName(Q(alert.kind));
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QDialog::finished, this, [owner] {
    if (owner) owner->window()->activateWindow();
  });
  box->open();
  // It takes the input as soon as its window is up, like every box that must be read.
  QTimer::singleShot(0, box, [box] { box->activateWindow(); });
}

}  // namespace kestrum::desktop
