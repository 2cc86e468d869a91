// What a person used to desktop lists and panels does without thinking: right-clicks a row,
// pages and types through a long list, presses Alt+Return where Alt-clicks are the window
// manager's, reads the title and the status bar, drops a document on the window.
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <fstream>
#include <nlohmann/json.hpp>

#include "WindowStory.h"

using namespace kestrum::desktop;

namespace {

// A menu's items as the fly-out menu's are written in the stories: "[x] " for a check mark,
// "(-) " for disabled.
QStringList Shown(QMenu* menu) {
  QStringList shown;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    shown << QString(action->isChecked() ? "[x] " : "") + (action->isEnabled() ? "" : "(-) ") +
                 action->text();
  }
  return shown;
}

}  // namespace

class UsabilityTest : public WindowStory {
  Q_OBJECT

 private:
  // The sample with `count` styles more, named "Style 0000" and on.
  std::string ManyStyles(int count) {
    folder = std::make_unique<QTemporaryDir>();
    nlohmann::json content = nlohmann::json::parse(std::ifstream(SAMPLE_DOCUMENT));
    for (int i = 0; i < count; ++i) {
      nlohmann::json style = content["styles"][2];
      style["name"] = QString("Style %1").arg(i, 4, 10, QChar('0')).toStdString();
      content["styles"].push_back(style);
    }
    QString path = folder->filePath("many.kdoc");
    std::ofstream(path.toStdString()) << content.dump();
    return path.toStdString();
  }
  // The popup up now, which a right-click or a menu key opened.
  static QMenu* Popup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  void RightClickRow(const QString& text, Qt::KeyboardModifiers keys = {}) {
    QVERIFY2(RowOf(text) >= 0, qPrintable(text));
    QTest::mouseClick(List()->viewport(), Qt::RightButton, keys, RowPoint(text));
  }
  void ClickPage(const QString& label, Qt::KeyboardModifiers keys = {}) {
    QModelIndex page = PageIndex(label);
    QVERIFY2(page.isValid(), qPrintable(label));
    PagesView()->scrollTo(page);
    QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, keys,
                      PagesView()->visualRect(page).center());
  }
  QString SelectedText() const {
    std::vector<int32> selected = Selected();
    return selected.size() == 1 ? Rows().at(selected[0]) : QString();
  }
  QStringList TabNames() const {
    QStringList names;
    for (int i = 0; i < window->Tabs()->count(); ++i) names << window->Tabs()->tabText(i);
    return names;
  }

 private slots:
  void cleanup() {
    if (QMenu* menu = Popup()) menu->close();
    CloseWindow();
    Stop();
  }

  void rightClickSelectsTheRowAndOpensThePanelMenu() {
    Start();
    ClickRow("Heavy");
    RunMenu("Small Panel Rows");
    struct Step {
      const char* what;
      std::function<void()> open;
      std::vector<int32> selected;
      int row;  // the one the menu is for
    } steps[] = {
        {"on a row outside the selection", [&] { RightClickRow("Light"); }, {3}, 3},
        {"on a row of the selection",
         [&] {
           ClickRow("Proof Only", Qt::ControlModifier);
           RightClickRow("Light");
         },
         {3, 5},
         3},
        {"the Menu key at the current row",
         [&] {
           ClickRow("Newsprint");
           QTest::keyClick(List(), Qt::Key_Menu);
         },
         {4},
         4},
        {"Shift+F10 at the current row",
         [&] {
           QTest::keyClick(List(), Qt::Key_Down);
           QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
         },
         {5},
         5},
    };
    for (const Step& step : steps) {
      qInfo() << step.what;
      step.open();
      QMenu* menu = Popup();
      QVERIFY(menu);
      QCOMPARE(Selected(), step.selected);
      QStringList shown = Shown(menu);
      // Where the person looks: over the row the menu is for.
      int row = step.row;
      QRect rowRect = List()->visualRect(List()->model()->index(row, 0));
      int y = List()->viewport()->mapToGlobal(rowRect.center()).y();
      QVERIFY2(
          std::abs(menu->geometry().top() - y) <= 2 || std::abs(menu->geometry().bottom() - y) <= 2,
          qPrintable(QString("menu at %1, row at %2").arg(menu->geometry().top()).arg(y)));
      menu->close();
      // The fly-out menu's items, states and check marks for the same selection.
      QVERIFY(shown.contains("[x] Small Panel Rows"));
      QCOMPARE(shown, MenuShown());
    }
    // Its items run as the fly-out menu's do.
    RightClickRow("Spot Colour");
    QMenu* menu = Popup();
    QVERIFY(menu);
    for (QAction* action : menu->actions())
      if (action->text() == "Small Panel Rows")
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QVERIFY(!UI().Panel(Dock()->PanelID())->smallRows);
    QCOMPARE(Selected(), std::vector<int32>({6}));
  }

  void drawsTheButtonsIconsSharpAtAnyScale() {
    Start();
    ClickRow("Heavy");  // Delete enabled, its icon at full strength
    // Dark pixels where the icon is drawn: the outline of the page, of the can.
    auto inked = [](const QImage& image) {
      int dark = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          QColor c = image.pixelColor(x, y);
          if (c.alpha() > 128 && c.lightness() < 110) ++dark;
        }
      return dark;
    };
    struct Case {
      const char* button;
      QString label;
    } cases[] = {{"new", "New"}, {"delete", "Delete"}};
    for (const Case& c : cases) {
      QPushButton* button = PanelButton(c.button);
      QCOMPARE(button->text(), QString());
      QCOMPARE(button->toolTip(), c.label);
      QCOMPARE(button->accessibleName(), c.label);
      QVERIFY(!button->icon().isNull());
      QVERIFY2(inked(button->grab().toImage()) > 10, c.button);
      // Drawn again at each size, not scaled from one: as many dark pixels more as the area.
      int small = inked(button->icon().pixmap(QSize(16, 16)).toImage());
      int large = inked(button->icon().pixmap(QSize(64, 64)).toImage());
      QCOMPARE(button->icon().pixmap(QSize(64, 64)).size(), QSize(64, 64));
      QVERIFY2(small > 10 && large > 3 * small, qPrintable(QString("%1 %2").arg(small).arg(large)));
    }
  }

  // A button with no icon in a frame narrower than its label shows the whole label, the frame
  // widened to the left as far as the label needs.
  void aLabelThatDoesNotFitWidensItsButton() {
    struct Case {
      const char* locale;
      QString label;
    } cases[] = {{"en_US", "Greet"}, {"de_DE", "Grüßen"}};
    for (const Case& c : cases) {
      Start(c.locale, SAMPLE_DOCUMENT, {CORVANE_MODULE, NARROW_GREETER_MODULE});
      QCOMPARE(window->Docks().size(), size_t(2));
      auto* greet = window->Docks().at(1)->Canvas()->findChild<QPushButton*>("greet");
      QVERIFY(greet);
      QVERIFY(greet->icon().isNull());
      QCOMPARE(greet->text(), c.label);
      QCOMPARE(greet->toolTip(), c.label);
      // Its right side where the resource put it (190), and wider than the resource's 30.
      QCOMPARE(greet->geometry().right() + 1, 190);
      QCOMPARE(greet->geometry().top(), 20);
      QVERIFY2(greet->width() > 30, qPrintable(QString::number(greet->width())));
      // Where the style draws the label there is room for all of it.
      QStyleOptionButton option;
      option.initFrom(greet);
      option.text = greet->text();
      QRect contents =
          greet->style()->subElementRect(QStyle::SE_PushButtonContents, &option, greet);
      int needed = greet->fontMetrics().horizontalAdvance(c.label);
      QVERIFY2(contents.width() >= needed,
               qPrintable(QString("%1 < %2").arg(contents.width()).arg(needed)));
      CloseWindow();
      Stop();
    }
  }

  void pagesAndTypesAheadThroughFiveThousandStyles() {
    Start(nullptr, ManyStyles(5000));
    QCOMPARE(Rows().size(), 5007);
    int page = UI().List(ListID())->shownRows;
    QVERIFY(page > 2);
    ClickRow("Heavy");
    struct Step {
      Qt::Key key;
      Qt::KeyboardModifiers keys;
      int first, last;  // the rows selected
    } steps[] = {
        {Qt::Key_PageDown, {}, 2 + page, 2 + page},
        {Qt::Key_PageDown, Qt::ShiftModifier, 2 + page, 2 + 2 * page},
        {Qt::Key_PageUp, Qt::ShiftModifier, 2 + page, 2 + page},
        {Qt::Key_PageUp, {}, 2, 2},
        {Qt::Key_PageUp, {}, 0, 0},
        {Qt::Key_End, {}, 5006, 5006},
        {Qt::Key_PageDown, {}, 5006, 5006},
        {Qt::Key_PageUp, Qt::ShiftModifier, 5006 - page, 5006},
    };
    for (const Step& step : steps) {
      QTest::keyClick(List(), step.key, step.keys);
      std::vector<int32> expected;
      for (int row = step.first; row <= step.last; ++row) expected.push_back(row);
      QCOMPARE(Selected(), expected);
      // The row the keyboard went to is in view.
      int at = step.key == Qt::Key_PageUp && step.keys ? step.first : step.last;
      auto info = UI().List(ListID());
      QVERIFY(at >= info->firstRow && at < info->firstRow + info->shownRows);
    }
    // Typed letters go to the next row that starts with them, whatever their case; a pause
    // starts the search anew.
    struct Typed {
      const char* keys;
      bool pause;  // longer than the keyboard's interval, before the keys
      const char* selected;
      bool deletable;  // the panel heard of the selection and set its button
    } typed[] = {
        {"h", true, "Heavy", true},
        {"[", true, "[No Trap Style]", false},
        {"s", true, "Spot Colour", true},
        {"s", false, "Style 0000", true},
        {"STYLE 4", true, "Style 4000", true},
        {"21", false, "Style 4210", true},
        {"q", true, "Style 4210", true},  // no row starts with it: nothing moves
        {"[d", true, "[Default]", false},
        {"n", true, "Newsprint", true},
    };
    for (const Typed& step : typed) {
      qInfo() << step.keys;
      if (step.pause) QTest::qWait(QApplication::keyboardInputInterval() + 100);
      QTest::keyClicks(List(), step.keys);
      QCOMPARE(SelectedText(), QString(step.selected));
      QCOMPARE(PanelButton("delete")->isEnabled(), step.deletable);
      auto info = UI().List(ListID());
      int row = Selected().at(0);
      QVERIFY(row >= info->firstRow && row < info->firstRow + info->shownRows);
    }
  }

  void altReturnAssignsTheRowToTheSelectedPages() {
    Start();
    ClickPage("C1");
    ClickPage("X2", Qt::ControlModifier);
    ClickRow("Light");
    QTest::keyClick(List(), Qt::Key_Down);
    QTest::keyClick(List(), Qt::Key_Return, Qt::AltModifier);
    QVERIFY(!Dialog());  // not the options, as Return alone opens
    QStringList styles = PageStyles();
    QCOMPARE(styles.at(2), QString("C1=Newsprint"));
    QCOMPARE(styles.at(9), QString("X2=Newsprint"));
    QCOMPARE(styles.at(3), QString("C2=Heavy"));
    QCOMPARE(window->UndoAction()->text(), QString("Undo Apply Trap Style"));
  }

  void theTitleStatusAndFocusTellTheTruth() {
    Start();
    // The list has the keys from the start.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List()));
    QCOMPARE(window->windowTitle(), QString("sample[*] - Kestrum"));
    QCOMPARE(window->windowHandle()->title(), QString("sample - Kestrum"));
    QVERIFY(!window->isWindowModified());
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    QVERIFY(window->isWindowModified());
    QCOMPARE(window->windowHandle()->title(), QString("sample* - Kestrum"));
    // A refusal stays in the status bar until the next thing done, a mere Shift not counted.
    desktop->Refused("refused for a reason");
    QTest::qWait(50);
    QTest::keyClick(List(), Qt::Key_Shift);
    QCOMPARE(window->statusBar()->currentMessage(), QString("refused for a reason"));
    ClickRow("Heavy");
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    // A dialog shows its focus ring from the start and gives the keys back to the list, even
    // when the pages had them before.
    ClickPage("C1");
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(window->PagesView(model::FrontDocument(GetHost()))));
    RunMenu("New Trap Style...");
    WaitForDialog();
    QVERIFY(Dialog()->testAttribute(Qt::WA_KeyboardFocusChange));
    ClickDialog(QDialogButtonBox::Cancel);
    QVERIFY(!Dialog());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List()));
  }

  void opensDroppedAndRecentDocuments() {
    Start();
    QTemporaryDir files;
    QStringList paths;
    for (int i = 0; i < 9; ++i) {
      QString path = files.filePath(QString("doc%1.kdoc").arg(i));
      QVERIFY(QFile::copy(SAMPLE_DOCUMENT, path));
      paths << path;
    }
    // What is not a document is not taken.
    DropFiles({files.filePath("notes.txt")});
    QCOMPARE(window->Tabs()->count(), 1);
    DropFiles({paths[0]});
    QCOMPARE(TabNames(), QStringList({"sample", "doc0"}));
    QCOMPARE(window->RecentFiles(), QStringList({paths[0]}));
    // Closed, it opens again from File > Open Recent.
    QTest::keyClick(List(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(TabNames(), QStringList({"sample"}));
    QMenu* recent = window->menuBar()->findChild<QMenu*>("open-recent");
    QVERIFY(recent);
    QMetaObject::invokeMethod(recent, "aboutToShow");
    QCOMPARE(recent->actions().size(), 1);
    QCOMPARE(recent->actions().at(0)->text(), QString("doc0.kdoc"));
    recent->actions().at(0)->trigger();
    QCOMPARE(TabNames(), QStringList({"sample", "doc0"}));
    // Eight are kept, the newest first.
    DropFiles(paths.mid(1));
    QStringList newest;
    for (int i = 8; i > 0; --i) newest << paths[i];
    QCOMPARE(window->RecentFiles(), newest);
  }
};

QTEST_MAIN(UsabilityTest)
#include "UsabilityTest.moc"
