// The plug-in's dialogs in the desktop window, filled in with Qt's own key and mouse events as a
// person fills them in; each story checks the stored styles, the pages and the undo history,
// and the ledger when the host stops.
#include <QAccessible>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>

#include "WindowStory.h"

using namespace kestrum::desktop;

class DialogTest : public WindowStory {
  Q_OBJECT

  // A document of one section, its styles named `styles` and its pages styled `pageStyles` in
  // turn, written into the story's folder; its path.
  std::string WriteDocument(const QString& name, const QStringList& styles,
                            const QStringList& pageStyles) {
    folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath(name + ".kdoc");
    QStringList styleEntries, pageEntries;
    for (const QString& style : styles) styleEntries << QString(R"({"name":"%1"})").arg(style);
    for (const QString& style : pageStyles) pageEntries << QString(R"({"style":"%1"})").arg(style);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QString(R"({"format":"kestrum-document","version":1,"name":"%1",)"
                       R"("sections":[{"prefix":"","start":1,"pages":%2}],)"
                       R"("styles":[%3],"pages":[%4]})")
                   .arg(name)
                   .arg(pageStyles.size())
                   .arg(styleEntries.join(','), pageEntries.join(','))
                   .toUtf8());
    return path.toStdString();
  }

 private slots:
  void cleanup() { Stop(); }

  void drawsTheDialogsAtTheirResourcesFrames() {
    Start();
    struct Case {
      const char* opens;  // a panel menu item
      const char* select;
      QSize size;
      const char* field;
      QRect frame;
      const char* label;  // the field's label, drawn at its left
      QRect labelFrame;
    } cases[] = {
        {"New Trap Style...",
         nullptr,
         {675, 430},
         "blackWidth",
         {560, 50, 105, 22},
         "Black width:",
         {345, 50, 210, 22}},
        {"Assign Trap Style...",
         "Heavy",
         {480, 390},
         "style",
         {140, 10, 210, 22},
         "Trap style:",
         {10, 10, 125, 22}},
        {"Delete Trap Styles...",
         "Heavy",
         {420, 150},
         "replacement",
         {160, 60, 250, 22},
         "Replace with:",
         {10, 60, 145, 22}},
    };
    for (const Case& c : cases) {
      if (c.select) ClickRow(c.select);
      if (QString(c.opens).startsWith("Delete")) Answer(1);
      RunMenu(c.opens);
      WaitForDialog();
      QCOMPARE(Dialog()->size(), c.size);
      QVERIFY2(Field(c.field), c.field);
      QCOMPARE(Field(c.field)->geometry(), c.frame);
      auto* label = Field<QLabel>((std::string(c.field) + "-label").c_str());
      QVERIFY(label);
      QCOMPARE(label->text(), QString(c.label));
      QCOMPARE(label->geometry(), c.labelFrame);
      QCOMPARE(label->buddy(), Field(c.field));
      QVERIFY(Field<QPushButton>("ok")->isDefault());
      QVERIFY(!Field<QPushButton>("cancel")->isDefault());
      Key(Qt::Key_Escape);
      QVERIFY(!Dialog());
      QVERIFY(!UI().IsDialogOpen());
    }
    QCOMPARE(UndoNames(), QStringList());
  }

  // Each control of each dialog is read out by a screen reader under the name a person sees
  // beside it: its label, or the static text or radio button before a text field; a static text
  // reads as what it shows. Never empty, never the resource's internal name.
  void namesEveryFieldForAScreenReader() {
    const QString shown = "(its text)";
    struct Case {
      const char* locale;
      const char* opens;  // a panel menu item
      QStringList names;  // object name=name read out, in the dialog's order
    } cases[] = {
        {"en_US",
         "New Trap Style...",
         {"nameLabel=" + shown, "name=Name:", "width=Trap width:", "blackWidth=Black width:",
          "imageWidth=Image trap width:", "step=Step:", "blackColor=Black colour:",
          "blackDensity=Black density:", "slidingTrap=Sliding trap:", "join=Join style:",
          "end=End style:", "placement=Image trap placement:",
          "objectsToImages=Trap objects to images", "imagesToImages=Trap images to images",
          "internalImages=Trap images internally", "oneBitImages=Trap 1-bit images", "ok=OK",
          "cancel=Cancel"}},
        {"en_US",
         "Assign Trap Style...",
         {"style=Trap style:", "assign=Assign", "pages-all=All pages",
          "pages-range=Range:", "range=Range:", "summary=" + shown, "ok=OK", "cancel=Cancel"}},
        {"de_DE",
         "Überfüllungsstil zuweisen...",
         {"style=Überfüllungsstil:", "assign=Zuweisen", "pages-all=Alle Seiten",
          "pages-range=Bereich:", "range=Bereich:", "summary=" + shown, "ok=OK",
          "cancel=Abbrechen"}},
        {"en_US",
         "Delete Trap Styles...",
         {"prompt=" + shown, "replacement=Replace with:", "ok=OK", "cancel=Cancel"}},
    };
    for (const Case& c : cases) {
      qInfo() << c.locale << c.opens;
      Start(c.locale);
      ClickRow(Rows().at(2));  // a style of the user's, used by pages
      if (QString(c.opens).startsWith("Delete")) Answer(1);
      RunMenu(c.opens);
      WaitForDialog();
      QStringList names;
      for (QWidget* control : Dialog()->findChildren<QWidget*>()) {
        auto* text = qobject_cast<QLabel*>(control);
        const bool operated = qobject_cast<QLineEdit*>(control) ||
                              qobject_cast<QComboBox*>(control) ||
                              qobject_cast<QAbstractButton*>(control);
        if (control->objectName().isEmpty() || (!operated && !text) ||
            control->objectName().endsWith("-label"))
          continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        QVERIFY(face);
        // A drop-down tells its value as its name on this platform; its label is its own.
        QString name = qobject_cast<QComboBox*>(control) ? control->accessibleName()
                                                         : face->text(QAccessible::Name);
        if (text && !text->text().isEmpty() && name == text->text()) name = shown;
        names << control->objectName() + "=" + name;
      }
      QCOMPARE(names, c.names);
      Key(Qt::Key_Escape);
      QVERIFY(!Dialog());
      Stop();
    }
  }

  void createsAStyleByTypingTabbingAndClicking() {
    Start();
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton, Qt::AltModifier);
    WaitForDialog();
    QCOMPARE(Dialog()->windowTitle(), QString("New Trap Style"));
    QCOMPARE(FocusName(), QString("name"));
    Type("Coated Stock");
    Key(Qt::Key_Tab);
    QCOMPARE(FocusName(), QString("width"));
    QCOMPARE(Field<QLineEdit>("width")->text(), QString("0.25 pt"));
    Type("0.3");
    Key(Qt::Key_Tab);
    QCOMPARE(FocusName(), QString("blackWidth"));
    Pick("join", "Round");
    Pick("placement", "Spread");
    Click("internalImages");
    QCOMPARE(Field<QCheckBox>("internalImages")->checkState(), Qt::Checked);
    Click("objectsToImages");
    QCOMPARE(Field<QCheckBox>("objectsToImages")->checkState(), Qt::Unchecked);
    Field("slidingTrap")->setFocus();
    Type("55");
    Key(Qt::Key_Return);
    QVERIFY(!Dialog());
    auto style = Style("Coated Stock");
    QVERIFY(style);
    QCOMPARE(style->settings.real1, 0.3);
    QCOMPARE(style->settings.real5, 55.0);
    QCOMPARE(style->settings.choice1, 1);
    QCOMPARE(style->settings.choice3, 2);
    QCOMPARE(style->settings.flag1, 0);
    QCOMPARE(style->settings.flag3, 1);
    QCOMPARE(UndoNames(), QStringList({"New Style"}));
  }

  void escapeAndCancelLeaveEverythingAsItWas() {
    Start();
    std::vector<StyleInfo> before = Styles();
    for (bool escape : {true, false}) {
      ClickRow("Heavy");
      QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                         List()->visualRect(List()->model()->index(2, 0)).center());
      WaitForDialog();
      QCOMPARE(Dialog()->windowTitle(), QString("Modify Trap Style Options"));
      Type("Heavier");
      Click("imagesToImages");
      Pick("end", "Overlap");
      if (escape)
        Key(Qt::Key_Escape);
      else
        QTest::mouseClick(Field("cancel"), Qt::LeftButton);
      QVERIFY(!Dialog());
      QCOMPARE(Styles().size(), before.size());
      for (size_t i = 0; i < before.size(); ++i) QCOMPARE(Styles()[i].settings, before[i].settings);
      QCOMPARE(UndoNames(), QStringList());
    }
  }

  void aRefusedOKKeepsTheDialogWithTheFocusOnTheField() {
    Start();
    struct Case {
      const char* field;
      const char* bad;
      const char* good;
      const char* alert;
    } cases[] = {
        {"name", "Light", "Heavy 2",
         "A trap style of this name exists already. Please enter another name."},
        {"name", "", "Heavy 3", "Please enter a name for the trap style."},
        {"width", "9", "1", nullptr},
    };
    for (const Case& c : cases) {
      ClickRow("Heavy");
      RunMenu("Duplicate Trap Style...");
      WaitForDialog();
      size_t alerts = GetHost().Answers().alerts.size();
      Field(c.field)->setFocus();
      Type(c.bad);
      Key(Qt::Key_Tab);
      QTest::mouseClick(Field("ok"), Qt::LeftButton);
      QVERIFY(Dialog());
      QVERIFY(UI().IsDialogOpen());
      QCOMPARE(FocusName(), QString(c.field));
      QCOMPARE(Field<QLineEdit>(c.field)->selectedText(), Field<QLineEdit>(c.field)->text());
      QCOMPARE(GetHost().Answers().alerts.size(), alerts + 1);
      if (c.alert)
        QCOMPARE(QString::fromStdString(GetHost().Answers().alerts.back().text), QString(c.alert));
      Type(c.good);
      Key(Qt::Key_Return);
      QVERIFY(!Dialog());
    }
    QVERIFY(Style("Heavy 2") && Style("Heavy 3"));
    QCOMPARE(UndoNames(), QStringList({"Duplicate Style", "Duplicate Style", "Duplicate Style"}));
  }

  // Return presses OK from whichever field has the focus; the field the plug-in refuses takes
  // it, as the host's UI model names it: the window keeps no call journal to search.
  void returnOnAnotherFieldPutsTheFocusOnTheRefusedOne() {
    Start();
    QVERIFY(!GetHost().GetJournal().Recording());
    struct Case {
      const char* field;
      const char* bad;
      const char* good;
      const char* from;  // where the focus is when Return is pressed
    } cases[] = {
        {"name", "Light", "Heavy 2", "width"},
        {"width", "9", "1.5", "name"},
    };
    ClickRow("Heavy");
    RunMenu("Duplicate Trap Style...");
    WaitForDialog();
    for (const Case& c : cases) {
      QTest::mouseClick(Field(c.field), Qt::LeftButton);
      Type(c.bad);
      QTest::mouseClick(Field(c.from), Qt::LeftButton);
      QCOMPARE(FocusName(), QString(c.from));
      Key(Qt::Key_Return);
      QVERIFY(Dialog());
      QCOMPARE(FocusName(), QString(c.field));
      QCOMPARE(Field<QLineEdit>(c.field)->selectedText(), QString(c.bad));
      Type(c.good);
    }
    Key(Qt::Key_Return);
    QVERIFY(!Dialog());
    QVERIFY(Style("Heavy 2"));
    QCOMPARE(UndoNames(), QStringList({"Duplicate Style"}));
    QVERIFY(GetHost().GetJournal().Entries().empty());
  }

  // A summary of 30,000 pages in 100 styles, none next to another of its style: shown in a
  // view that lays out only what is in sight, from its first entry down to its last.
  void aHugePageSummaryOpensAndScrollsToItsLastEntry() {
    QStringList styles, pages;
    for (int i = 0; i < 100; ++i) styles << QString("Style %1").arg(i, 2, 10, QChar('0'));
    for (int i = 0; i < 30'000; ++i) pages << styles[i % 100];
    const std::string path = WriteDocument("Huge", styles, pages);
    QVERIFY(!path.empty());
    Start(nullptr, path);
    RunMenu("Assign Trap Style...");
    WaitForDialog();
    QVERIFY(!Field<QLabel>("summary"));
    auto* summary = Field<QPlainTextEdit>("summary");
    QVERIFY(summary);
    QVERIFY(summary->isReadOnly());
    QCOMPARE(summary->geometry(), QRect(10, 120, 460, 220));
    const QString text = summary->toPlainText();
    QVERIFY2(text.startsWith("Style 00:\n  1, 101, 201, "), qPrintable(text.left(80)));
    QVERIFY(text.contains("Style 99:\n  100, 200, "));
    QVERIFY(text.endsWith(", 29900, 30000"));
    QCOMPARE(QAccessible::queryAccessibleInterface(summary)->text(QAccessible::Name),
             QString("Style 00:"));
    // To the end by the scroll bar; the last entry comes into sight.
    QScrollBar* bar = summary->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QTest::keyClick(bar, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    const QTextBlock last = summary->document()->lastBlock();
    QVERIFY(summary->cursorForPosition(QPoint(10, summary->viewport()->height() - 5)).block() ==
            last);
    ClickDialog(QDialogButtonBox::Cancel);
  }

  // A page summary longer than its frame scrolls, down to its last entry.
  void aLongPageSummaryScrollsToItsLastEntry() {
    QStringList styles;
    for (int i = 0; i < 80; ++i) styles << QString("Style %1").arg(i);
    const std::string path = WriteDocument("Many", styles, styles);
    QVERIFY(!path.empty());
    Start(nullptr, path);
    RunMenu("Assign Trap Style...");
    WaitForDialog();
    auto* summary = Field<QLabel>("summary");
    QVERIFY(summary);
    QVERIFY(summary->text().contains("Style 79"));
    // A screen reader reads what the summary says, not the word scripts call it by.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(summary);
    QVERIFY(read);
    QCOMPARE(read->text(QAccessible::Name), summary->text());
    auto* area = Dialog()->findChild<QScrollArea*>("summary-scroll");
    QVERIFY(area);
    QCOMPARE(area->geometry(), QRect(10, 120, 460, 220));
    // Every line is laid out in the label; the frame shows a part and scrolls to the rest.
    QVERIFY(summary->height() >= summary->heightForWidth(summary->width()));
    QVERIFY(summary->height() > area->viewport()->height());
    QScrollBar* bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // Down a page from the top, then to the end.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() * 3 / 4));
    QCOMPARE(bar->value(), bar->pageStep());
    QTest::keyClick(bar, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(bar->maximum(), summary->height() - area->viewport()->height());
    ClickDialog(QDialogButtonBox::Cancel);
  }

  void assignsWithTheDropDownRadiosRangeAndAssignButton() {
    Start();
    QStringList before = PageStyles();
    RunMenu("Assign Trap Style...");
    WaitForDialog();
    QCOMPARE(Dialog()->windowTitle(), QString("Assign Trap Style"));
    Pick("style", "Newsprint");
    Click("pages-range");
    QVERIFY(Field<QRadioButton>("pages-range")->isChecked());
    QVERIFY(!Field<QRadioButton>("pages-all")->isChecked());
    QVERIFY(Field("range")->isEnabled());
    // A screen reader hears radio buttons, the one on checked, and the range by its radio's text.
    struct Heard {
      const char* field;
      QAccessible::Role role;
      QString name;
      bool checked;
    } heard[] = {{"pages-all", QAccessible::RadioButton, "All pages", false},
                 {"pages-range", QAccessible::RadioButton, "Range:", true},
                 {"range", QAccessible::EditableText, "Range:", false}};
    for (const Heard& h : heard) {
      QAccessibleInterface* read = QAccessible::queryAccessibleInterface(Field(h.field));
      QVERIFY2(read, h.field);
      QCOMPARE(read->role(), h.role);
      QCOMPARE(read->text(QAccessible::Name), h.name);
      QCOMPARE(bool(read->state().checked), h.checked);
    }
    QTest::mouseClick(Field("range"), Qt::LeftButton);
    Type("X1-X3");
    QTest::mouseClick(Field("assign"), Qt::LeftButton);
    QVERIFY(Dialog());
    QCOMPARE(PageStyles().mid(8, 3), QStringList({"X1=Newsprint", "X2=Newsprint", "X3=Newsprint"}));
    QVERIFY(Field<QLabel>("summary")->wordWrap());
    QVERIFY(!Field<QLabel>("summary")->text().isEmpty());
    // The other radio button, and the Return key as OK.
    Pick("style", "Light");
    Click("pages-all");
    QVERIFY(!Field<QRadioButton>("pages-range")->isChecked());
    QTest::mouseClick(Field("assign"), Qt::LeftButton);
    for (const QString& page : PageStyles()) QVERIFY2(page.endsWith("=Light"), qPrintable(page));
    // A range naming no page refuses OK; the range field takes the focus.
    Click("pages-range");
    QTest::mouseClick(Field("range"), Qt::LeftButton);
    Type("Q9");
    Key(Qt::Key_Return);
    QVERIFY(Dialog());
    QCOMPARE(FocusName(), QString("range"));
    QCOMPARE(QString::fromStdString(GetHost().Answers().alerts.back().text),
             QString("Value out of range. Please enter pages of this document, such as 1-3, 5."));
    Type("F1");
    Key(Qt::Key_Return);
    QVERIFY(!Dialog());
    // Every press of the dialog is one step.
    QCOMPARE(UndoNames(), QStringList({"Assign Trap Style"}));
    QTRY_VERIFY(window->isActiveWindow());
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PageStyles(), before);
  }

  void replacesADeletedStyleChosenWithTheMouse() {
    Start();
    ClickRow("Heavy");
    Answer(1);
    QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
    WaitForDialog();
    QCOMPARE(Dialog()->windowTitle(), QString("Delete Trap Style"));
    QVERIFY(Field<QLabel>("prompt")->wordWrap());
    Pick("replacement", "Spot Colour");
    Key(Qt::Key_Return);
    QVERIFY(!Dialog());
    QVERIFY(!Style("Heavy"));
    QCOMPARE(PageStyles().at(2), QString("C1=Spot Colour"));
    QCOMPARE(UndoNames(), QStringList({"Delete Trap Styles"}));
  }

  void showsAMixedCheckBoxAsMixed() {
    Start();
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton, Qt::AltModifier);
    WaitForDialog();
    kestrum::host::Boss* flag = UI().FindDialogField("oneBitImages");
    QVERIFY(flag);
    flag->Get<ITriStateControlData>()->SetState(ITriStateControlData::kMixed, kTrue, kFalse);
    desktop->Changed();
    QCOMPARE(Field<QCheckBox>("oneBitImages")->checkState(), Qt::PartiallyChecked);
    Click("oneBitImages");
    QCOMPARE(Field<QCheckBox>("oneBitImages")->checkState(),
             UI().DescribeWidget(flag).state == 2 ? Qt::Checked : Qt::Unchecked);
    Key(Qt::Key_Escape);
    QVERIFY(!Dialog());
  }

  // The session ends with a dialog open whose Cancel cannot be pressed: it still ends, and
  // nothing is left behind.
  void endsWithADialogItCannotCancel() {
    Start();
    RunMenu("New Trap Style...");
    WaitForDialog();
    QPointer<QPushButton> cancel = Field<QPushButton>("cancel");
    QVERIFY(cancel);
    UI().FindDialogField("cancel")->Get<IControlView>()->Disable();
    desktop->Changed();
    QVERIFY(!cancel->isEnabled());
    QVERIFY(!UI().PressCancel());
    window.reset();
    std::string report;
    QVERIFY2(desktop->Finish(&report), report.c_str());
    QVERIFY(!desktop->Running());
  }
};

QTEST_MAIN(DialogTest)
#include "DialogTest.moc"
