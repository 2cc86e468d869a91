// The desktop window with the real module loaded, driven only by Qt's mouse and key events as a
// person would drive it; each story checks the host's state, and the ledger when the host stops.
#include <kestrum/Check.h>

#include <QAccessible>
#include <QFile>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <fstream>
#include <nlohmann/json.hpp>

#include "WindowStory.h"
#include "desktop/AlertPresenter.h"

using namespace kestrum::desktop;

namespace {

const QStringList kSampleRows = {"[No Trap Style]", "[Default]",  "Heavy",      "Light",
                                 "Newsprint",       "Proof Only", "Spot Colour"};

}  // namespace

class DesktopTest : public WindowStory {
  Q_OBJECT

 private:
  std::optional<std::string> PageStyle(int page) const {
    return model::Pages(GetHost(), model::FrontDocument(GetHost())).at(page).style;
  }
  // Clicks the page items of the front document's tab, as the pages view shows them.
  void ClickPage(const QString& label, Qt::KeyboardModifiers keys = {}) {
    QModelIndex page = PageIndex(label);
    QVERIFY2(page.isValid(), qPrintable(label));
    QRect rect = PagesView()->visualRect(page);
    QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, keys, rect.center());
  }
  QStringList SelectedPages() const {
    QStringList labels;
    Host& host = GetHost();
    IDocument* front = model::FrontDocument(host);
    UIDList selected = model::SelectedPages(host, front);
    for (const auto& page : model::Pages(host, front))
      if (selected.Location(page.uid) >= 0) labels << QString::fromStdString(page.label);
    return labels;
  }
  // Presses on a row, moves onto a button, checks what the cursor shows there, and releases.
  void Drag(const QString& row, const char* button, Qt::KeyboardModifiers keys,
            Qt::CursorShape hovering) {
    QWidget* viewport = List()->viewport();
    QPoint from = RowPoint(row);
    QPoint onto = viewport->mapFromGlobal(
        PanelButton(button)->mapToGlobal(PanelButton(button)->rect().center()));
    QTest::mousePress(viewport, Qt::LeftButton, keys, from);
    QTest::mouseMove(viewport, from + QPoint(0, 12));
    QTest::mouseMove(viewport, onto);
    QCOMPARE(List()->cursor().shape(), hovering);
    // The target shows itself while it takes the drop, and only then.
    QCOMPARE(PanelButton(button)->isDown(), hovering != Qt::ForbiddenCursor);
    QTest::mouseRelease(viewport, Qt::LeftButton, keys, onto);
    QVERIFY(!PanelButton("new")->isDown() && !PanelButton("delete")->isDown());
  }

 private slots:
  void cleanup() {
    CloseWindow();
    Stop();
  }

  void showsThePanelFromItsResources() {
    Start();
    QCOMPARE(Rows(), kSampleRows);
    QCOMPARE(List()->model()->rowCount(), 7);
    QCOMPARE(List()->model()->index(5, 0).data().toString(), QString("Proof Only"));
    // Drawn at the resource's frames, as the dock's height stretched them, rows 22 high.
    int height = Dock()->Canvas()->height();
    QCOMPARE(Dock()->Canvas()->width(), 240);
    QCOMPARE((height - 28) % 22, 0);
    QCOMPARE(List()->geometry(), QRect(0, 0, 240, height - 28));
    QCOMPARE(PanelButton("new")->geometry(), QRect(180, height - 24, 24, 20));
    QCOMPARE(PanelButton("delete")->geometry(), QRect(210, height - 24, 24, 20));
    QCOMPARE(List()->visualRect(List()->model()->index(3, 0)).height(), 22);
    QCOMPARE(List()->visualRect(List()->model()->index(3, 0)).top(), 66);
    QVERIFY(!List()->model()->index(3, 0).data(Qt::DecorationRole).isNull());
    QVERIFY(PanelButton("new")->isEnabled());
    QVERIFY(!PanelButton("delete")->isEnabled());
    QCOMPARE(window->Tabs()->count(), 1);
    QCOMPARE(window->Tabs()->tabText(0), QString("sample"));
  }

  void selectsWithClickShiftAndControl() {
    Start();
    struct Step {
      const char* row;
      Qt::KeyboardModifiers keys;
      std::vector<int32> selected;
      bool deletable;
    } steps[] = {
        {"Heavy", {}, {2}, true},
        {"Proof Only", Qt::ShiftModifier, {2, 3, 4, 5}, true},
        {"Light", Qt::ControlModifier, {2, 4, 5}, true},
        {"[Default]", {}, {1}, false},
        {"[Default]", Qt::ControlModifier, {}, false},
    };
    for (const Step& step : steps) {
      ClickRow(step.row, step.keys);
      QCOMPARE(Selected(), step.selected);
      QCOMPARE(PanelButton("delete")->isEnabled(), step.deletable);
      // The view draws the host's selection.
      QCOMPARE(List()->selectionModel()->selectedIndexes().size(), qsizetype(step.selected.size()));
    }
  }

  void createsUndoesAndRedoes() {
    Start();
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    QVERIFY(Rows().contains("Trap Style 1"));
    QCOMPARE(Rows().size(), 8);
    QCOMPARE(window->UndoAction()->text(), QString("Undo New Trap Style"));
    QVERIFY(!window->RedoAction()->isEnabled());
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Rows(), kSampleRows);
    QCOMPARE(window->RedoAction()->text(), QString("Redo New Trap Style"));
    QVERIFY(!window->UndoAction()->isEnabled());
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Rows().size(), 8);
    // With Alt the New button opens the dialog instead.
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton, Qt::AltModifier);
    QCOMPARE(DialogTitle(), QString("New Trap Style"));
    ClickDialog(QDialogButtonBox::Cancel);
    QVERIFY(!UI().IsDialogOpen());
    QCOMPARE(Rows().size(), 8);
  }

  void renamesAndKeepsTheSelection() {
    Start();
    DoubleClickRow("Heavy");
    QCOMPARE(DialogTitle(), QString("Modify Trap Style Options"));
    auto* name = Dialog()->findChild<QLineEdit*>("name");
    QVERIFY(name);
    QCOMPARE(name->text(), QString("Heavy"));
    new AlertPresenter(*desktop, window.get());  // the window owns it
    // A name another style has is refused: the dialog stays, the warning shows.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Light");
    ClickDialog(QDialogButtonBox::Ok);
    QCOMPARE(DialogTitle(), QString("Modify Trap Style Options"));
    // The warning is told once, in its box, and not again in the status bar.
    QCOMPARE(TakeNotice(),
             QString("A trap style of this name exists already. Please enter another name."));
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    name = Dialog()->findChild<QLineEdit*>("name");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Zinc");
    ClickDialog(QDialogButtonBox::Ok);
    QVERIFY(!UI().IsDialogOpen());
    QCOMPARE(Rows(), QStringList({"[No Trap Style]", "[Default]", "Light", "Newsprint",
                                  "Proof Only", "Spot Colour", "Zinc"}));
    QCOMPARE(Selected(), std::vector<int32>({6}));
    QCOMPARE(PageStyle(2), std::optional<std::string>("Zinc"));
    QVERIFY(List()->selectionModel()->isSelected(List()->model()->index(6, 0)));
  }

  void doubleClicksOnTextAndIcon() {
    Start();
    struct Case {
      const char* row;
      Qt::KeyboardModifiers keys;
      bool icon;
      const char* title;
      std::vector<int32> selected;  // after the double click
    } cases[] = {
        {"Light", {}, false, "Modify Trap Style Options", {3}},
        {"Light", {}, true, "Modify Trap Style Options", {3}},
        {"Heavy", Qt::ControlModifier, false, "", {2, 3}},  // one toggle: the first press's
        {"[No Trap Style]", {}, false, "", {0}},
        {"Newsprint", Qt::ShiftModifier, false, "", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
      DoubleClickRow(c.row, c.keys, c.icon);
      QCOMPARE(DialogTitle(), QString(c.title));
      QCOMPARE(Selected(), c.selected);
      if (Dialog()) ClickDialog(QDialogButtonBox::Cancel);
      QVERIFY(!UI().IsDialogOpen());
    }
    // Below the rows, without keys: the selection goes and nothing opens.
    ClickRow("Light");
    QAbstractItemModel* rows = List()->model();
    QRect last = List()->visualRect(rows->index(rows->rowCount() - 1, 0));
    QPoint below(last.left() + 60, last.bottom() + last.height() / 2);
    QVERIFY(below.y() < List()->viewport()->height());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(DialogTitle(), QString());
    QCOMPARE(Selected(), std::vector<int32>());
  }

  void deletesWithAndWithoutReplacement() {
    Start();
    ClickRow("Proof Only");
    Answer(1);
    QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
    QCOMPARE(Rows(), QStringList({"[No Trap Style]", "[Default]", "Heavy", "Light", "Newsprint",
                                  "Spot Colour"}));
    QCOMPARE(QString::fromStdString(GetHost().Answers().alerts.at(0).text),
             QString("Delete the selected trap styles?"));
    // A style in use: the replacement dialog follows.
    ClickRow("Heavy");
    Answer(1);
    QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
    QVERIFY(Dialog());
    auto* replacement = Dialog()->findChild<QComboBox*>("replacement");
    QVERIFY(replacement);
    QCOMPARE(replacement->currentText(), QString("[No Trap Style]"));
    int light = replacement->findText("Light");
    QVERIFY(light >= 0);
    replacement->setFocus();
    for (int i = replacement->currentIndex(); i < light; ++i)
      QTest::keyClick(replacement, Qt::Key_Down);
    QCOMPARE(replacement->currentText(), QString("Light"));
    ClickDialog(QDialogButtonBox::Ok);
    QVERIFY(!UI().IsDialogOpen());
    QCOMPARE(Rows(),
             QStringList({"[No Trap Style]", "[Default]", "Light", "Newsprint", "Spot Colour"}));
    QCOMPARE(PageStyle(2), std::optional<std::string>("Light"));
    QCOMPARE(PageStyle(5), std::optional<std::string>("Light"));
    QCOMPARE(window->UndoAction()->text(), QString("Undo Delete Trap Styles"));
  }

  // Deleting the style a document gives its new pages: the default falls back to [Default]
  // and the pages that had it take the replacement; undo gives both back.
  void deletingTheDefaultStyleFallsBackToDefault() {
    QTemporaryDir files;
    QFile sample(SAMPLE_DOCUMENT);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QByteArray text = sample.readAll();
    QVERIFY(text.contains("\"default_style\": \"[Default]\""));
    text.replace("\"default_style\": \"[Default]\"", "\"default_style\": \"Heavy\"");
    const QString path = files.filePath("heavy-default.kdoc");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    out.close();
    Start(nullptr, path.toStdString());
    QVERIFY(Style("Heavy") && Style("Heavy")->isDefault);
    ClickRow("Heavy");
    Answer(1);
    QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
    WaitForDialog();
    Pick("replacement", "Light");
    ClickDialog(QDialogButtonBox::Ok);
    QVERIFY(!Dialog());
    QVERIFY(!Style("Heavy"));
    QVERIFY(Style("[Default]")->isDefault);
    QVERIFY(!Style("Light")->isDefault);
    QCOMPARE(PageStyleShown("C1"), QString("Light"));
    QCOMPARE(window->UndoAction()->text(), QString("Undo Delete Trap Styles"));
    // As the window system gives the window back its input when the dialog goes.
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(Style("Heavy"));
    QVERIFY(Style("Heavy")->isDefault);
    QVERIFY(!Style("[Default]")->isDefault);
    QCOMPARE(PageStyleShown("C1"), QString("Heavy"));
  }

  void assignsTheSelectedPagesWithAltClick() {
    Start();
    ClickPage("C1");
    ClickPage("C3", Qt::ShiftModifier);
    ClickPage("X2", Qt::ControlModifier);
    QCOMPARE(SelectedPages(), QStringList({"C1", "C2", "C3", "X2"}));
    ClickRow("Newsprint", Qt::AltModifier);
    for (int page : {2, 3, 4, 9})
      QCOMPARE(PageStyle(page), std::optional<std::string>("Newsprint"));
    QCOMPARE(PageStyle(5), std::optional<std::string>("Heavy"));
    QCOMPARE(window->UndoAction()->text(), QString("Undo Apply Trap Style"));
    // The pages view shows the new assignment.
    QCOMPARE(PageStyleShown("C2"), QString("Newsprint"));
  }

  // The pages view is drawn again when what it shows changed, undo included, and not for
  // what happens elsewhere: the rows it tells its view of are those that changed.
  void redrawsThePagesViewOnlyWhenItsDocumentChanged() {
    Start();
    auto news = Listen(PageRows());
    const QString before = PageStyleShown("C2");
    ClickRow("Light");
    ClickRow("Heavy", Qt::ControlModifier);
    QCOMPARE(news->rows + news->resets + news->layouts, 0);
    ClickPage("C2");
    QCOMPARE(news->rows + news->resets + news->layouts, 0);
    QCOMPARE(SelectedPages(), QStringList({"C2"}));
    QCOMPARE(PagesSelectedInView(), QStringList({"3-3"}));
    ClickRow("Newsprint", Qt::AltModifier);
    QCOMPARE(PageStyleShown("C2"), QString("Newsprint"));
    QCOMPARE(news->rows, 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PageStyleShown("C2"), before);
    QCOMPARE(news->rows, 2);
    QCOMPARE(news->resets + news->layouts, 0);
  }

  // A document of 100,000 pages, made here: the view shows its rows and the host's selection
  // after each action, and tells its views of the rows that changed, no others.
  void keepsUpWithAHundredThousandPages() {
    folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath("large.kdoc");
    {
      QString pages;
      for (int page = 0; page < 100'000; ++page) {
        bool heavy = page == 10 || page == 70'000 || page == 99'999;
        pages += page ? "," : "";
        pages += heavy ? R"({"style":"Heavy"})" : R"({"style":"[Default]"})";
      }
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QString(R"({"format":"kestrum-document","version":1,"name":"Large",)"
                         R"("sections":[{"prefix":"A","start":1,"pages":60000},)"
                         R"({"prefix":"B","start":1,"pages":40000}],)"
                         R"("styles":[{"name":"Heavy"},{"name":"Light"}],"pages":[%1]})")
                     .arg(pages)
                     .toUtf8());
    }
    Start(nullptr, path.toStdString());
    PagesModel* rows = PageRows();
    IDocument* front = model::FrontDocument(GetHost());
    auto news = Listen(rows);
    auto listNews = Listen(List()->model());
    auto told = [&] { return news->rows + news->resets + news->layouts; };
    auto hostRanges = [&] {
      QStringList shown;
      for (const auto& r : model::SelectedPageRanges(GetHost(), front))
        shown << QString("%1-%2").arg(r.first).arg(r.last);
      return shown;
    };
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->rowCount(rows->SectionIndex(0)), 60'000);
    QCOMPARE(rows->rowCount(rows->SectionIndex(1)), 40'000);
    QCOMPARE(rows->SectionIndex(1).data().toString(), QString("B1-B40000"));
    QCOMPARE(rows->IndexOfPage(70'000).data().toString(), QString("B10001"));
    QCOMPARE(rows->IndexOfPage(70'000, 1).data().toString(), QString("Heavy"));
    QCOMPARE(rows->IndexOfPage(70'001, 1).data().toString(), QString("[Default]"));

    ClickRow("Light");
    ClickRow("Heavy", Qt::ControlModifier);
    QCOMPARE(told(), 0);

    auto clickPage = [&](int32 position, Qt::KeyboardModifiers keys = {}) {
      QRect rect = PagesView()->visualRect(rows->IndexOfPage(position));
      QVERIFY(PagesView()->viewport()->rect().contains(rect.center()));
      QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, keys, rect.center());
    };
    struct Step {
      std::function<void()> act;
      QStringList selected;
    } steps[] = {
        {[&] { clickPage(1); }, {"1-1"}},
        {[&] { clickPage(4, Qt::ShiftModifier); }, {"1-4"}},
        {[&] { clickPage(6, Qt::ControlModifier); }, {"1-4", "6-6"}},
        {[&] { Key(Qt::Key_A, Qt::ControlModifier); }, {"0-99999"}},
        {[&] { clickPage(2); }, {"2-2"}},
    };
    for (const Step& step : steps) {
      step.act();
      QCOMPARE(PagesSelectedInView(), step.selected);
      QCOMPARE(hostRanges(), step.selected);
    }
    // Shift+PageDown takes a page of rows more each time, from where the click was.
    QStringList before = PagesSelectedInView();
    Key(Qt::Key_PageDown, Qt::ShiftModifier);
    QStringList once = PagesSelectedInView();
    Key(Qt::Key_PageDown, Qt::ShiftModifier);
    QStringList twice = PagesSelectedInView();
    QCOMPARE(once.size(), 1);
    QCOMPARE(twice.size(), 1);
    QVERIFY(once[0].startsWith("2-") && twice[0].startsWith("2-"));
    QVERIFY(once[0].mid(2).toInt() > 2 && twice[0].mid(2).toInt() > once[0].mid(2).toInt());
    QCOMPARE(hostRanges(), twice);
    QCOMPARE(told(), 0);

    // The host's selection comes back as it is, shown once.
    model::SelectPageRanges(GetHost(), front, {{5, 7}, {59'999, 60'001}});
    desktop->Changed();
    QCOMPARE(PagesSelectedInView(), QStringList({"5-7", "59999-60001"}));

    // A rename of the style of 3 pages touches their 3 rows; its undo the same 3.
    DoubleClickRow("Heavy");
    QCOMPARE(DialogTitle(), QString("Modify Trap Style Options"));
    auto* name = Dialog()->findChild<QLineEdit*>("name");
    QVERIFY(name);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Zinc");
    ClickDialog(QDialogButtonBox::Ok);
    QVERIFY(!UI().IsDialogOpen());
    QCOMPARE(rows->IndexOfPage(10, 1).data().toString(), QString("Zinc"));
    QCOMPARE(rows->IndexOfPage(99'999, 1).data().toString(), QString("Zinc"));
    QCOMPARE(news->rows, 3);
    // The panel's list keeps its rows and draws their texts again.
    QCOMPARE(listNews->resets, 0);
    QCOMPARE(Rows(), QStringList({"[No Trap Style]", "[Default]", "Light", "Zinc"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rows->IndexOfPage(70'000, 1).data().toString(), QString("Heavy"));
    QCOMPARE(news->rows, 6);
    QCOMPARE(news->resets + news->layouts, 0);
    QCOMPARE(PagesSelectedInView(), QStringList({"5-7", "59999-60001"}));
  }

  // A style on every 7th of 100,000 pages: its rename and undo tell the view of the rows in
  // sight only, and every row, in sight or scrolled to, shows the name of the moment.
  void renamesAStyleOfManyScatteredPagesTellingTheRowsInSight() {
    folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath("scattered.kdoc");
    {
      QString pages;
      for (int page = 0; page < 100'000; ++page)
        pages += QString(page ? "," : "") +
                 (page % 7 ? R"({"style":"[Default]"})" : R"({"style":"Heavy"})");
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QString(R"({"format":"kestrum-document","version":1,"name":"Scattered",)"
                         R"("sections":[{"prefix":"","start":1,"pages":100000}],)"
                         R"("styles":[{"name":"Heavy"}],"pages":[%1]})")
                     .arg(pages)
                     .toUtf8());
    }
    Start(nullptr, path.toStdString());
    PagesModel* rows = PageRows();
    auto news = Listen(rows);
    const QRect area = PagesView()->viewport()->rect();
    const int inSight = PagesView()->indexAt(area.bottomLeft()).row() + 2;
    QVERIFY(inSight > 7 && inSight < 1000);
    struct Step {
      std::function<void()> act;
      QString shown;
    } steps[] = {
        {[&] {
           DoubleClickRow("Heavy");
           auto* name = Dialog()->findChild<QLineEdit*>("name");
           QVERIFY(name);
           name->setFocus();
           name->selectAll();
           QTest::keyClicks(name, "Zinc");
           ClickDialog(QDialogButtonBox::Ok);
         },
         "Zinc"},
        {[&] { Key(Qt::Key_Z, Qt::ControlModifier); }, "Heavy"},
    };
    for (const Step& step : steps) {
      PagesView()->scrollToTop();
      news->rows = 0;
      step.act();
      QVERIFY(!UI().IsDialogOpen());
      QVERIFY2(news->rows > 0 && news->rows <= inSight / 7 + 1,
               qPrintable(QString::number(news->rows)));
      QCOMPARE(news->resets + news->layouts, 0);
      QCOMPARE(rows->IndexOfPage(7, 1).data().toString(), step.shown);
      PagesView()->scrollToBottom();
      QCOMPARE(rows->IndexOfPage(99'995, 1).data().toString(), step.shown);
      QCOMPARE(rows->IndexOfPage(99'996, 1).data().toString(), QString("[Default]"));
    }
  }

  // With 1,000 styles the list draws a rename's texts again in the rows in sight only, keeps
  // its rows, and shows the new order wherever it is scrolled to.
  void renamesInALongListTellingTheRowsInSight() {
    folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath("styles.kdoc");
    {
      QStringList styles;
      for (int i = 1; i <= 1000; ++i)
        styles << QString(R"({"name":"Style %1"})").arg(i, 4, 10, QChar('0'));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QString(R"({"format":"kestrum-document","version":1,"name":"Styles",)"
                         R"("sections":[{"prefix":"","start":1,"pages":2}],"styles":[%1]})")
                     .arg(styles.join(','))
                     .toUtf8());
    }
    Start(nullptr, path.toStdString());
    auto listNews = Listen(List()->model());
    const QRect area = List()->viewport()->rect();
    const int inSight = List()->indexAt(area.bottomLeft()).row() + 1;
    QVERIFY(inSight > 3 && inSight < 100);
    DoubleClickRow("Style 0001");
    auto* name = Dialog()->findChild<QLineEdit*>("name");
    QVERIFY(name);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Zulu");
    ClickDialog(QDialogButtonBox::Ok);
    QVERIFY(!UI().IsDialogOpen());
    QCOMPARE(listNews->resets, 0);
    QVERIFY2(listNews->rows > 0 && listNews->rows <= inSight + 1,
             qPrintable(QString::number(listNews->rows)));
    QAbstractItemModel* rows = List()->model();
    QCOMPARE(rows->rowCount(), 1002);
    QCOMPARE(rows->index(2, 0).data().toString(), QString("Style 0002"));
    List()->verticalScrollBar()->setValue(List()->verticalScrollBar()->maximum());
    QCOMPARE(rows->index(1001, 0).data().toString(), QString("Zulu"));
    QVERIFY(List()->visualRect(rows->index(1001, 0)).intersects(List()->viewport()->rect()));
  }

  void assignsThroughTheAssignDialog() {
    Start();
    RunMenu("Assign Trap Style...");
    QCOMPARE(DialogTitle(), QString("Assign Trap Style"));
    auto* style = Dialog()->findChild<QComboBox*>("style");
    QVERIFY(style);
    style->setFocus();
    while (style->currentText() != "Heavy" && style->currentIndex() + 1 < style->count())
      QTest::keyClick(style, Qt::Key_Down);
    QCOMPARE(style->currentText(), QString("Heavy"));
    auto radioState = [&](const char* name) {
      for (const auto& field : UI().DialogFields())
        if (field.name == name) return field.state;
      return -1;
    };
    QCOMPARE(radioState("pages-range"), 0);
    // On its round button: the rest of its width is no part of it.
    auto* pagesRange = Dialog()->findChild<QRadioButton*>("pages-range");
    QTest::mouseClick(pagesRange, Qt::LeftButton, {}, QPoint(6, pagesRange->height() / 2));
    QCOMPARE(radioState("pages-range"), 2);
    QCOMPARE(radioState("pages-all"), 0);
    QVERIFY(!Dialog()->findChild<QRadioButton*>("pages-all")->isChecked());
    auto* range = Dialog()->findChild<QLineEdit*>("range");
    QVERIFY(range && range->isEnabled());
    range->setFocus();
    QTest::keyClicks(range, "X1-X3");
    QTest::keyClick(range, Qt::Key_Tab);
    QTest::mouseClick(Dialog()->findChild<QPushButton*>("assign"), Qt::LeftButton);
    QCOMPARE(PageStyle(8), std::optional<std::string>("Heavy"));
    QCOMPARE(PageStyle(10), std::optional<std::string>("Heavy"));
    QCOMPARE(PageStyle(11), std::optional<std::string>("[Default]"));
    ClickDialog(QDialogButtonBox::Ok);
    QVERIFY(!UI().IsDialogOpen());
    QCOMPARE(PageStyle(8), std::optional<std::string>("Heavy"));
    QCOMPARE(window->UndoAction()->text(), QString("Undo Assign Trap Style"));
  }

  void switchesRowSizeFromTheFlyOutMenu() {
    Start();
    // Nothing selected: only what needs no style runs; no check mark yet.
    QCOMPARE(MenuShown(), QStringList({"New Trap Style...", "(-) Duplicate Trap Style...",
                                       "(-) Delete Trap Styles...", "(-) Trap Style Options...",
                                       "Assign Trap Style...", "Load Trap Styles...",
                                       "Select All Unused", "Small Panel Rows"}));
    ClickRow("Heavy");
    RunMenu("Small Panel Rows");
    QVERIFY(UI().Panel(Dock()->PanelID())->smallRows);
    QCOMPARE(MenuShown(),
             QStringList({"New Trap Style...", "Duplicate Trap Style...", "Delete Trap Styles...",
                          "Trap Style Options...", "Assign Trap Style...", "Load Trap Styles...",
                          "Select All Unused", "[x] Small Panel Rows"}));
    QCOMPARE(List()->visualRect(List()->model()->index(3, 0)).height(), 16);
    QCOMPARE(List()->visualRect(List()->model()->index(3, 0)).top(), 48);
    QCOMPARE(Selected(), std::vector<int32>({2}));
    // Clicks hit the rows as drawn at the new height, and the panel snaps to rows of 16.
    ClickRow("Spot Colour");
    QCOMPARE(Selected(), std::vector<int32>({6}));
    QCOMPARE((Dock()->PanelSize().height() - 28) % 16, 0);
    RunMenu("[x] Small Panel Rows");
    QCOMPARE(List()->visualRect(List()->model()->index(3, 0)).height(), 22);
  }

  void resizesToWholeRowsAndKeepsTheSize() {
    Start();
    struct Case {
      QSize window;
      int dockWidth;
    } cases[] = {{{900, 600}, 100}, {{1000, 450}, 420}, {{800, 700}, 330}};
    for (const Case& c : cases) {
      window->resize(c.window);
      window->resizeDocks({Dock()}, {c.dockWidth}, Qt::Horizontal);
      QApplication::processEvents();
      QSize room = Dock()->widget()->size();
      QVERIFY(room.width() >= 240);  // the panel's least width holds the dock
      // Whole rows of 22 above the 28 units of the buttons; the width as wide as the room.
      QSize taken(room.width(), 28 + (room.height() - 28) / 22 * 22);
      QCOMPARE(Dock()->PanelSize(), taken);
      QCOMPARE(Dock()->Canvas()->size(), taken);
      QCOMPARE(List()->height() % 22, 0);
      // The buttons keep their distance from the right side and the bottom.
      QCOMPARE(PanelButton("delete")->geometry().right(), taken.width() - 7);
      QCOMPARE(PanelButton("delete")->geometry().bottom(), taken.height() - 5);
    }
    // Floating, the dock's window itself snaps to the rows.
    Dock()->setFloating(true);
    QVERIFY(QTest::qWaitForWindowExposed(Dock()));
    for (QSize proposed : {QSize(300, 400), QSize(280, 333)}) {
      Dock()->resize(proposed);
      QTRY_COMPARE(Dock()->widget()->size(), Dock()->PanelSize());
      QCOMPARE((Dock()->PanelSize().height() - 28) % 22, 0);
    }
    Dock()->setFloating(false);
    QApplication::processEvents();
    // The size is kept when the window opens again, in a new session.
    QSize kept = Dock()->PanelSize();
    CloseWindow();
    std::string report;
    QVERIFY2(desktop->Finish(&report), report.c_str());
    Start();
    QCOMPARE(Dock()->PanelSize(), kept);
  }

  void dragsOntoNewAndDelete() {
    Start();
    // Onto New: the selection is duplicated through the dialog, with or without Alt, and the
    // cursor says a copy; onto Delete it says the styles go.
    for (Qt::KeyboardModifiers keys :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
      ClickRow("Light");
      Drag("Light", "new", keys, Qt::DragCopyCursor);
      QCOMPARE(DialogTitle(), QString("Duplicate Trap Style"));
      ClickDialog(QDialogButtonBox::Cancel);
      QCOMPARE(Selected(), std::vector<int32>({3}));
    }
    // Two styles selected: New refuses them, and the press kept both selected.
    ClickRow("Proof Only", Qt::ControlModifier);
    Drag("Light", "new", {}, Qt::ForbiddenCursor);
    QVERIFY(!Dialog());
    QCOMPARE(Selected(), std::vector<int32>({3, 5}));
    // A fixed style may not go: Delete refuses.
    ClickRow("Proof Only");
    ClickRow("[Default]", Qt::ControlModifier);
    Drag("Proof Only", "delete", {}, Qt::ForbiddenCursor);
    QCOMPARE(Rows().size(), 7);
    // Onto Delete with the question answered.
    ClickRow("Proof Only");
    Answer(1);
    Drag("Proof Only", "delete", {}, Qt::DragMoveCursor);
    QCOMPARE(Rows().size(), 6);
    // With Alt no question: the replacement dialog at once.
    size_t alerts = GetHost().Answers().alerts.size();
    ClickRow("Spot Colour");
    Drag("Spot Colour", "delete", Qt::AltModifier, Qt::DragMoveCursor);
    QVERIFY(Dialog());
    QVERIFY(Dialog()->findChild<QComboBox*>("replacement"));
    ClickDialog(QDialogButtonBox::Cancel);
    QCOMPARE(Rows().size(), 6);
    QCOMPARE(GetHost().Answers().alerts.size(), alerts);
    QVERIFY(!UI().IsDragging());
  }

  // Escape during a drag lets go of it where it is: over Delete or New nothing is dropped,
  // nothing asked or opened, and the release that follows is no drop either.
  void escapeCancelsADragEvenOverDelete() {
    Start();
    for (const char* button : {"delete", "new"}) {
      qInfo() << button;
      ClickRow("Proof Only");
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List()));
      Answer(1);  // what Delete would ask, were the styles dropped
      QWidget* viewport = List()->viewport();
      QPoint from = RowPoint("Proof Only");
      QPoint onto = viewport->mapFromGlobal(
          PanelButton(button)->mapToGlobal(PanelButton(button)->rect().center()));
      QTest::mousePress(viewport, Qt::LeftButton, {}, from);
      QTest::mouseMove(viewport, from + QPoint(0, 12));
      QTest::mouseMove(viewport, onto);
      QVERIFY(UI().IsDragging());
      QVERIFY(PanelButton(button)->isDown());
      Key(Qt::Key_Escape);
      QVERIFY(!UI().IsDragging());
      QVERIFY(!PanelButton(button)->isDown());
      QCOMPARE(List()->cursor().shape(), Qt::ArrowCursor);
      QTest::mouseRelease(viewport, Qt::LeftButton, {}, onto);
      QVERIFY(!Dialog());
      QCOMPARE(Rows(), kSampleRows);
      QCOMPARE(GetHost().Answers().alertButtons.size(), size_t(1));
      GetHost().Answers().alertButtons.clear();
      QCOMPARE(Selected(), std::vector<int32>({5}));
      QCOMPARE(UndoNames(), QStringList());
    }
  }

  void movesAndActsWithTheKeyboard() {
    Start();
    ClickRow("Heavy");
    struct Step {
      Qt::Key key;
      Qt::KeyboardModifiers keys;
      std::vector<int32> selected;
    } steps[] = {
        {Qt::Key_Down, {}, {3}},
        {Qt::Key_Down, Qt::ShiftModifier, {3, 4}},
        {Qt::Key_Down, Qt::ShiftModifier, {3, 4, 5}},
        {Qt::Key_Up, {}, {4}},
        {Qt::Key_End, {}, {6}},
        {Qt::Key_Home, Qt::ShiftModifier, {0, 1, 2, 3, 4, 5, 6}},
        {Qt::Key_Home, {}, {0}},
        {Qt::Key_Up, {}, {0}},
    };
    for (const Step& step : steps) {
      QTest::keyClick(List(), step.key, step.keys);
      QCOMPARE(Selected(), step.selected);
    }
    // Delete does nothing while the button is disabled, presses it when enabled.
    QTest::keyClick(List(), Qt::Key_Delete);
    QCOMPARE(Rows().size(), 7);
    QVERIFY(GetHost().Answers().alerts.empty());
    QTest::keyClick(List(), Qt::Key_End);
    QTest::keyClick(List(), Qt::Key_Up);  // Proof Only
    Answer(1);
    QTest::keyClick(List(), Qt::Key_Backspace);
    QCOMPARE(Rows().size(), 6);
    QVERIFY(!Rows().contains("Proof Only"));
    // Return opens the options as a double click does.
    QTest::keyClick(List(), Qt::Key_Home);
    QTest::keyClick(List(), Qt::Key_Down);
    QTest::keyClick(List(), Qt::Key_Down);
    QTest::keyClick(List(), Qt::Key_Return);
    QCOMPARE(DialogTitle(), QString("Modify Trap Style Options"));
    QCOMPARE(Dialog()->findChild<QLineEdit*>("name")->text(), QString("Heavy"));
    ClickDialog(QDialogButtonBox::Cancel);
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Rows(), kSampleRows);
  }

  void thePanelFollowsTheFrontTab() {
    Start();
    ClickRow("Heavy");
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(window->Tabs()->count(), 2);
    QCOMPARE(window->Tabs()->currentIndex(), 1);
    QCOMPARE(Rows(), QStringList({"[No Trap Style]", "[Default]"}));
    QTabBar* bar = window->Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(QString::fromStdString(model::FrontDocument(GetHost())->GetName().GetUTF8String()),
             QString("sample"));
    QCOMPARE(Rows(), kSampleRows);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(Rows().size(), 2);
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(window->Tabs()->count(), 1);
    QCOMPARE(Rows(), kSampleRows);
  }

  void scrollsAndHitsTheRowsItDraws() {
    // The sample with 50 styles more than the list can show.
    folder = std::make_unique<QTemporaryDir>();
    nlohmann::json content = nlohmann::json::parse(std::ifstream(SAMPLE_DOCUMENT));
    for (int i = 0; i < 50; ++i) {
      nlohmann::json style = content["styles"][2];
      style["name"] = "Style " + std::to_string(100 + i);
      content["styles"].push_back(style);
    }
    QString path = folder->filePath("many.kdoc");
    std::ofstream(path.toStdString()) << content.dump();
    Start(nullptr, path.toStdString());
    QCOMPARE(Rows().size(), 57);
    auto shown = [&] { return UI().List(ListID())->shownRows; };
    auto top = [&] { return UI().List(ListID())->firstRow; };
    QVERIFY(shown() < 57);
    // End reveals the last row: the host scrolls and the view follows.
    QTest::keyClick(List(), Qt::Key_End);
    QCOMPARE(Selected(), std::vector<int32>({56}));
    QCOMPARE(top(), 57 - shown());
    QCOMPARE(List()->verticalScrollBar()->value(), top());
    QVERIFY(List()->viewport()->rect().contains(RowPoint("Style 149")));
    // The row drawn at the top is the row a click there hits.
    struct Case {
      int wheel;  // notches towards the top
    } cases[] = {{0}, {2}, {5}, {-1}};
    for (const Case& c : cases) {
      QPoint at(60, 5);
      QWheelEvent wheel(at, List()->viewport()->mapToGlobal(at), {}, {0, 120 * c.wheel},
                        Qt::NoButton, {}, Qt::NoScrollPhase, false);
      QApplication::sendEvent(List()->viewport(), &wheel);
      QCOMPARE(List()->verticalScrollBar()->value(), top());
      QString first = List()->indexAt(at).data().toString();
      QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
      QCOMPARE(Selected(), std::vector<int32>({top()}));
      QCOMPARE(Rows().at(top()), first);
    }
  }

  void windowMenuHidesAndShowsThePanel() {
    Start();
    auto runWindowMenu = [&] {
      QMenu* menu = nullptr;
      for (QAction* action : window->menuBar()->actions())
        if (action->text() == "&Window") menu = action->menu();
      QVERIFY(menu);
      // The menu bar's menus pop up without a loop of their own.
      QTest::mouseClick(window->menuBar(), Qt::LeftButton, {},
                        window->menuBar()->actionGeometry(menu->menuAction()).center());
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(popup);
      QTest::mouseClick(popup, Qt::LeftButton, {},
                        popup->actionGeometry(popup->actions().at(0)).center());
    };
    runWindowMenu();
    QVERIFY(!UI().Panel(Dock()->PanelID())->shown);
    QVERIFY(Dock()->isHidden());
    runWindowMenu();
    QVERIFY(UI().Panel(Dock()->PanelID())->shown);
    QCOMPARE(Rows(), kSampleRows);
    ClickRow("Light");
    QCOMPARE(Selected(), std::vector<int32>({3}));
  }

  void showsEveryModulesPanelFromItsResources() {
    Start("de_DE", SAMPLE_DOCUMENT, {CORVANE_MODULE, GREETER_MODULE});
    QCOMPARE(window->Docks().size(), size_t(2));
    new AlertPresenter(*desktop, window.get());  // the window owns it
    PanelDock* greeter = window->Docks().at(1);
    QCOMPARE(greeter->windowTitle(), QString("Begrüßer"));
    auto* greet = greeter->Canvas()->findChild<QPushButton*>("greet");
    QVERIFY(greet);
    QCOMPARE(greet->text(), QString("Grüßen"));
    QCOMPARE(greet->geometry(), QRect(10, 20, 180, 24));
    QVERIFY(!greeter->MenuButton());  // it declares no menu
    QTest::mouseClick(greet, Qt::LeftButton);
    QCOMPARE(TakeNotice(), QString("Gruß Nummer 1 aus dem Begrüßer-Bedienfeld."));
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    // The other panel is untouched and still works.
    QCOMPARE(Rows().at(0), QString("[Ohne Überfüllung]"));
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    QCOMPARE(Rows().size(), 8);
  }

  // A plug-in that went without an interface the host should give did not do its work: the
  // session does not end as balanced, and the report names the check.
  void aCheckThePlugInMissedFailsTheEndAndIsNamed() {
    Start();
    KsCheckFailed("widgetUtils", "/somewhere/Panel.cpp", 7);
    CloseWindow();
    std::string report;
    QVERIFY(!desktop->Finish(&report));
    QCOMPARE(QString::fromStdString(report),
             QString("check failed: widgetUtils (Panel.cpp:7)\nledger: 0 outstanding\n"));
  }

  void namesEveryControlForAScreenReader_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QString>("newLabel");
    QTest::addColumn<QString>("deleteLabel");
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<QString>("defaultStyle");
    QTest::addColumn<QString>("deleteShown");
    struct Row {
      const char* locale;
      const char* title;
      const char* menuName;
      const char* newLabel;
      const char* deleteLabel;
      const char* firstRow;
      const char* defaultStyle;
      const char* deleteShown;  // what the narrow button shows of its label: its icon, no text
    } rows[] = {
        {"en_US", "Trap Styles", "Trap Styles menu", "New", "Delete", "[No Trap Style]",
         "[Default]", ""},
        {"de_DE", "Überfüllungsstile", "Menü Überfüllungsstile", "Neu", "Löschen",
         "[Ohne Überfüllung]", "[Standard]", ""},
        {"en_XA", "[!! Ţŕåþ Šţýļéš ···· !!]", "[!! [!! Ţŕåþ Šţýļéš ···· !!] ṁéñû ·· !!]",
         "[!! Ñéŵ · !!]", "[!! Ðéļéţé ·· !!]", "[!! [Ñö Ţŕåþ Šţýļé] ···· !!]",
         "[!! [Ðéƒåûļţ] ··· !!]", ""},
    };
    for (const Row& row : rows)
      QTest::newRow(row.locale) << QString(row.locale) << QString(row.title)
                                << QString(row.menuName) << QString(row.newLabel)
                                << QString(row.deleteLabel) << QString(row.firstRow)
                                << QString(row.defaultStyle) << QString(row.deleteShown);
  }

  void namesEveryControlForAScreenReader() {
    QFETCH(QString, locale);
    QFETCH(QString, title);
    QFETCH(QString, menuName);
    QFETCH(QString, newLabel);
    QFETCH(QString, deleteLabel);
    QFETCH(QString, firstRow);
    QFETCH(QString, defaultStyle);
    QFETCH(QString, deleteShown);
    Start(locale.toUtf8().constData());
    struct Expected {
      QWidget* widget;
      QAccessible::Role role;
      QString name;
    } expected[] = {
        {List(), QAccessible::List, title},
        {PanelButton("new"), QAccessible::Button, newLabel},
        {PanelButton("delete"), QAccessible::Button, deleteLabel},
        {Dock()->MenuButton(), QAccessible::ButtonMenu, menuName},
    };
    for (const Expected& e : expected) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(e.widget);
      QVERIFY(face);
      QCOMPARE(face->role(), e.role);
      QCOMPARE(face->text(QAccessible::Name), e.name);
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
    QCOMPARE(list->childCount(), 7);
    QCOMPARE(list->child(0)->text(QAccessible::Name), firstRow);
    QCOMPARE(Dock()->windowTitle(), title);
    QCOMPARE(PanelButton("delete")->text(), deleteShown);
    QVERIFY(!PanelButton("delete")->icon().isNull());
    QCOMPARE(PanelButton("delete")->toolTip(), deleteLabel);
    QCOMPARE(PageStyleShown("X2"), defaultStyle);
  }
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
