// The host's questions, notices, file choices and progress in the desktop window, answered as a
// person answers them: by clicking the box's buttons, pressing Return or Escape, typing a file
// name into the file dialog.
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include "WindowStory.h"
#include "desktop/AlertPresenter.h"

using namespace kestrum::desktop;

// Drives the presenter through the real window and compares what a person sees with what the host
// recorded. A test starts the window, puts an AlertPresenter on it, and then acts by mouse, key or
// menu. Where a box blocks the click that opens it, WhenModal is given the answer beforehand;
// boxes that do not block are waited for with QTRY_VERIFY. The progress tests use ProgressWhile,
// which watches from a timer while the work runs. Undo names, styles and recorded answers then
// show what the answer led to.
class AlertTest : public WindowStory {
  Q_OBJECT

 private:
  // Valid only while the window of the current test lives; each test sets it anew after Start.
  AlertPresenter* alerts = nullptr;  // the window owns it

  void StartWithAlerts() {
    Start();
    alerts = new AlertPresenter(*desktop, window.get());
  }
  // Fixed styles are passed over because they cannot be deleted. An empty result means that no
  // such style is left, which the delete test takes as its cue to create one.
  QString FirstUnusedStyle() const {
    for (const StyleInfo& style : Styles())
      if (!style.fixed && !style.used) return QString::fromStdString(style.name);
    return {};
  }
  // A copy of the sample whose "Heavy" style is called "Glossy".
  QString GlossySample() const {
    QFile sample(SAMPLE_DOCUMENT);
    if (!sample.open(QIODevice::ReadOnly)) return {};
    // The quotation marks are part of the search, so a longer name that merely contains Heavy
    // stays, while each quoted mention of the name changes along with the style itself.
    QByteArray text = sample.readAll().replace("\"Heavy\"", "\"Glossy\"");
    QString path = folder->filePath("glossy.kdoc");
    QFile copy(path);
    // A short write counts as a failure too; the empty path then stops the caller at its isEmpty
    // check.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size()) return {};
    return path;
  }
  // A document of `pages` pages in two sections, every page of style "Heavy", made here.
  static QString LargeDocument(const QString& path, int pages) {
    QString list;
    for (int page = 0; page < pages; ++page)
      list += page ? R"(,{"style":"Heavy"})" : R"({"style":"Heavy"})";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The second section takes the remainder, so the two always add up to the length of the page
    // list: 5 pages give 2 and 3, 100,000 give 50,000 twice.
    file.write(QString(R"({"format":"kestrum-document","version":1,"name":"Large",)"
                       R"("sections":[{"prefix":"A","start":1,"pages":%1},)"
                       R"({"prefix":"B","start":1,"pages":%2}],)"
                       R"("styles":[{"name":"Heavy"},{"name":"Light"}],"pages":[%3]})")
                   .arg(pages / 2)
                   .arg(pages - pages / 2)
                   .arg(list)
                   .toUtf8());
    return path;
  }
  // The texts of the progress dialogs in view while `act` runs, each once, in order: a timer
  // reads them, which runs while the dialog lets the window repaint.
  QStringList ProgressWhile(const std::function<void()>& act) {
    QStringList seen;
    QTimer watch;
    // An interval of 0 fires each time events are processed. `act` runs on this same thread, so
    // the timer gets its turn only when the work itself lets events through.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&seen] {
      // The dialog belongs to the window and is not handed to the test, so it is looked for among
      // all widgets; hidden ones do not count.
      for (QWidget* top : QApplication::allWidgets())
        if (auto* bar = qobject_cast<QProgressDialog*>(top); bar && bar->isVisible()) {
          // A failed check in here leaves only this lambda; the test is marked as failed, but
          // `act` runs on.
          QVERIFY(bar->isModal());
          // The timer fires many times for one dialog. Skipping a known text keeps the list free
          // of repeats and tries Escape and closing just once for each text.
          if (seen.contains(bar->labelText())) continue;
          seen << bar->labelText();
          // Neither Escape nor closing takes it away while the work runs.
          QTest::keyClick(bar, Qt::Key_Escape);
          bar->close();
          QVERIFY(bar->isVisible());
        }
    });
    watch.start();
    act();
    watch.stop();
    return seen;
  }
  QStringList ButtonsLeftToRight(QMessageBox* box) const {
    QList<QAbstractButton*> buttons = box->buttons();
    // The order of buttons() need not be the order on screen, so the global x positions decide.
    // They mean something only once the box is laid out, hence the call from inside WhenModal.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
      return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    QStringList texts;
    for (QAbstractButton* button : buttons) texts << button->text();
    return texts;
  }

 private slots:
  // Qt Test calls this after each test function, also after one that a failed check left early.
  void cleanup() { Stop(); }

  void asksWithThePlugInsButtonsInTheirOrderAndItsDefault() {
    StartWithAlerts();
    enum class Answer { kReturn, kEscape, kClickNo, kClickYes };
    struct Case {
      Answer answer;
      bool deleted;
    } cases[] = {
        {Answer::kEscape, false},
        {Answer::kClickNo, false},
        {Answer::kReturn, true},
        {Answer::kClickYes, true},
    };
    // The order matters: the two refusals leave the style in place for Return to delete. Only the
    // fourth case then finds no unused style and has to click New.
    for (const Case& c : cases) {
      // A new style is one that no page uses.
      if (FirstUnusedStyle().isEmpty()) QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
      QString style = FirstUnusedStyle();
      QVERIFY(!style.isEmpty());
      ClickRow(style);
      bool asked = false;
      // Set up before the click on Delete, because that click does not return until the box is
      // answered.
      WhenModal<QMessageBox>([&](QMessageBox* box) {
        asked = true;
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->text(), QString("Delete the selected trap styles?"));
        QCOMPARE(ButtonsLeftToRight(box), QStringList({"Yes", "No"}));
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), QString("Yes"));
        auto button = [box](const char* text) {
          for (QAbstractButton* b : box->buttons())
            if (b->text() == text) return b;
          // The cast gives both returns of the lambda the same type, which its deduced return type
          // requires.
          return static_cast<QAbstractButton*>(nullptr);
        };
        switch (c.answer) {
          case Answer::kReturn:
            QTest::keyClick(box, Qt::Key_Return);
            break;
          case Answer::kEscape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
          case Answer::kClickNo:
            QTest::mouseClick(button("No"), Qt::LeftButton);
            break;
          case Answer::kClickYes:
            QTest::mouseClick(button("Yes"), Qt::LeftButton);
            break;
        }
      });
      QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
      // The checks above run only if a box appeared; without this line a missing question would go
      // unnoticed.
      QVERIFY(asked);
      QCOMPARE(!Style(style.toStdString()), c.deleted);
      // The host numbers the buttons from 1: Yes is 1, and both No and Escape give 2.
      QCOMPARE(GetHost().Answers().alerts.back().answer, c.deleted ? 1 : 2);
    }
    // Two deletions with one creation between them; the refused questions leave no undo step.
    QCOMPARE(UndoNames(),
             QStringList({"Delete Trap Styles", "New Trap Style", "Delete Trap Styles"}));
  }

  void tellsWarningsAndErrorsInBoxesOfTheirKind() {
    StartWithAlerts();
    struct Case {
      const char* opens;
      const char* field;
      const char* bad;
      const char* good;
      QMessageBox::Icon icon;
      const char* text;
    } cases[] = {
        {"Duplicate Trap Style...", "name", "Light", "Heavy 2", QMessageBox::Warning,
         "A trap style of this name exists already. Please enter another name."},
        {"Assign Trap Style...", "range", "Q9", "C1", QMessageBox::Critical,
         "Value out of range. Please enter pages of this document, such as 1-3, 5."},
    };
    for (const Case& c : cases) {
      ClickRow("Heavy");
      RunMenu(c.opens);
      WaitForDialog();
      if (QString(c.field) == "range") Click("pages-range");
      Field(c.field)->setFocus();
      Type(c.bad);
      QTest::mouseClick(Field("ok"), Qt::LeftButton);
      // The box comes over the dialog, which stays open behind it.
      QMessageBox* box = nullptr;
      // The click on OK has already returned, so the box is polled for as a child of the dialog,
      // and `box` keeps the result of the last try.
      QTRY_VERIFY((box = Dialog()->findChild<QMessageBox*>()) && box->isVisible());
      QCOMPARE(box->icon(), c.icon);
      QCOMPARE(box->text(), QString(c.text));
      QVERIFY(Dialog());
      QTRY_VERIFY(box->isActiveWindow());
      QTest::keyClick(box, Qt::Key_Return);
      QTRY_VERIFY(Dialog()->isActiveWindow());
      QCOMPARE(FocusName(), QString(c.field));
      Type(c.good);
      Key(Qt::Key_Return);
      QVERIFY(!Dialog());
      QVERIFY(!Dialog() && !desktop->UI().IsDialogOpen());
    }
    QVERIFY(Style("Heavy 2"));
    // Neither the refused entries nor the assignment to C1 adds an undo step.
    QCOMPARE(UndoNames(), QStringList({"Duplicate Style"}));
  }

  void choosesAFileWithThePlugInsFilters() {
    StartWithAlerts();
    QString glossy = GlossySample();
    QVERIFY(!glossy.isEmpty());
    // Cancelling comes first, while Glossy is still absent; after a real load the check could not
    // tell the two apart.
    for (bool cancel : {true, false}) {
      bool asked = false;
      WhenModal<QFileDialog>([&](QFileDialog* chooser) {
        asked = true;
        QCOMPARE(chooser->windowTitle(), QString("Load Trap Styles"));
        QCOMPARE(chooser->nameFilters(),
                 QStringList({"Documents and templates (*.kdoc *.kdot)", "All files (*)"}));
        // This is the object name inside Qt's own file dialog; a native dialog of the platform has
        // no such child.
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        if (cancel) {
          QTest::keyClick(name, Qt::Key_Escape);
          return;
        }
        ChooseFile(chooser, glossy);
      });
      RunMenu("Load Trap Styles...");
      QVERIFY(asked);
      QVERIFY(!QApplication::activeModalWidget());
      QCOMPARE(bool(Style("Glossy")), !cancel);
    }
    QCOMPARE(UndoNames(), QStringList({"Load Trap Style"}));
  }

  void showsProgressOnlyForWorkLongerThanAMoment() {
    StartWithAlerts();
    QString glossy = GlossySample();
    struct Case {
      int moment;
      // The same short load is run twice: under kMoment it ends before a dialog is due, while with
      // 0 the dialog appears at once.
      bool shown;
    } cases[] = {{AlertPresenter::kMoment, false}, {0, true}};
    for (const Case& c : cases) {
      alerts->SetMoment(c.moment);
      int before = alerts->ProgressShown();
      // A choice queued with the host answers the file question, so no file dialog has to be
      // worked here.
      GetHost().Answers().fileChoices.push_back(glossy.toStdString());
      RunMenu("Load Trap Styles...");
      QCOMPARE(alerts->ProgressShown() > before, c.shown);
      // QTRY_VERIFY keeps processing events, which gives a dialog that is deleted later the time
      // to go.
      QTRY_VERIFY(!window->findChild<QProgressDialog*>());
    }
    QVERIFY(Style("Glossy"));
  }

  // Long work on a document of 100,000 pages shows the window's progress dialog, which lets the
  // window repaint while it runs and is gone when the work ends.
  void showsProgressForLongWorkOnALargeDocument() {
    QTemporaryDir files;
    const QString large = LargeDocument(files.filePath("large.kdoc"), 100'000);
    const QString other = LargeDocument(files.filePath("other.kdoc"), 100'000);
    QVERIFY(!large.isEmpty() && !other.isEmpty());
    Start(nullptr, large.toStdString());
    alerts = new AlertPresenter(*desktop, window.get());
    // With no waiting time the dialogs do not depend on how fast the machine is.
    alerts->SetMoment(0);
    PagesView()->setFocus();
    // The steps build on each other: assigning Light to every page is what makes its deletion ask
    // for a replacement, and opening comes last because it adds a second document.
    struct Step {
      const char* what;
      std::function<void()> act;
      const char* shown;
    } steps[] = {
        {"save", [&] { QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier); },
         "Saving \u201CLarge\u201D\u2026"},
        {"assign to every page",
         [&] {
           QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, {},
                             PagesView()->visualRect(PageRows()->IndexOfPage(0)).center());
           QTest::keyClick(PagesView(), Qt::Key_A, Qt::ControlModifier);
           ClickRow("Light", Qt::AltModifier);
         },
         "Assigning the trap style to the pages of \u201CLarge\u201D\u2026"},
        {"delete with a replacement",
         [&] {
           ClickRow("Light");
           // Queues Yes for the delete question; the replacement dialog that follows is accepted
           // with its preselected entry.
           Answer(1);
           QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
           WaitForDialog();
           ClickDialog(QDialogButtonBox::Ok);
         },
         "Deleting trap styles of \u201CLarge\u201D\u2026"},
        {"open",
         [&] {
           WhenModal<QFileDialog>([&](QFileDialog* chooser) { ChooseFile(chooser, other); });
           QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
         },
         "Opening \u201Cother.kdoc\u201D\u2026"},
    };
    for (const Step& step : steps) {
      const int before = alerts->ProgressShown();
      QCOMPARE(ProgressWhile(step.act), QStringList({QString::fromUtf8(step.shown)}));
      // ProgressWhile merges equal texts, so only the counter would reveal a second dialog with
      // the same wording.
      QVERIFY2(alerts->ProgressShown() == before + 1, step.what);
      QTRY_VERIFY(!window->findChild<QProgressDialog*>());
      QVERIFY(!QApplication::activeModalWidget());
    }
    QCOMPARE(model::Documents(GetHost()).size(), 2u);
    // What the work did shows: the deleted style's pages took the replacement.
    IDocument* first = model::Documents(GetHost()).front();
    QStringList undo;
    for (const std::string& name : model::UndoNames(GetHost(), first))
      undo << QString::fromStdString(name);
    QCOMPARE(undo, QStringList({"Apply Trap Style", "Delete Trap Styles"}));
    // The "-" stands for a page without any style value, so that it cannot pass for the
    // replacement.
    QCOMPARE(QString::fromStdString(model::Pages(GetHost(), first).back().style.value_or("-")),
             QString("[No Trap Style]"));
  }

  // The progress is worded in the window's locale.
  void wordsProgressInTheWindowsLocale() {
    // In en_XA the sentence is accented, padded and bracketed, but the document's name must come
    // through unchanged.
    struct Case {
      const char* locale;
      const char* shown;
    } cases[] = {
        {"en_US", "Saving \u201CLarge\u201D\u2026"},
        {"de_DE", "\u201ELarge\u201C wird gespeichert\u2026"},
        {"en_XA",
         "[!! \u0160\u00E5\u1E7D\u00EE\u00F1\u011D \u201CLarge\u201D\u2026 \u00B7\u00B7 !!]"},
    };
    for (const Case& c : cases) {
      QTemporaryDir files;
      const QString large = LargeDocument(files.filePath("large.kdoc"), 100'000);
      Start(c.locale, large.toStdString());
      alerts = new AlertPresenter(*desktop, window.get());
      alerts->SetMoment(0);
      QCOMPARE(
          ProgressWhile([&] { QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier); }),
          QStringList({QString::fromUtf8(c.shown)}));
      // Ends this window before `files` removes its folder and the next locale starts. After the
      // last locale cleanup() calls Stop a second time, so Stop has to bear that.
      Stop();
    }
  }
};

// Makes the application object and runs the private slots as tests. The moc include must follow
// the class, since Q_OBJECT is used in a .cpp file.
QTEST_MAIN(AlertTest)
#include "AlertTest.moc"
