// Work survives a crash of the window: a child process runs the window with recovery copies on,
// makes changes with the mouse and keys, tells what its document is and is killed with SIGKILL;
// the next start offers the copy in its dialog, and Recover gives back that document, modified,
// under its own file. Later keeps the copy for the next start, Discard removes it, and a session
// still running keeps its copy to itself.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <cstdlib>
#include <sstream>

#include "WindowStory.h"
#include "desktop/RecoveryDialog.h"

using namespace kestrum::desktop;

namespace {

// What a user could tell apart in a document: its name, file, whether it is modified, its
// sections, styles with every setting, the default, and each page's style.
std::string DocumentState(kestrum::host::Host& host, IDocument* document) {
  std::ostringstream out;
  out << "name " << document->GetName().GetUTF8String() << "\n"
      << "path " << document->GetFile().GetPath() << "\n"
      << "modified " << (document->IsModified() ? "yes" : "no") << "\n";
  for (const auto& section : model::Sections(host, document))
    out << "section " << section.prefix << " " << section.start << " " << section.pages << "\n";
  for (const StyleInfo& s : model::Styles(host, document)) {
    const auto& v = s.settings;
    out << "style " << s.name << (s.isDefault ? " default" : "") << " " << v.flag1 << v.flag2
        << v.flag3 << v.flag4 << " " << v.real1 << " " << v.real2 << " " << v.real3 << " "
        << v.real4 << " " << v.real5 << " " << v.real6 << " " << v.real7 << " " << v.choice1
        << v.choice2 << v.choice3 << "\n";
  }
  for (const auto& page : model::Pages(host, document))
    out << "page " << page.label << " " << page.style.value_or("-") << "\n";
  return out.str();
}

QStringList Lines(const std::string& text) { return QString::fromStdString(text).split('\n'); }

QString ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class RecoveryTest : public WindowStory {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> work;
  std::unique_ptr<QProcess> child;

  QString StateHome() const { return work->filePath("state"); }
  QString CopyFolder() const { return StateHome() + "/kestrum/recovery"; }
  QString Document() const { return work->filePath("sample.kdoc"); }
  int Copies() const {
    return static_cast<int>(QDir(CopyFolder()).entryList({"*.json"}, QDir::Files).size());
  }

  // Copies on, written as soon as a change is made, in a state folder of this test's own.
  void Prepare() {
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(SAMPLE_DOCUMENT, Document()));
    qputenv("XDG_STATE_HOME", StateHome().toUtf8());
    qputenv("KESTRUM_RECOVERY_DELAY_MS", "0");
    qunsetenv("KESTRUM_RECOVERY");
  }

