// Small files of huge documents in the window, in a process with an address space of 4 GB (the
// test runs it so): a million pages under a 100,000-byte prefix, and a style named with a
// million bytes. The window opens each, and every action either does what it says or is
// refused as out of memory; the window stays up either way.
#include <QFile>
#include <QStatusBar>

#include "WindowStory.h"

using namespace kestrum::desktop;

class HugeTest : public WindowStory {
  Q_OBJECT

  // Done, or refused as out of memory with the window still shown.
  void DoneOrRefused(const char* what, const std::function<bool()>& done) {
    QApplication::processEvents();
    QVERIFY2(window && window->isVisible(), what);
    const QString told = window->statusBar()->currentMessage();
    QVERIFY2(done() || told.startsWith("out of memory: "), qPrintable(QString(what) + ": " + told));
  }

 private slots:
  void cleanup() { Stop(); }

  void opensAndSavesThemWithinTheAddressSpace_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("style");
    const QByteArray prefix(100000, 'p'), name(1000000, 'n');
    QTest::newRow("a million pages under a long prefix")
        << QByteArray(R"({"format":"kestrum-document","version":1,"sections":[{"prefix":")" +
                      prefix + R"(","pages":1000000}]})")
        << 1000000 << QString(prefix + "1") << QString("[Default]");
    QTest::newRow("a style named with a million bytes")
        << QByteArray(R"({"format":"kestrum-document","version":1,"sections":[{"pages":1}],)"
                      R"("styles":[{"name":")" +
                      name + R"("}],"default_style":")" + name + R"("})")
        << 1 << QString("1") << QString(name);
  }
  void opensAndSavesThemWithinTheAddressSpace() {
    QFETCH(QByteArray, content);
    QFETCH(int, pages);
    QFETCH(QString, firstLabel);
    QFETCH(QString, style);
    folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath("huge.kdoc");
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QCOMPARE(file.write(content), content.size());
    }
    Start(nullptr, path.toStdString());
    IDocument* front = model::FrontDocument(GetHost());
    QVERIFY(front);
    QCOMPARE(model::PageCount(GetHost(), front), pages);
    QCOMPARE(model::PageAt(GetHost(), front, 0).label, firstLabel.toStdString());

    // A click on the first page, then every page at once.
    PagesModel* rows = PageRows();
    QModelIndex first = rows->IndexOfPage(0);
    PagesView()->scrollTo(first);
    // Near its start: a row as wide as its label reaches far past the view.
    const QRect page = PagesView()->visualRect(first);
    QVERIFY(PagesView()->viewport()->rect().contains(page.topLeft() + QPoint(20, 2)));
    QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, {},
                      QPoint(page.left() + 20, page.center().y()));
    DoneOrRefused("click on the first page",
                  [&] { return model::SelectedPages(GetHost(), front).Length() == 1; });
    PagesView()->setFocus();
    QTest::keyClick(PagesView(), Qt::Key_A, Qt::ControlModifier);
    DoneOrRefused("Ctrl+A in the pages",
                  [&] { return model::SelectedPages(GetHost(), front).Length() == pages; });

    // The style of the pages shows in the panel's list, and a click there selects it.
    const std::string stored = style.toStdString();
    int row = -1;
    for (int i = 0; i < static_cast<int>(Styles().size()); ++i)
      if (Styles()[static_cast<size_t>(i)].name == stored) row = i;
    QVERIFY(row >= 0);
    auto rowPoint = [&](int at) {
      QRect rect = List()->visualRect(List()->model()->index(at, 0));
      return QPoint(rect.left() + 60, rect.center().y());
    };
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rowPoint(row));
    DoneOrRefused("click on the style's row",
                  [&] { return Selected() == std::vector<int32>{static_cast<int32>(row)}; });

    // Every page given the first fixed style with Alt and a click on its row.
    const StyleInfo none = Styles().front();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::AltModifier, rowPoint(0));
    DoneOrRefused("Alt+click on the first row", [&] {
      return front->IsModified() && model::PageAt(GetHost(), front, pages - 1).style == none.name;
    });

    // Saved over itself with the keys, and the file opens again as the same document.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    DoneOrRefused("Ctrl+S", [&] { return !front->IsModified(); });
    ErrorCode code = kSuccess;
    IDocument* again = model::OpenDocumentFile(GetHost(), path.toStdString(), false, &code);
    QVERIFY2(again, model::LastFileError(GetHost()).c_str());
    QCOMPARE(model::PageCount(GetHost(), again), pages);
    QCOMPARE(model::PageAt(GetHost(), again, pages - 1).label,
             model::PageAt(GetHost(), front, pages - 1).label);
    QCOMPARE(model::PageAt(GetHost(), again, pages - 1).style, none.name);
    model::CloseDocument(GetHost(), again);
    desktop->GetHost().RunIdleTasks();
    QApplication::processEvents();
    QVERIFY(window->isVisible());
  }
};

QTEST_MAIN(HugeTest)
#include "HugeTest.moc"
