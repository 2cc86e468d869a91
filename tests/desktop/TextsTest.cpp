// The window's own words in the user's language: its menus, columns, questions, status texts
// and About box in each locale, Qt's own texts (the file chooser) from Qt's translations, and
// in the pseudo-locale every text a person can read bracketed, save the user's own data.
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeView>

#include "WindowStory.h"
#include "desktop/AlertPresenter.h"
#include "desktop/RecoveryDialog.h"

using namespace kestrum::desktop;

namespace {

constexpr WidgetID kAssignMenuAction = 0x10A11;

// What a box shows: its title, text, informative text and buttons, in that order.
QStringList BoxShown(QMessageBox* box) {
  QStringList shown{box->windowTitle(), box->text()};
  if (!box->informativeText().isEmpty()) shown << box->informativeText();
  QStringList buttons;
  for (QAbstractButton* button : box->buttons()) buttons << button->text();
  buttons.sort();
  return shown + buttons;
}

}  // namespace

class TextsTest : public WindowStory {
  Q_OBJECT

 private:
  QTemporaryDir files;
  QString copy;
  QStringList unbracketed;
  QStringList leftNames;  // the documents left as recovery copies

  void StartOnACopy(const char* locale) {
    copy = files.filePath("sample.kdoc");
    QFile::remove(copy);
    QVERIFY(QFile::copy(SAMPLE_DOCUMENT, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    Start(locale, copy.toStdString());
    new AlertPresenter(*desktop, window.get());  // the window's, as the program makes it
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }

  // Where StartOnACopy puts the document, as the host names a file.
  QString CopyPath() const { return QFileInfo(files.path()).canonicalFilePath() + "/sample.kdoc"; }
  // Copies a session left of the document about to be opened (which it cannot recover while
  // that is open) and of one never saved, kept on 24 December 2026 at 18:30:05 and 18:31:05.
  void LeaveCopies(const QString& untitled) {
    leftNames = {"sample", untitled};
    LeaveRecoveryCopies({{"sample", CopyPath(), 1798137005}, {untitled, {}, 1798137065}});
  }
  // The recovery dialog as shown: title, text, the copies listed and the buttons.
  static QStringList RecoveryShown(RecoveryDialog* dialog) {
    QStringList shown{dialog->windowTitle(), dialog->findChild<QLabel*>("recoveryText")->text()};
    auto* list = dialog->findChild<QListWidget*>("recoveryList");
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    for (const char* button : {"recoverButton", "discardButton", "laterButton"})
      shown << dialog->findChild<QPushButton*>(button)->text();
    return shown;
  }

  // The menu bar as shown: "title: item | item", one line per menu.
  QStringList MenuBarShown() const {
    QStringList shown;
    for (QAction* title : window->menuBar()->actions()) {
      QStringList items;
      for (QAction* item : title->menu()->actions())
        if (!item->isSeparator()) items << item->text();
      shown << title->text() + ": " + items.join(" | ");
    }
    return shown;
  }
  QStringList Columns() const {
    QTreeView* pages = PagesView();
    QStringList columns;
    for (int i = 0; pages && i < pages->model()->columnCount(); ++i)
      columns << pages->model()->headerData(i, Qt::Horizontal).toString();
    return columns;
  }
  // Clicks a menu bar item: its title, then the item in the menu it opens.
  void MenuBarItem(const QString& title, const QString& item) {
    QMenuBar* bar = window->menuBar();
    QAction* found = nullptr;
    for (QAction* action : bar->actions())
      if (action->text() == title) found = action;
    QVERIFY2(found && found->menu(), qPrintable(title));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(found).center());
    QMenu* menu = found->menu();
    QTRY_VERIFY(menu->isVisible());
    for (QAction* action : menu->actions())
      if (action->text() == item) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return;
      }
    menu->close();
    QFAIL(qPrintable("no menu item " + item));
  }
  // Runs act on the next modal box from within its loop; `shown` gets what it showed.
  void WhenBox(QStringList& shown, const QString& click) {
    WhenModal<QMessageBox>([&shown, click](QMessageBox* box) {
      shown = BoxShown(box);
      for (QAbstractButton* button : box->buttons())
        if (button->text() == click) {
          QTest::mouseClick(button, Qt::LeftButton);
          return;
        }
      box->reject();
    });
  }

