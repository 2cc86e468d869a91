// The desktop window with the real module loaded and the sample document open, and what a
// person does with it: clicks on rows and menu items, keys where the focus is, picks from
// drop-downs. The stories of the dialogs, alerts and layouts share it.
#pragma once

#include <kestrum/Widgets.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "desktop/Desktop.h"
#include "desktop/DialogView.h"
#include "desktop/MainWindow.h"
#include "desktop/PanelDock.h"
#include "desktop/StyleListView.h"
#include "model/ModelApi.h"

namespace kestrum::desktop {

using host::StyleInfo;
namespace model = host::model;

class WindowStory : public QObject {
 protected:
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<MainWindow> window;

  void Start(const char* locale = nullptr, const std::string& document = SAMPLE_DOCUMENT) {
    folder = std::make_unique<QTemporaryDir>();
    desktop = std::make_unique<Desktop>();
    DesktopOptions options;
    options.plugIns = {CORVANE_MODULE};
    if (locale) options.locale = locale;
    options.documents = {document};
    std::string error = desktop->Boot(options);
    QVERIFY2(error.empty(), error.c_str());
    window = std::make_unique<MainWindow>(*desktop, folder->filePath("settings.ini"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }

  kestrum::host::Host& GetHost() const { return desktop->GetHost(); }
  PanelDock* Dock() const { return window->Docks().at(0); }
  StyleListView* List() const { return Dock()->List(); }
  QPushButton* PanelButton(const char* name) const {
    return Dock()->Canvas()->findChild<QPushButton*>(name);
  }
  DialogView* Dialog() const { return window->OpenDialog(); }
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
  void ClickRow(const QString& text, Qt::KeyboardModifiers keys = {}) {
    int row = -1;
    for (int i = 0; i < List()->model()->rowCount(); ++i)
      if (List()->model()->index(i, 0).data().toString() == text) row = i;
    QVERIFY2(row >= 0, qPrintable(text));
    QRect rect = List()->visualRect(List()->model()->index(row, 0));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, keys,
                      QPoint(rect.left() + 60, rect.center().y()));
  }
  void RunMenu(const QString& text) {
    bool found = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      for (QAction* action : menu->actions())
        if (action->text() == text) {
          found = true;
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
          return;
        }
      menu->close();
    });
    QTest::mouseClick(Dock()->MenuButton(), Qt::LeftButton);
    QVERIFY2(found, qPrintable(text));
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

  // Stops the host; the ledger must balance.
  void Stop() {
    window.reset();
    if (desktop) {
      std::string report;
      bool balanced = desktop->Finish(&report);
      desktop.reset();
      QVERIFY2(balanced, report.c_str());
    }
  }
};

}  // namespace kestrum::desktop
