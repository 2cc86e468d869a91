// Nothing lost when a document closes, the window quits or a save meets a file another program
// changed: the window's questions, answered with the mouse and the keys as a person answers them.
#include <QCloseEvent>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QWindow>
#include <deque>
#include <set>

#include "WindowStory.h"

using namespace kestrum::desktop;

namespace {

// How a box is answered: a button clicked by its text, or a key.
struct Response {
  QString click;  // empty: press key
  Qt::Key key = Qt::Key_unknown;
};
const Response kSave{"Save"}, kDontSave{"Don't Save"}, kCancel{"Cancel"},
    kEscape{{}, Qt::Key_Escape}, kReturn{{}, Qt::Key_Return}, kReplace{"Replace"}, kYes{"Yes"},
    kNo{"No"};

// How the window is told to go.
enum class Quit { kMenu, kCtrlQ, kCloseButton };

}  // namespace

class UnsavedTest : public WindowStory {
  Q_OBJECT

 private:
  QTemporaryDir files;
  QByteArray original;
  QString copy;        // the sample's copy the story works on
  QStringList asked;   // the boxes' texts, in the order they came
  QStringList titles;  // the save questions' titles, in the same order
  QPointer<QTimer> poll;
  QPointer<QWidget> handled;  // the modal window answered last
  std::deque<std::function<void(QWidget*)>> replies;

  void StartOnACopy(const QString& name = "sample.kdoc") {
    QFile sample(SAMPLE_DOCUMENT);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    original = sample.readAll();
    copy = files.filePath(name);
    QFile::remove(copy);
    QFile out(copy);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(original) == original.size());
    out.close();
    Start(nullptr, copy.toStdString());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Changes the front document: a new style, whose name the saved file must hold.
  QString Modify() {
    std::set<std::string> before;
    for (const StyleInfo& style : Styles()) before.insert(style.name);
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    for (const StyleInfo& style : Styles())
      if (!before.count(style.name)) return QString::fromStdString(style.name);
    return {};
  }
  bool IsOpen(const std::string& name) const {
    for (IDocument* document : model::Documents(GetHost()))
      if (document->GetName().GetUTF8String() == name) return true;
    return false;
  }