  // ---- The pseudo-locale's walk --------------------------------------------------------------

  // The user's own words: style and document names, page labels, the files' paths; and the
  // program's name, which no locale translates.
  QStringList UserData() const {
    QStringList data{QStringLiteral("Kestrum"), files.path(), QFileInfo(copy).canonicalFilePath()};
    // The documents recovery copies were left of, and the file dropped that is not there.
    data << leftNames << files.filePath("missing.kdoc");
    for (const StyleInfo& style : Styles()) data << QString::fromStdString(style.name);
    for (IDocument* document : model::Documents(GetHost())) {
      data << QString::fromStdString(document->GetName().GetUTF8String());
      for (const auto& page : model::Pages(GetHost(), document))
        data << QString::fromStdString(page.label);
    }
    // The longest first, so that a name holding another is taken whole.
    std::sort(data.begin(), data.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return data;
  }
  // A text passes when, the user's data taken out, no unaccented letter is left: the
  // pseudo-locale accents every letter it brackets, so a piece filled into a bracketed pattern
  // untranslated shows up as well as a text left out of the tables.
  void Read(const QString& where, const QString& text) {
    QString rest = text;
    for (const QString& data : UserData()) rest.remove(data);
    // The file types' patterns name files, in no language.
    rest.remove(QRegularExpression(QStringLiteral("\\*\\.[A-Za-z0-9]+")));
    if (rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
      unbracketed << where + ": \"" + text + "\"";
  }
  void ReadMenu(const QString& where, QMenu* menu) {
    for (QAction* action : menu->actions())
      // After a tab comes the shortcut, keys by their names.
      if (!action->isSeparator()) Read(where, action->text().section('\t', 0, 0));
  }
  // Every text a person reads in a window: its title, labels, buttons, boxes, drop-downs,
  // column titles, tabs and status bar; not what the user typed or the files listed.
  void ReadWindow(QWidget* shown) {
    const QString where = Describe(shown);
    Read(where + " title", shown->windowTitle());
    for (QWidget* widget : shown->findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      const QString at = where + "/" + Describe(widget);
      if (auto* label = qobject_cast<QLabel*>(widget))
        Read(at, label->text());
      else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        Read(at, button->text());
      else if (auto* group = qobject_cast<QGroupBox*>(widget))
        Read(at, group->title());
      else if (auto* box = qobject_cast<QComboBox*>(widget); box && !box->isEditable())
        for (int i = 0; i < box->count(); ++i) {
          // A folder the file chooser offers is the user's.
          if (!QFileInfo::exists(box->itemText(i))) Read(at, box->itemText(i));
        }
      else if (auto* items = qobject_cast<QListWidget*>(widget))
        for (int i = 0; i < items->count(); ++i) Read(at, items->item(i)->text());
      else if (auto* tree = qobject_cast<QTreeView*>(widget); tree && tree->model())
        for (int i = 0; i < tree->model()->columnCount(); ++i)
          Read(at, tree->model()->headerData(i, Qt::Horizontal).toString());
      else if (auto* tabs = qobject_cast<QTabBar*>(widget))
        for (int i = 0; i < tabs->count(); ++i) Read(at, tabs->tabText(i));
      else if (auto* bar = qobject_cast<QStatusBar*>(widget))
        Read(at, bar->currentMessage());
    }
  }
  static QString Describe(QWidget* widget) {
    return widget->objectName().isEmpty() ? QString(widget->metaObject()->className())
                                          : widget->objectName();
  }
  // Reads the next modal window of type T, then closes it as cancel would.
  template <class T>
  void ReadNextModal(bool& seen) {
    WhenModal<T>([this, &seen](T* modal) {
      QTRY_VERIFY(modal->isActiveWindow());
      ReadWindow(modal);
      seen = true;
      modal->reject();
    });
  }

 private slots:
  // The recovery dialog's dates, read as they were kept, wherever the tests run.
  void initTestCase() {
    qputenv("TZ", "UTC");
    tzset();
  }

  void cleanup() {
    unbracketed.clear();
    Stop();
  }

  void menusAndColumnsFollowTheLocale() {
    StartOnACopy("en_US");
    QCOMPARE(
        MenuBarShown(),
        QStringList({"&File: &New | &Open... | Open &Recent | &Save | Save &As... | &Close | &Quit",
                     "&Edit: Undo | Redo", "&Window: Trap Styles", "&Help: &About Kestrum"}));
    QCOMPARE(Columns(), QStringList({"Page", "Trap Style"}));
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    QCOMPARE(MenuBarShown().at(1), QString("&Edit: Undo New Trap Style | Redo"));

    // Switched while the window is open, it follows at once.
    QVERIFY(GetHost().SetLocale("de_DE").empty());
    desktop->Changed();
    QCOMPARE(
        MenuBarShown(),
        QStringList(
            {"&Datei: &Neu | Ö&ffnen... | &Zuletzt geöffnet | &Speichern | Speichern &unter... | "
             "S&chließen | &Beenden",
             "&Bearbeiten: Rückgängig: Neuer Überfüllungsstil | Wiederholen",
             "&Fenster: Überfüllungsstile", "&Hilfe: Ü&ber Kestrum"}));
    QCOMPARE(Columns(), QStringList({"Seite", "Überfüllungsstil"}));
    // Undone, the step moves to Redo, named in German too.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MenuBarShown().at(1),
             QString("&Bearbeiten: Rückgängig | Wiederholen: Neuer Überfüllungsstil"));
  }

  void asksItsQuestionsInGerman() {
    StartOnACopy("de_DE");
    QStringList shown;

    // Closing a changed document; Abbrechen keeps it open.
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    WhenBox(shown, "Abbrechen");
    MenuBarItem("&Datei", "S&chließen");
    QCOMPARE(shown, QStringList({"Schließen",
                                 "Änderungen an \u201Esample\u201C vor dem Schließen "
                                 "speichern?",
                                 "Ihre Änderungen gehen verloren, wenn Sie sie nicht speichern.",
                                 "Abbrechen", "Nicht speichern", "Speichern"}));
    QCOMPARE(model::Documents(GetHost()).size(), size_t(1));

    // Another program changed the file: asked before it is replaced; refused, the status bar
    // says so.
    {
      QFile file(copy);
      QVERIFY(file.open(QIODevice::Append) && file.write("\n") == 1);
    }
    WhenBox(shown, "Abbrechen");
    MenuBarItem("&Datei", "&Speichern");
    QCOMPARE(shown.mid(2), QStringList({"Abbrechen", "Ersetzen"}));
    const QString path = QFileInfo(copy).canonicalFilePath();
    QCOMPARE(shown.mid(0, 2),
             QStringList({"Speichern", path + " wurde seit dem Öffnen oder letzten Speichern von "
                                              "einem anderen Programm geändert. Durch sample "
                                              "ersetzen?"}));
    QCOMPARE(window->statusBar()->currentMessage(),
             "Nicht gespeichert: " + path +
                 " wurde von einem anderen Programm geändert; \u201ESpeichern unter\u201C behält "
                 "beide");

    // A file that cannot be opened: why, in German.
    const QString missing = files.filePath("fehlt.kdoc");
    WhenBox(shown, "OK");
    DropFiles({missing});
    QCOMPARE(shown, QStringList({"Öffnen", missing + ": Die Datei gibt es nicht", "OK"}));

    // The About box: the program, its version and what it is.
    WhenBox(shown, "OK");
    MenuBarItem("&Hilfe", "Ü&ber Kestrum");
    QCOMPARE(shown, QStringList({"Über Kestrum",
                                 "Kestrum 1.0.0\nEin Seitenlayout-Programm und die Bedienfelder "
                                 "seiner Zusatzmodule.",
                                 "OK"}));

    // The file chooser: titled and filtered as the plug-in asks, in its German; Qt's own texts in
    // Qt's German.
    QStringList chooser;
    WhenModal<QFileDialog>([&chooser](QFileDialog* dialog) {
      chooser << dialog->windowTitle() << dialog->nameFilters();
      for (const char* name : {"fileNameLabel", "fileTypeLabel", "lookInLabel"})
        if (auto* label = dialog->findChild<QLabel*>(name)) chooser << label->text();
      if (auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox"))
        for (QAbstractButton* button : buttons->buttons()) chooser << button->text();
      dialog->reject();
    });
    RunMenu("Überfüllungsstile laden...");
    QCOMPARE(chooser, QStringList({"Überfüllungsstile laden",
                                   "Dokumente und Vorlagen (*.kdoc *.kdot)", "Alle Dateien (*)",
                                   "Datei&name:", "Dateien des Typs:", "Suchen in:", "&Öffnen",
                                   "Abbrechen"}));
  }

  // A copy of a fixed style is named from the name the user reads, in German too; a copy of
  // that copy counts on.
  void copiesAFixedStyleUnderItsTranslatedName() {
    Start("de_DE");
    struct Case {
      const char* source;
      const char* offered;
    } cases[] = {{"[Standard]", "[Standard] Kopie"},
                 {"[Standard] Kopie", "[Standard] Kopie 2"},
                 {"[Standard]", "[Standard] Kopie 3"}};
    for (const Case& c : cases) {
      ClickRow(c.source);
      RunMenu("Überfüllungsstil duplizieren...");
      WaitForDialog();
      QCOMPARE(Field<QLineEdit>("name")->text(), QString(c.offered));
      ClickDialog(QDialogButtonBox::Ok);
      QVERIFY(!Dialog());
      QVERIFY2(Rows().contains(c.offered), qPrintable(Rows().join(", ")));
      QVERIFY(Style(c.offered));
    }
    QVERIFY(!Rows().contains("[Default] copy"));
  }

  // A number field in German: shown with the decimal comma, typed with it, and a text that may
  // be read two ways refused with the form it wants; in English the same value reads "0.5 pt".
  void numberFieldsReadAndWriteTheLocalesNumbers() {
    StartOnACopy("de_DE");
    struct Case {
      const char* typed;
      const char* alert;  // null: taken
      double value;
    } cases[] = {
        {"1.000", "Überfüllungsbreite: Bitte geben Sie eine Zahl wie 0,5 ein.", 0},
        {"0,5,0", "Überfüllungsbreite: Bitte geben Sie eine Zahl von 0 pt bis 8 pt ein.", 0},
        {"0,5 pt", nullptr, 0.5},
    };
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton, Qt::AltModifier);
    WaitForDialog();
    QCOMPARE(Field<QLineEdit>("width")->text(), QString("0,25 pt"));
    for (const Case& c : cases) {
      size_t alerts = GetHost().Answers().alerts.size();
      Field("width")->setFocus();
      Type(c.typed);
      Key(Qt::Key_Return);
      if (c.alert) {
        QVERIFY(Dialog());
        QCOMPARE(GetHost().Answers().alerts.size(), alerts + 1);
        QCOMPARE(QString::fromStdString(GetHost().Answers().alerts.back().text), QString(c.alert));
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          box->accept();
        QTRY_VERIFY(!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
      } else {
        QVERIFY(!Dialog());
      }
    }
    auto style = Style("Überfüllungsstil 1");
    QVERIFY(style);
    QCOMPARE(style->settings.real1, 0.5);
    QVERIFY(GetHost().SetLocale("en_US").empty());
    desktop->Changed();
    ClickRow("Überfüllungsstil 1");
    RunMenu("Trap Style Options...");
    WaitForDialog();
    QCOMPARE(Field<QLineEdit>("width")->text(), QString("0.5 pt"));
    ClickDialog(QDialogButtonBox::Ok);
    QVERIFY(!Dialog());
    // Shown and read back untouched, the value is the same.
    QCOMPARE(Style("Überfüllungsstil 1")->settings.real1, 0.5);
  }

  void theRecoveryDialogSpeaksEachLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("untitled");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("problem");
    QTest::newRow("en_US")
        << "en_US"
        << "Untitled-1"
        << QStringList({"Recover Documents",
                        "Kestrum ended without closing these documents. Recover opens them as "
                        "they were, unsaved (without their undo history); Discard removes the "
                        "copies; Later keeps them for the next start.",
                        "sample (PATH) from 2026-12-24 18:30:05",
                        "Untitled-1 (never saved) from 2026-12-24 18:31:05", "Recover", "Discard",
                        "Later"})
        << "sample (PATH) from 2026-12-24 18:30:05: PATH: cannot be recovered: it is the file "
           "of the open document sample; close that one first";
    QTest::newRow("de_DE")
        << "de_DE"
        << "Unbenannt-1"
        << QStringList(
               {"Dokumente wiederherstellen",
                "Kestrum wurde beendet, ohne diese Dokumente zu schließen. \u201EWiederherstellen"
                "\u201C öffnet sie, wie sie waren, ungespeichert (ohne ihren Rückgängig-Verlauf); "
                "\u201EVerwerfen\u201C entfernt die Kopien; \u201ESpäter\u201C behält sie für "
                "den nächsten Start.",
                "sample (PATH) vom 24.12.2026 18:30:05",
                "Unbenannt-1 (nie gespeichert) vom 24.12.2026 18:31:05", "Wiederherstellen",
                "Verwerfen", "Später"})
        << "sample (PATH) vom 24.12.2026 18:30:05: PATH: kann nicht wiederhergestellt werden: Es "
           "ist die Datei des geöffneten Dokuments sample; schließen Sie dieses zuerst";
  }

  // Both copies chosen and recovered: the untitled one opens, the one of the open file is
  // refused and stays listed, with why, until Later.
  void theRecoveryDialogSpeaksEachLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, untitled);
    QFETCH(QStringList, shown);
    QFETCH(QString, problem);
    LeaveCopies(untitled);
    StartOnACopy(qPrintable(locale));
    shown.replaceInStrings("PATH", CopyPath());
    problem.replace("PATH", CopyPath());
    QStringList seen, left;
    QString told;
    WhenModal<RecoveryDialog>([&](RecoveryDialog* dialog) {
      QTRY_VERIFY(dialog->isActiveWindow());
      seen = RecoveryShown(dialog);
      auto* list = dialog->findChild<QListWidget*>("recoveryList");
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(list->item(0)).center());
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                        list->visualItemRect(list->item(1)).center());
      QTest::mouseClick(dialog->findChild<QPushButton*>("recoverButton"), Qt::LeftButton);
      for (int i = 0; i < list->count(); ++i) left << list->item(i)->text();
      auto* why = dialog->findChild<QLabel*>("recoveryProblem");
      if (why->isVisible()) told = why->text();
      QTest::mouseClick(dialog->findChild<QPushButton*>("laterButton"), Qt::LeftButton);
    });
    OfferRecovery(*desktop, window.get());
    QCOMPARE(seen, shown);
    QCOMPARE(told, problem);
    QCOMPARE(left, shown.mid(2, 1));
    QStringList names;
    for (IDocument* document : model::Documents(GetHost()))
      names << QString::fromStdString(document->GetName().GetUTF8String());
    QCOMPARE(names, QStringList({"sample", untitled}));
  }

  void saysWhyNoRecoveryCopyIsKept_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("told");
    QTest::newRow("en_US")
        << "en_US"
        << "No recovery copy kept: STATE/kestrum: cannot be made: Not a directory";
    QTest::newRow("de_DE") << "de_DE"
                           << "Keine Wiederherstellungskopie angelegt: STATE/kestrum: kann nicht "
                              "angelegt werden: Ist kein Ordner";
  }

  // The state folder is a file: the copy of a change cannot be kept, and the status bar says so.
  void saysWhyNoRecoveryCopyIsKept() {
    QFETCH(QString, locale);
    QFETCH(QString, told);
    const QString state = files.filePath("state");
    {
      QFile file(state);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    SetEnvironment("XDG_STATE_HOME", state.toUtf8());
    SetEnvironment("KESTRUM_RECOVERY", "on");
    SetEnvironment("KESTRUM_RECOVERY_DELAY_MS", "0");
    StartOnACopy(qPrintable(locale));
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    QCOMPARE(window->statusBar()->currentMessage(), told.replace("STATE", state));
  }

  void everyTextIsBracketedInThePseudoLocale() {
    LeaveCopies("Untitled-1");
    StartOnACopy("en_XA");
    // The recovery dialog at start, with a copy it could not recover and why.
    bool recovering = false;
    WhenModal<RecoveryDialog>([&](RecoveryDialog* dialog) {
      QTRY_VERIFY(dialog->isActiveWindow());
      auto* list = dialog->findChild<QListWidget*>("recoveryList");
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(list->item(0)).center());
      QTest::mouseClick(dialog->findChild<QPushButton*>("recoverButton"), Qt::LeftButton);
      QVERIFY(dialog->findChild<QLabel*>("recoveryProblem")->isVisible());
      ReadWindow(dialog);
      recovering = true;
      dialog->reject();
    });
    OfferRecovery(*desktop, window.get());
    QVERIFY(recovering);
    ReadWindow(window.get());
    for (QAction* title : window->menuBar()->actions()) {
      Read("menu bar", title->text());
      ReadMenu(title->text(), title->menu());
    }
    OnPanelMenu([this](QMenu* menu) {
      ReadMenu("panel menu", menu);
      menu->close();
    });

    // Each of the plug-in's dialogs, and a line edit's own context menu in one of them.
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton, Qt::AltModifier);
    WaitForDialog();
    ReadWindow(Dialog());
    auto* name = Field<QLineEdit>("name");
    QVERIFY(name);
    bool contextMenu = false;
    QTimer::singleShot(200, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        ReadMenu("line edit menu", menu);
        contextMenu = true;
        menu->close();
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            name->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(name, &event);
    QTRY_VERIFY(contextMenu);
    // A refused OK: the warning box.
    Type("");
    bool warned = false;
    ReadNextModal<QMessageBox>(warned);
    QTest::mouseClick(Field("ok"), Qt::LeftButton);
    QTRY_VERIFY(warned);
    ClickDialog(QDialogButtonBox::Cancel);

    ClickRow("Heavy");
    QVERIFY(UI().RunMenuItem(Dock()->PanelID(), kAssignMenuAction));
    desktop->Changed();
    WaitForDialog();
    ReadWindow(Dialog());
    ClickDialog(QDialogButtonBox::Cancel);

    // Deleting a used style: the plug-in's question, then its dialog.
    bool asked = false;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      ReadWindow(box);
      asked = true;
      QTest::mouseClick(box->buttons().at(0), Qt::LeftButton);
    });
    ClickRow("Heavy");
    QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
    QTRY_VERIFY(asked);
    if (Dialog()) {
      WaitForDialog();
      ReadWindow(Dialog());
      ClickDialog(QDialogButtonBox::Cancel);
    }

    // The window's questions, the About box and the file chooser.
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    bool closing = false, about = false, chooser = false;
    ReadNextModal<QMessageBox>(closing);
    // File: New, Open, Open Recent, Save, Save As, Close, Quit.
    window->menuBar()->actions().at(0)->menu()->actions().at(5)->trigger();
    QTRY_VERIFY(closing);
    ReadNextModal<QMessageBox>(about);
    window->menuBar()->actions().at(3)->menu()->actions().at(0)->trigger();
    QTRY_VERIFY(about);
    // Saving over a file another program changed: asked, refused, told in the status bar.
    {
      QFile file(copy);
      QVERIFY(file.open(QIODevice::Append) && file.write("\n") == 1);
    }
    bool replacing = false;
    ReadNextModal<QMessageBox>(replacing);
    window->menuBar()->actions().at(0)->menu()->actions().at(3)->trigger();
    QTRY_VERIFY(replacing);
    QVERIFY(!window->statusBar()->currentMessage().isEmpty());
    // A dropped file that cannot be opened: the box saying why.
    bool refused = false;
    ReadNextModal<QMessageBox>(refused);
    DropFiles({files.filePath("missing.kdoc")});
    QTRY_VERIFY(refused);
    ReadNextModal<QFileDialog>(chooser);
    OnPanelMenu([](QMenu* menu) {
      for (QAction* action : menu->actions())
        if (action->text().contains("Ļöåð")) {
          menu->close();
          action->trigger();
          return;
        }
      menu->close();
    });
    QTRY_VERIFY(chooser);
    ReadWindow(window.get());
    QVERIFY2(unbracketed.isEmpty(), qPrintable(unbracketed.join('\n')));
  }
};

QTEST_MAIN(TextsTest)
#include "TextsTest.moc"
