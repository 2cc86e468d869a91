// The desktop window with the real module loaded and the sample document open, and what a
// person does with it: clicks on rows and menu items, keys where the focus is, picks from
// drop-downs. The stories of the panel, the dialogs, the alerts and the layouts share it.
#pragma once

#include <kestrum/Widgets.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/DialogView.h"
#include "desktop/MainWindow.h"
#include "desktop/PagesModel.h"
#include "desktop/PanelDock.h"
#include "desktop/StyleListView.h"
#include "model/ModelApi.h"

namespace kestrum::desktop {

using host::StyleInfo;
namespace model = host::model;

class WindowStory : public QObject {
 protected:
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<QTemporaryDir> recoveryState;  // where left copies wait, while there are any
  std::vector<std::pair<const char*, std::optional<QByteArray>>> environment;  // as it was
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<MainWindow> window;
  std::optional<std::string> undoLimit;  // as --undo-limit takes it, for the next Start

  // Boots the host on `document` with `plugIns` and opens the window. The folder for the
  // window's settings outlives a window closed within the story, so a new one finds them.
  void Start(const char* locale = nullptr, const std::string& document = SAMPLE_DOCUMENT,
             std::vector<std::string> plugIns = {CORVANE_MODULE}) {
    if (!folder) folder = std::make_unique<QTemporaryDir>();
    desktop = std::make_unique<Desktop>();
    DesktopOptions options;
    options.plugIns = std::move(plugIns);
    if (locale) options.locale = locale;
    options.undoLimit = undoLimit;
    options.documents = {document};
    std::string error = desktop->Boot(options);
    QVERIFY2(error.empty(), error.c_str());
    OpenWindow();
  }
  void OpenWindow() {
    window = std::make_unique<MainWindow>(*desktop, folder->filePath("settings.ini"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  // Closes the window as a person does, which saves its settings.
  void CloseWindow() {
    if (window) window->close();
    window.reset();
  }

  kestrum::host::Host& GetHost() const { return desktop->GetHost(); }
  kestrum::host::UISubsystem& UI() const { return desktop->UI(); }
  PanelDock* Dock() const { return window->Docks().at(0); }
  StyleListView* List() const { return Dock()->List(); }
  QPushButton* PanelButton(const char* name) const {
    return Dock()->Canvas()->findChild<QPushButton*>(name);
  }
  WidgetID ListID() const { return List()->ListID(); }
  DialogView* Dialog() const { return window->OpenDialog(); }
  QString DialogTitle() const { return Dialog() ? Dialog()->windowTitle() : QString(); }
  template <class T = QWidget>
  T* Field(const char* name) const {
    return Dialog() ? qobject_cast<T*>(Dialog()->Field(name)) : nullptr;
  }
  std::vector<StyleInfo> Styles() const {
    return model::Styles(GetHost(), model::FrontDocument(GetHost()));
  }
  std::optional<StyleInfo> Style(const std::string& name) const {
    for (const StyleInfo& style : Styles())
      if (style.name == name) return style;
    return std::nullopt;
  }
  QStringList UndoNames() const {
    QStringList names;
    for (const std::string& name : model::UndoNames(GetHost(), model::FrontDocument(GetHost())))
      names << QString::fromStdString(name);
    return names;
  }
  QStringList PageStyles() const {
    QStringList styles;
    for (const auto& page : model::Pages(GetHost(), model::FrontDocument(GetHost())))
      styles << QString::fromStdString(page.label + "=" + page.style.value_or("-"));
    return styles;
  }
  // The host's rows, and the rows it has selected, in order.
  QStringList Rows() const {
    QStringList rows;
    for (const auto& row : UI().ListRows(ListID())) rows << QString::fromStdString(row.text);
    return rows;
  }
  std::vector<int32> Selected() const {
    std::vector<int32> selected = UI().ListSelection(ListID());
    std::sort(selected.begin(), selected.end());
    return selected;
  }
  // The front document's pages view and its rows.
  QTreeView* PagesView() const { return window->PagesView(model::FrontDocument(GetHost())); }
  PagesModel* PageRows() const { return qobject_cast<PagesModel*>(PagesView()->model()); }
  // A page's row as the view draws it, by its label; invalid if it draws none.
  QModelIndex PageIndex(const QString& label, int column = 0) const {
    PagesModel* rows = PageRows();
    for (int s = 0; s < rows->rowCount(); ++s) {
      QModelIndex section = rows->index(s, 0);
      for (int p = 0; p < rows->rowCount(section); ++p)
        if (rows->index(p, 0, section).data().toString() == label)
          return rows->index(p, column, section);
    }
    return {};
  }
  // The style the pages view shows for a page.
  QString PageStyleShown(const QString& label) const {
    return PageIndex(label, 1).data().toString();
  }
  // The pages the view has selected, by position, as ranges "first-last".
  QStringList PagesSelectedInView() const {
    QStringList shown;
    for (const auto& r : PageRows()->RangesOf(PagesView()->selectionModel()->selection()))
      shown << QString("%1-%2").arg(r.first).arg(r.last);
    return shown;
  }
  // What a model told its views since made: the rows of its dataChanged (each column's once),
  // its resets and layout changes.
  struct ModelNews {
    int rows = 0, resets = 0, layouts = 0;
  };
  std::shared_ptr<ModelNews> Listen(QAbstractItemModel* rows) {
    auto news = std::make_shared<ModelNews>();
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [news](const QModelIndex& from, const QModelIndex& to) {
              news->rows += (to.row() - from.row() + 1) * (to.column() - from.column() + 1);
            });
    connect(rows, &QAbstractItemModel::modelReset, this, [news] { ++news->resets; });
    connect(rows, &QAbstractItemModel::layoutChanged, this, [news] { ++news->layouts; });
    return news;
  }
  // Queues the button the host's next question is answered with.
  void Answer(int16 button) { GetHost().Answers().alertButtons.push_back(button); }
  // A row as the list draws it, by its text; -1 if it draws none.
  int RowOf(const QString& text) const {
    int row = -1;
    for (int i = 0; i < List()->model()->rowCount(); ++i)
      if (List()->model()->index(i, 0).data().toString() == text) row = i;
    return row;
  }
  // The middle of a row's text, or of its icon, in the list's viewport.
  QPoint RowPoint(const QString& text, bool icon = false) const {
    QRect rect = List()->visualRect(List()->model()->index(RowOf(text), 0));
    return icon ? QPoint(rect.left() + 8, rect.center().y())
                : QPoint(rect.left() + 60, rect.center().y());
  }
  void ClickRow(const QString& text, Qt::KeyboardModifiers keys = {}) {
    QVERIFY2(RowOf(text) >= 0, qPrintable(text));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, keys, RowPoint(text));
  }
  void DoubleClickRow(const QString& text, Qt::KeyboardModifiers keys = {}, bool icon = false) {
    QVERIFY2(RowOf(text) >= 0, qPrintable(text));
    QPoint at = RowPoint(text, icon);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, keys, at);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, keys, at);
  }
  // Opens the panel's fly-out menu and runs `act` on it while it is up.
  void OnPanelMenu(const std::function<void(QMenu*)>& act) {
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      act(menu);
    });
    QTest::mouseClick(Dock()->MenuButton(), Qt::LeftButton);
  }
  // Runs a panel menu item by its text, which may be written as MenuShown shows a checked one.
  void RunMenu(const QString& text) {
    bool found = false;
    OnPanelMenu([&](QMenu* menu) {
      for (QAction* action : menu->actions())
        if (action->text() == text || "[x] " + action->text() == text) {
          found = true;
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
          return;
        }
      menu->close();
    });
    QVERIFY2(found, qPrintable(text));
  }
  // The fly-out menu's items as text, with "[x] " for a check mark and "(-) " for disabled.
  QStringList MenuShown() {
    QStringList shown;
    OnPanelMenu([&](QMenu* menu) {
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        shown << QString(action->isChecked() ? "[x] " : "") + (action->isEnabled() ? "" : "(-) ") +
                     action->text();
      }
      menu->close();
    });
    return shown;
  }
  // The text of the warning or error box up now, which is then closed as a person reads it;
  // empty without one.
  QString TakeNotice() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (!box || !box->isVisible() ||
          (box->objectName() != "warning" && box->objectName() != "error"))
        continue;
      QString text = box->text();
      box->close();
      QApplication::processEvents();
      return text;
    }
    return {};
  }
  // Clicks the dialog's OK or Cancel button in its middle.
  void ClickDialog(QDialogButtonBox::StandardButton which) {
    QVERIFY(Dialog());
    auto* button =
        Dialog()->findChild<QPushButton*>(which == QDialogButtonBox::Ok ? "ok" : "cancel");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void WaitForDialog() {
    QVERIFY(Dialog());
    // The offscreen platform activates the window a moment after it shows.
    QTRY_VERIFY(Dialog()->isActiveWindow());
  }
  // Keys go where the focus is, as the keyboard's do.
  void Key(Qt::Key key, Qt::KeyboardModifiers keys = {}) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, keys);
  }
  void Type(const QString& text) {
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), text);
  }
  QString FocusName() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
  }
  // Opens the drop-down with the mouse and clicks the item in its list.
  void Pick(const char* field, const QString& item) {
    auto* box = Field<QComboBox>(field);
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    QVERIFY(view->isVisible());
    int row = box->findText(item);
    QVERIFY2(row >= 0, qPrintable(item));
    QRect rect = view->visualRect(view->model()->index(row, 0));
    // The list ignores a release that comes as quickly as the click that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseMove(view->viewport(), rect.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(!view->isVisible());
  }
  void Click(const char* field) {
    QWidget* control = Field(field);
    QVERIFY2(control, field);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
  }

  // Types path into the file chooser and presses Return until the chooser goes or done() holds.
  // The chooser may still be filling in its folder, which can clear the name typed so far, and
  // its completer may pop up and take the keys: as a person does, dismiss the popup, type the
  // name again if it went, and press Return.
  static void ChooseFile(
      QFileDialog* chooser, const QString& path,
      const std::function<bool()>& done = [] { return false; }) {
    auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    QPointer<QFileDialog> open = chooser;
    for (int tries = 0; open && open->isVisible() && !done() && tries < 100; ++tries) {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);
      } else if (name->text() != path) {
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, path);
      } else {
        QTest::keyClick(name, Qt::Key_Return);
      }
      if (open && open->isVisible() && !done()) QTest::qWait(50);
    }
    QVERIFY(!open || !open->isVisible() || done());
  }

  // Runs `act` on the modal window of type T once one takes the input, from within its own loop
  // as a person answers it; the caller then does what opens it.
  template <class T>
  void WhenModal(std::function<void(T*)> act) {
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
      if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
        poll->stop();
        poll->deleteLater();
        QPointer<QDialog> dialog = modal;
        act(modal);
        // A failed check leaves the window unanswered: close it, or the story would hang.
        if (QTest::currentTestFailed() && dialog && dialog->isVisible()) dialog->reject();
      }
    });
    poll->start();
  }

  // Drops files on the window as a file manager does.
  void DropFiles(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &enter);
    if (!enter.isAccepted()) return;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &drop);
  }

  // Sets a variable for the next Start; Stop puts it back as it was.
  void SetEnvironment(const char* name, const QByteArray& value) {
    if (std::none_of(environment.begin(), environment.end(),
                     [name](const auto& kept) { return kept.first == name; }))
      environment.push_back({name, qEnvironmentVariableIsSet(name)
                                       ? std::optional<QByteArray>(qgetenv(name))
                                       : std::nullopt});
    qputenv(name, value);
  }

  // A document a session that ended without closing it left a recovery copy of: the sample
  // under name, of the file path (empty: never saved), kept at savedAt (seconds since the epoch).
  struct LeftCopy {
    QString name, path;
    std::int64_t savedAt;
  };
  // Leaves copies for the next Start to offer, in a state folder of the story's own.
  void LeaveRecoveryCopies(const std::vector<LeftCopy>& copies) {
    if (!recoveryState) recoveryState = std::make_unique<QTemporaryDir>();
    SetEnvironment("XDG_STATE_HOME", recoveryState->path().toUtf8());
    SetEnvironment("KESTRUM_RECOVERY", "on");
    const QString kept = recoveryState->filePath("kestrum/recovery");
    QVERIFY(QDir().mkpath(kept));
    int n = 0;
    for (const LeftCopy& copy : copies) {
      const QString id = QStringLiteral("left-%1").arg(++n);
      QVERIFY(QFile::copy(SAMPLE_DOCUMENT, kept + "/" + id + ".kdoc"));
      // Process 0 runs no session: the copy is offered.
      QJsonObject info{{"format", "kestrum-recovery"},
                       {"version", 1},
                       {"name", copy.name},
                       {"path", QJsonValue::Null},
                       {"stamp", QJsonValue::Null},
                       {"pid", 0},
                       {"start_time", "0"},
                       {"saved", qint64(copy.savedAt)},
                       {"copy", id + ".kdoc"}};
      if (!copy.path.isEmpty()) info["path"] = copy.path;
      QFile file(kept + "/" + id + ".json");
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.write(QJsonDocument(info).toJson()) > 0);
    }
  }

  // Stops the host and drops the settings folder; the ledger must balance.
  void Stop() {
    window.reset();
    std::string report;
    bool balanced = true;
    if (desktop) {
      balanced = desktop->Finish(&report);
      desktop.reset();
    }
    folder.reset();
    recoveryState.reset();
    for (const auto& [name, value] : environment) value ? qputenv(name, *value) : qunsetenv(name);
    environment.clear();
    QVERIFY2(balanced, report.c_str());
  }
};

}  // namespace kestrum::desktop