  // A window in a process of its own that makes the changes of `what` ("opened": to the sample
  // file, "untitled": to a new document) and then waits to be killed; the state of its document
  // once its copy is written, as it told it.
  QString CrashAfterChanges(const char* what) {
    child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTRUM_RECOVERY_CHILD", what);
    env.insert("KESTRUM_RECOVERY_DOCUMENT", Document());
    env.insert("KESTRUM_RECOVERY_STATE", work->filePath("before-crash.txt"));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(), {"makesChangesUntilKilled"});
    if (!child->waitForStarted()) return {};
    QString output;
    for (int tries = 0; tries < 600 && !output.contains("ready\n"); ++tries) {
      if (child->state() != QProcess::Running) break;
      child->waitForReadyRead(100);
      output += QString::fromUtf8(child->readAll());
    }
    if (!output.contains("ready\n")) {
      child->kill();
      child->waitForFinished();
      qWarning().noquote() << output << QString::fromUtf8(child->readAll());
      return {};
    }
    return ReadAll(work->filePath("before-crash.txt"));
  }
  void Kill() {
    child->kill();  // SIGKILL
    QVERIFY(child->waitForFinished());
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    child.reset();
  }

  // Starts a window on no document, as after a crash, and answers the offer with `button` once
  // the list shows what is offered.
  void StartAndAnswer(const char* button, QStringList* offered = nullptr) {
    desktop = std::make_unique<Desktop>();
    DesktopOptions options;
    options.plugIns = {CORVANE_MODULE};
    std::string error = desktop->Boot(options);
    QVERIFY2(error.empty(), error.c_str());
    if (!folder) folder = std::make_unique<QTemporaryDir>();
    OpenWindow();
    bool asked = false;
    WhenModal<RecoveryDialog>([&](RecoveryDialog* dialog) {
      asked = true;
      auto* list = dialog->findChild<QListWidget*>("recoveryList");
      QVERIFY(list);
      if (offered)
        for (int i = 0; i < list->count(); ++i) *offered << list->item(i)->text();
      auto* pressed = dialog->findChild<QPushButton*>(button);
      QVERIFY(pressed);
      QTest::mouseClick(pressed, Qt::LeftButton);
    });
    OfferRecovery(*desktop, window.get());
    QVERIFY(asked);
  }
  // Clicks an item of the window's File menu with the mouse.
  void FileMenu(const QString& item) {
    QMenuBar* bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().at(0)).center());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    for (QAction* action : menu->actions())
      if (action->text().remove('&') == item) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return;
      }
    menu->close();
    QFAIL(qPrintable(item));
  }
  std::vector<IDocument*> Documents() const { return model::Documents(GetHost()); }

 private slots:
  void cleanup() {
    if (child) {
      child->kill();
      child->waitForFinished();
      child.reset();
    }
    CloseWindow();
    Stop();
    work.reset();
  }

  // The child's part: not a story of its own.
  void makesChangesUntilKilled() {
    const QByteArray what = qgetenv("KESTRUM_RECOVERY_CHILD");
    if (what.isEmpty()) QSKIP("run by the recovery stories in a process of its own");
    if (what == "opened") {
      Start(nullptr, qgetenv("KESTRUM_RECOVERY_DOCUMENT").toStdString());
      QVERIFY(desktop->GetSession().GetRecovery());
      QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
      QModelIndex c1 = PageIndex("C1"), c2 = PageIndex("C2");
      QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, {},
                        PagesView()->visualRect(c1).center());
      QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                        PagesView()->visualRect(c2).center());
      ClickRow("Light", Qt::AltModifier);
      QCOMPARE(PageStyleShown("C2"), QString("Light"));
      QTest::mouseClick(PanelButton("new"), Qt::LeftButton, Qt::AltModifier);
      WaitForDialog();
      Click("name");
      Type("Coated");
      Click("width");
      Type("0.75");
      ClickDialog(QDialogButtonBox::Ok);
      QVERIFY(!Dialog());
      QVERIFY(Style("Coated"));
    } else {
      desktop = std::make_unique<Desktop>();
      DesktopOptions options;
      options.plugIns = {CORVANE_MODULE};
      std::string error = desktop->Boot(options);
      QVERIFY2(error.empty(), error.c_str());
      if (!folder) folder = std::make_unique<QTemporaryDir>();
      OpenWindow();
      QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
      QCOMPARE(window->Tabs()->count(), 1);
      QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
      QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, {},
                        PagesView()->visualRect(PageIndex("1")).center());
      ClickRow("Trap Style 1", Qt::AltModifier);
      QCOMPARE(PageStyleShown("1"), QString("Trap Style 1"));
    }
    // The copy is written once the last change is handled.
    QDir copies(qEnvironmentVariable("XDG_STATE_HOME") + "/kestrum/recovery");
    QTRY_COMPARE(copies.entryList({"*.json"}, QDir::Files).size(), 1);
    IDocument* document = model::FrontDocument(GetHost());
    QFile state(qEnvironmentVariable("KESTRUM_RECOVERY_STATE"));
    QVERIFY(state.open(QIODevice::WriteOnly));
    state.write(QByteArray::fromStdString(DocumentState(GetHost(), document)));
    state.close();
    std::printf("ready\n");
    std::fflush(stdout);
    QTest::qWait(120000);
    QFAIL("not killed");
  }

  void recoversWhatAKilledWindowHadChanged() {
    struct Case {
      const char* what;
      QString offer;  // the start of the list's line for the copy
      QString name;
      bool withFile;
    } cases[] = {
        {"opened", "sample (%1) from ", "sample", true},
        {"untitled", "Untitled-1 (never saved) from ", "Untitled-1", false},
    };
    for (const Case& c : cases) {
      qInfo() << c.what;
      Prepare();
      const QString original = ReadAll(Document());
      const QString before = CrashAfterChanges(c.what);
      QVERIFY2(!before.isEmpty(), "the child made no changes");
      QVERIFY(before.contains("modified yes"));
      QCOMPARE(Copies(), 1);
      // Of the user's alone.
      QCOMPARE(QFile::permissions(CopyFolder()), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadUser |
                                                     QFile::WriteUser | QFile::ExeUser);
      for (const QString& name : QDir(CopyFolder()).entryList(QDir::Files))
        QCOMPARE(QFile::permissions(CopyFolder() + "/" + name),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
      // Another window while the first still runs: its copy is not offered.
      {
        Desktop other;
        DesktopOptions options;
        options.plugIns = {CORVANE_MODULE};
        std::string error = other.Boot(options);
        QVERIFY2(error.empty(), error.c_str());
        QVERIFY(other.GetSession().GetRecovery());
        QCOMPARE(other.GetSession().GetRecovery()->Offered().size(), size_t(0));
        std::string report;
        QVERIFY2(other.Finish(&report), report.c_str());
      }
      QCOMPARE(Copies(), 1);
      Kill();

      QStringList offered;
      StartAndAnswer("recoverButton", &offered);
      QCOMPARE(offered.size(), 1);
      QVERIFY2(offered[0].startsWith(c.offer.contains("%1") ? c.offer.arg(Document()) : c.offer),
               qPrintable(offered[0]));
      QCOMPARE(Documents().size(), size_t(1));
      IDocument* recovered = Documents().front();
      QCOMPARE(Lines(DocumentState(GetHost(), recovered)), before.split('\n'));
      QCOMPARE(QString::fromStdString(recovered->GetName().GetUTF8String()), c.name);
      QCOMPARE(window->Tabs()->count(), 1);
      QCOMPARE(Rows().contains("Trap Style 1"), true);
      // Nothing was written to the document's own file.
      QCOMPARE(ReadAll(Document()), original);
      if (c.withFile) {
        QCOMPARE(QString::fromStdString(recovered->GetFile().GetPath()), Document());
        // Saved, it goes to its own file, and its copy goes.
        FileMenu("Save");
        QVERIFY(!recovered->IsModified());
        QVERIFY(ReadAll(Document()).contains("\"Coated\""));
        QCOMPARE(Copies(), 0);
      }
      CloseWindow();
      Stop();
      QCOMPARE(Copies(), 0);
    }
  }

  // Another program changed the file after the crash: Save asks before it replaces that file,
  // and its Cancel leaves the file, the document and its copy as they were.
  void aRecoveredDocumentAsksBeforeReplacingAFileChangedSince() {
    Prepare();
    const QString before = CrashAfterChanges("opened");
    QVERIFY(!before.isEmpty());
    Kill();
    QString theirs = ReadAll(Document()).replace("Heavy", "Theirs");
    {
      QFile file(Document());
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(theirs.toUtf8());
      QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(2),
                               QFileDevice::FileModificationTime));
    }
    StartAndAnswer("recoverButton");
    QCOMPARE(Documents().size(), size_t(1));
    QString asked;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      asked = box->text();
      QTest::mouseClick(box->escapeButton(), Qt::LeftButton);
    });
    FileMenu("Save");
    QCOMPARE(asked, Document() +
                        " was changed by another program since it was opened or last saved. "
                        "Replace it with sample?");
    QCOMPARE(ReadAll(Document()), theirs);
    QVERIFY(Documents().front()->IsModified());
    QCOMPARE(Lines(DocumentState(GetHost(), Documents().front())), before.split('\n'));
    QCOMPARE(Copies(), 1);
  }

  // In a window that runs on: a change makes a copy, unless the user turned copies off or they
  // wait for a pause; saving, closing without saving and the end of the session remove it.
  void copiesComeAndGoWithTheDocument() {
    enum class Then { kSave, kCloseWithoutSaving, kEnd };
    struct Case {
      const char* what;
      const char* variable;  // set for this case
      const char* value;
      int copiesAfterChange;
      Then then;
    } cases[] = {
        {"saved", nullptr, nullptr, 1, Then::kSave},
        {"closed without saving", nullptr, nullptr, 1, Then::kCloseWithoutSaving},
        {"ended", nullptr, nullptr, 1, Then::kEnd},
        {"a long pause asked for", "KESTRUM_RECOVERY_DELAY_MS", "600000", 0, Then::kEnd},
        {"turned off", "KESTRUM_RECOVERY", "off", 0, Then::kEnd},
    };
    for (const Case& c : cases) {
      qInfo() << c.what;
      Prepare();
      if (c.variable) qputenv(c.variable, c.value);
      Start(nullptr, Document().toStdString());
      QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
      QVERIFY(Rows().contains("Trap Style 1"));
      QCOMPARE(Copies(), c.copiesAfterChange);
      if (c.then == Then::kSave) {
        FileMenu("Save");
        QVERIFY(!Documents().front()->IsModified());
        QCOMPARE(Copies(), 0);
      } else if (c.then == Then::kCloseWithoutSaving) {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
          for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::DestructiveRole)
              QTest::mouseClick(button, Qt::LeftButton);
        });
        FileMenu("Close");
        QCOMPARE(Documents().size(), size_t(0));
        QCOMPARE(Copies(), 0);
      }
      CloseWindow();
      Stop();
      QCOMPARE(Copies(), 0);
      if (c.variable && std::string(c.variable) == "KESTRUM_RECOVERY")
        QVERIFY2(!QFileInfo::exists(CopyFolder()), "a folder for copies was made");
    }
  }

  void laterKeepsTheCopyAndDiscardRemovesIt() {
    Prepare();
    QVERIFY(!CrashAfterChanges("opened").isEmpty());
    Kill();
    struct Step {
      const char* button;
      int copiesAfter;
    } steps[] = {{"laterButton", 1}, {"discardButton", 0}};
    for (const Step& step : steps) {
      qInfo() << step.button;
      QStringList offered;
      StartAndAnswer(step.button, &offered);
      QCOMPARE(offered.size(), 1);
      QCOMPARE(Documents().size(), size_t(0));
      CloseWindow();
      Stop();
      QCOMPARE(Copies(), step.copiesAfter);
    }
    // Nothing is offered once it is discarded.
    desktop = std::make_unique<Desktop>();
    DesktopOptions options;
    options.plugIns = {CORVANE_MODULE};
    QCOMPARE(desktop->Boot(options), std::string());
    QCOMPARE(desktop->GetSession().GetRecovery()->Offered().size(), size_t(0));
  }
};

QTEST_MAIN(RecoveryTest)
#include "RecoveryTest.moc"