  // Each modal window that takes the input gets the next reply, from within its own loop; one
  // that comes while another is answered (a box over the file chooser) gets the one after.
  void Reply(std::function<void(QWidget*)> reply) {
    replies.push_back(std::move(reply));
    if (!poll) Poll();
  }
  // A timer does not fire again while its own handler runs, so each answer starts the next
  // poll before it answers: a box that comes while another window is answered is seen too.
  void Poll() {
    poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, poll, [this, self = poll.data()] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == handled || replies.empty()) return;
      handled = modal;
      auto next = std::move(replies.front());
      replies.pop_front();
      self->stop();
      self->deleteLater();
      if (!replies.empty())
        Poll();
      else
        poll = nullptr;
      QPointer<QWidget> answering = modal;
      next(modal);
      // A failed check leaves the window unanswered: close it, or the story would hang.
      if (QTest::currentTestFailed() && answering && answering->isVisible())
        if (auto* dialog = qobject_cast<QDialog*>(answering.data())) dialog->reject();
    });
    poll->start();
  }
  void Reply(const Response& answer) {
    Reply([this, answer](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY2(box, qPrintable(modal->metaObject()->className()));
      asked << box->text();
      if (box->objectName() == "save-changes") titles << box->windowTitle();
      QTRY_VERIFY(box->isActiveWindow());
      if (answer.click.isEmpty()) {
        QTest::keyClick(box, answer.key);
        return;
      }
      for (QAbstractButton* button : box->buttons())
        if (QString(button->text()).remove('&') == answer.click) {
          QTest::mouseClick(button, Qt::LeftButton);
          return;
        }
      QFAIL(qPrintable("no button " + answer.click));
    });
  }
  // Types path into the file chooser and presses Return until the chooser goes or done() holds;
  // an empty path cancels it.
  void ReplyWithFile(
      const QString& path, std::function<bool()> done = [] { return false; }) {
    Reply([this, path, done](QWidget* modal) {
      auto* chooser = qobject_cast<QFileDialog*>(modal);
      QVERIFY(chooser);
      asked << chooser->windowTitle();
      auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name);
      if (path.isEmpty()) {
        QTest::keyClick(name, Qt::Key_Escape);
        return;
      }
      QPointer<QFileDialog> open = chooser;
      ChooseFile(chooser, path, done);
      if (open && open->isVisible()) QTest::keyClick(name, Qt::Key_Escape);
    });
  }
  // Every reply was used, and no modal window is left.
  void AllAnswered() {
    QVERIFY2(replies.empty(), qPrintable(QString::number(replies.size()) + " replies unused"));
    QVERIFY(!QApplication::activeModalWidget());
  }
  void StopReplying() {
    replies.clear();
    delete poll;
  }
  // Clicks the File menu's item: the menu bar's title, then the item in the menu it opens.
  void FileMenu(const QString& item) {
    QMenuBar* bar = window->menuBar();
    QAction* title = nullptr;
    for (QAction* action : bar->actions())
      if (action->text() == "&File") title = action;
    QVERIFY(title && title->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    QTRY_VERIFY(menu->isVisible());
    for (QAction* action : menu->actions())
      if (QString(action->text()).remove('&') == item) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return;
      }
    QFAIL(qPrintable("no menu item " + item));
  }
  void Ask(Quit how) {
    if (how == Quit::kMenu)
      FileMenu("Quit");
    else if (how == Quit::kCtrlQ)
      QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    else {
      // What the window system sends when the window's close button is clicked.
      QCloseEvent close;
      QCoreApplication::sendEvent(window->windowHandle(), &close);
    }
  }
  QString SaveQuestion(const QString& name) const {
    return QString("Save changes to \u201C%1\u201D before closing?").arg(name);
  }

 private slots:
  void cleanup() {
    undoLimit.reset();
    StopReplying();
    asked.clear();
    titles.clear();
    Stop();
  }

  void closingAModifiedDocumentAsksToSaveIt() {
    enum class Disk { kUntouched, kSaved, kOthers };
    struct Case {
      const char* what;
      bool modified;
      bool changedElsewhere;  // another program wrote the file after it was opened
      std::vector<Response> answers;
      bool closed;
      Disk file;
    } cases[] = {
        {"unmodified", false, false, {}, true, Disk::kUntouched},
        {"Escape", true, false, {kEscape}, false, Disk::kUntouched},
        {"Cancel", true, false, {kCancel}, false, Disk::kUntouched},
        {"Don't Save", true, false, {kDontSave}, true, Disk::kUntouched},
        {"Save", true, false, {kSave}, true, Disk::kSaved},
        {"Return saves", true, false, {kReturn}, true, Disk::kSaved},
        {"Save, the file changed, Cancel", true, true, {kSave, kCancel}, false, Disk::kOthers},
        {"Save, the file changed, Replace", true, true, {kSave, kReplace}, true, Disk::kSaved},
    };
    const QByteArray others = "written by another program\n";
    for (const Case& c : cases) {
      qInfo() << c.what;
      StartOnACopy();
      QString style = c.modified ? Modify() : QString();
      QCOMPARE(style.isEmpty(), !c.modified);
      if (c.changedElsewhere) {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(others) == others.size());
      }
      for (const Response& answer : c.answers) Reply(answer);
      QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
      AllAnswered();
      QStringList expected;
      if (c.modified) expected << SaveQuestion("sample");
      QCOMPARE(titles, QStringList(c.modified ? 1 : 0, "Close"));
      if (c.changedElsewhere)
        expected << QFileInfo(copy).canonicalFilePath() +
                        " was changed by another program since it was opened or last saved. "
                        "Replace it with sample?";
      QCOMPARE(asked, expected);
      QCOMPARE(!IsOpen("sample"), c.closed);
      QByteArray now = Read(copy);
      switch (c.file) {
        case Disk::kUntouched:
          QCOMPARE(now, original);
          break;
        case Disk::kOthers:
          QCOMPARE(now, others);
          QCOMPARE(window->statusBar()->currentMessage(),
                   "Not saved: " + QFileInfo(copy).canonicalFilePath() +
                       " was changed by another program; Save As keeps both");
          break;
        case Disk::kSaved:
          QVERIFY(now != original && now.contains(("\"" + style + "\"").toUtf8()));
          break;
      }
      QVERIFY(window->isVisible());
      cleanup();
      if (QTest::currentTestFailed()) return;
    }
  }

  // A document without a file is saved through Save As; a chooser cancelled or a save refused
  // closes nothing.
  void savingANewDocumentOnCloseGoesThroughSaveAs() {
    struct Case {
      const char* what;
      const char* file;  // typed into the chooser; empty: cancelled
      bool refused;      // the window tells the model's refusal in a box
      bool closed;
    } cases[] = {
        {"chooser cancelled", "", false, false},
        {"saved under a new name", "new.kdoc", false, true},
        {"another open document's file", "sample.kdoc", true, false},
    };
    for (const Case& c : cases) {
      qInfo() << c.what;
      StartOnACopy();
      QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
      QVERIFY(IsOpen("Untitled-1"));
      QString style = Modify();
      QVERIFY(!style.isEmpty());
      QString path = *c.file ? files.filePath(c.file) : QString();
      QFile::remove(files.filePath("new.kdoc"));
      Reply(kSave);
      ReplyWithFile(path);
      if (c.refused) {
        Reply(kYes);  // the chooser's own question: replace the file
        Reply(kReturn);
      }
      QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
      AllAnswered();
      QStringList expected = {SaveQuestion("Untitled-1"), "Save As"};
      if (c.refused)
        expected << "sample.kdoc already exists.\nDo you want to replace it?"
                 << path +
                        ": cannot be saved: it is the file of the open document sample; close "
                        "that one first, or save under another name";
      QCOMPARE(asked, expected);
      QCOMPARE(!IsOpen("Untitled-1"), c.closed);
      QCOMPARE(Read(copy), original);
      QCOMPARE(QFile::exists(files.filePath("new.kdoc")), c.closed);
      if (c.closed) QVERIFY(Read(files.filePath("new.kdoc")).contains(style.toUtf8()));
      cleanup();
      if (QTest::currentTestFailed()) return;
    }
  }

  // Quitting asks for each modified document in turn; a Cancel stops the quit and closes
  // nothing more.
  void quittingAsksForEachModifiedDocument() {
    // Both documents modified where there are answers; the questions name them in order.
    struct Case {
      const char* what;
      Quit how;
      std::vector<Response> answers;
      bool quit;
      QStringList open;   // documents left open
      QStringList saved;  // documents whose files were written
    } cases[] = {
        {"nothing modified", Quit::kMenu, {}, true, {}, {}},
        {"nothing modified, Ctrl+Q", Quit::kCtrlQ, {}, true, {}, {}},
        {"nothing modified, close button", Quit::kCloseButton, {}, true, {}, {}},
        {"Save both", Quit::kMenu, {kSave, kSave}, true, {}, {"sample", "second"}},
        {"Don't Save, then Cancel", Quit::kCtrlQ, {kDontSave, kCancel}, false, {"second"}, {}},
        {"Escape first", Quit::kMenu, {kEscape}, false, {"sample", "second"}, {}},
        {"close button, Save then Don't Save",
         Quit::kCloseButton,
         {kSave, kDontSave},
         true,
         {},
         {"sample"}},
        {"close button, Cancel", Quit::kCloseButton, {kCancel}, false, {"sample", "second"}, {}},
    };
    for (const Case& c : cases) {
      qInfo() << c.what;
      StartOnACopy();
      QString second = files.filePath("second.kdoc");
      QFile::remove(second);
      QVERIFY(QFile::copy(copy, second));
      QVERIFY(model::OpenDocumentFile(GetHost(), second.toStdString()));
      desktop->Changed();
      // The second, in front, is the one changed first: the questions still come in the
      // order the documents were opened.
      if (!c.answers.empty()) {
        QVERIFY(!Modify().isEmpty());
        QTest::mouseClick(window->Tabs()->tabBar(), Qt::LeftButton, {},
                          window->Tabs()->tabBar()->tabRect(0).center());
        QVERIFY(!Modify().isEmpty());
      }
      for (const Response& answer : c.answers) Reply(answer);
      Ask(c.how);
      AllAnswered();
      QStringList questions;
      for (size_t i = 0; i < c.answers.size(); ++i)
        questions << SaveQuestion(i == 0 ? "sample" : "second");
      QCOMPARE(asked, questions);
      // Quitting asks under its own name, not under Close's.
      QCOMPARE(titles, QStringList(questions.size(), "Quit"));
      QCOMPARE(window->isVisible(), !c.quit);
      QStringList open;
      for (IDocument* document : model::Documents(GetHost()))
        open << QString::fromStdString(document->GetName().GetUTF8String());
      if (c.quit) open.clear();  // the host closes what is left as it stops
      QCOMPARE(open, c.open);
      QCOMPARE(Read(copy) != original, c.saved.contains("sample"));
      QCOMPARE(Read(second) != original, c.saved.contains("second"));
      cleanup();
      if (QTest::currentTestFailed()) return;
    }
  }

  // Once the oldest steps were dropped, undoing all that is left does not reach the file as it
  // was: the document stays modified and closing it still asks.
  void undoPastTheLimitStillAsksOnClose() {
    undoLimit = "2";
    StartOnACopy();
    for (int i = 0; i < 3; ++i) QVERIFY(!Modify().isEmpty());
    for (int i = 0; i < 3; ++i) QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(UndoNames(), QStringList());
    QCOMPARE(Styles().size(), size_t(8));
    QVERIFY(model::FrontDocument(GetHost())->IsModified());
    Reply(kCancel);
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    AllAnswered();
    QCOMPARE(asked, QStringList({SaveQuestion("sample")}));
    QVERIFY(IsOpen("sample"));
    // As the window system gives the window back its input when the box goes.
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    Reply(kDontSave);
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    AllAnswered();
    QVERIFY(!IsOpen("sample"));
    QCOMPARE(Read(copy), original);
  }

  // A template opens as an untitled copy: Save asks where to save it, and the template stays
  // as it was however often the copy is saved.
  void aTemplateOpensAsAnUntitledCopyThatSaveNeverWrites() {
    StartOnACopy("brochure.kdot");
    QVERIFY(model::FrontDocument(GetHost())->GetFile().GetPath().empty());
    QString style = Modify();
    QVERIFY(!style.isEmpty());
    QString leaflet = files.filePath("leaflet.kdoc");
    QFile::remove(leaflet);
    ReplyWithFile(leaflet);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    AllAnswered();
    QCOMPARE(asked, QStringList({"Save As"}));
    QVERIFY(Read(leaflet).contains(("\"" + style + "\"").toUtf8()));
    // Saved again, the copy goes to the file it was saved to, without asking.
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QString second = Modify();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    AllAnswered();
    QCOMPARE(asked.size(), 1);
    QVERIFY(Read(leaflet).contains(("\"" + second + "\"").toUtf8()));
    QCOMPARE(Read(copy), original);
  }

  // Save As onto an existing file asks first; No leaves the old file as it was.
  void saveAsOntoAnExistingFileAsksFirst() {
    StartOnACopy();
    QString other = files.filePath("other.kdoc");
    const QByteArray old = "the old file\n";
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    file.close();
    QVERIFY(!Modify().isEmpty());
    bool refused = false;
    ReplyWithFile(other, [&] { return refused; });
    Reply([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      asked << box->text();
      if (box->objectName() == "save-changes") titles << box->windowTitle();
      QTRY_VERIFY(box->isActiveWindow());
      QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
      refused = true;
    });
    FileMenu("Save As...");
    AllAnswered();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0], QString("Save As"));
    QVERIFY2(asked[1].contains("already exists"), qPrintable(asked[1]));
    QCOMPARE(Read(other), old);
    QCOMPARE(Read(copy), original);
    QVERIFY(model::FrontDocument(GetHost())->IsModified());
  }
};

QTEST_MAIN(UnsavedTest)
#include "UnsavedTest.moc"
