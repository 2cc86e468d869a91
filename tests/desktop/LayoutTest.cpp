// Every view of the plug-in and the window's own parts, drawn in every locale, checked as a
// person's eye would: each text fits its widget with the font in use, no two siblings overlap,
// every widget lies inside its parent, and Tab visits every control in reading order.
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

#include "WindowStory.h"
#include "desktop/RecoveryDialog.h"
#include "desktop/Screenshots.h"

using namespace kestrum::desktop;

namespace {

// The item id that the layout test hands to RunMenuItem with the panel's ID; running it has to
// bring up the dialog whose view is 1500.
constexpr WidgetID kAssignMenuAction = 0x10A11;

// The name used in faults and in the tab order comparison. Two unnamed siblings of one class get
// the same text, so a swap of those two in the tab order would not show there.
QString Describe(QWidget* widget) {
  return widget->objectName().isEmpty() ? QString(widget->metaObject()->className())
                                        : widget->objectName();
}

// Reading order: rows from the top, and left to right within a row.
bool ReadsBefore(QWidget* a, QWidget* b) {
  // Both rectangles are relative to the parent, so a and b must be siblings. Any vertical overlap
  // makes them one row: with a at y 10 to 29 and b at y 15 to 40, neither of the first two tests
  // holds and the left edge decides.
  QRect x = a->geometry(), y = b->geometry();
  if (x.bottom() < y.top()) return true;
  if (y.bottom() < x.top()) return false;
  return x.left() < y.left();
}

bool Focusable(QWidget* widget) {
  return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible();
}

}  // namespace

// A test opens a view, lets CheckLayout gather everything that does not fit into faults, and fails
// once at the end with the whole list. The tab order is checked last, because its key presses move
// the focus.
class LayoutTest : public WindowStory {
  Q_OBJECT

 private:
  // Faults are gathered instead of failing on the first, so that one run names every text that is
  // too long in a locale.
  QStringList faults;

  void Fault(QWidget* widget, const QString& what) {
    faults << Describe(widget) + QStringLiteral(": ") + what;
  }

  void CheckText(QWidget* widget, const QString& text, int room) {
    // Measures the text as a single line in the widget's own font. A text that needs exactly the
    // room it has passes.
    QFontMetrics metrics(widget->font());
    int needs = metrics.horizontalAdvance(text);
    if (needs > room)
      Fault(widget, QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needs).arg(room));
  }

  void CheckFits(QWidget* widget) {
    // QFontInfo tells which font is really drawn after matching, where the widget's QFont holds
    // only the one asked for. With a substituted font the widths measured below would say nothing
    // about the intended one.
    QString family = QFontInfo(widget->font()).family();
    if (family != QStringLiteral("DejaVu Sans")) Fault(widget, "drawn in " + family);
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (label->text().isEmpty()) return;
      if (label->wordWrap()) {
        // A wrapped label can run out of height but not of lines, so the height its text takes at
        // the present width is what counts.
        int needs = label->heightForWidth(label->width());
        if (needs > label->height())
          Fault(widget, QStringLiteral("\"%1\" needs %2 px of height, has %3")
                            .arg(label->text())
                            .arg(needs)
                            .arg(label->height()));
      } else {
        // Each line of a text of several lines on its own.
        for (const QString& line : label->text().split('\n'))
          CheckText(widget, line, label->contentsRect().width());
      }
    } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
      // The size hint covers the indicator and its spacing as well as the text, so the text is not
      // measured by itself.
      auto* button = static_cast<QAbstractButton*>(widget);
      if (button->sizeHint().width() > button->width())
        Fault(widget, QStringLiteral("\"%1\" needs %2 px, has %3")
                          .arg(button->text())
                          .arg(button->sizeHint().width())
                          .arg(button->width()));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      // A button with an icon is not measured.
      if (button->icon().isNull())
        CheckText(
            widget, button->text(),
            button->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button));
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
      QStyleOptionComboBox option;
      option.initFrom(box);
      option.editable = box->isEditable();
      // The style gives the part of the box left for text beside the arrow. Every item is held
      // against it, not just the current one, since any of them may be chosen later.
      QRect field =
          style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
      for (int i = 0; i < box->count(); ++i) CheckText(widget, box->itemText(i), field.width());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      // With a width of 200, a frame of 1 and no text margins, the text has 200 - 2 - 4 = 194
      // pixels.
      QMargins margins = edit->textMargins();
      int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
      CheckText(widget, edit->text(),
                edit->width() - 2 * frame - margins.left() - margins.right() - 4);
    } else if (auto* list = qobject_cast<StyleListView*>(widget)) {
      // The fixed styles' names are translated; the others are the user's.
      for (int row = 0; row < list->model()->rowCount() && row < 2; ++row) {
        QRect rect = list->visualRect(list->model()->index(row, 0));
        CheckText(widget, list->model()->index(row, 0).data().toString(), rect.width() - 24);
      }
    }
  }

  // The direct children of `view` that a person sees.
  QList<QWidget*> Controls(QWidget* view) const {
    // Grandchildren are left out, so a container among the controls is checked as one widget and
    // its contents are not. A child that is a window of its own has no place in the parent's
    // layout.
    QList<QWidget*> controls;
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible() && !child->isWindow()) controls << child;
    return controls;
  }

  void CheckLayout(QWidget* view) {
    QList<QWidget*> controls = Controls(view);
    // Without this, a view that is not shown would pass with nothing checked.
    QVERIFY(!controls.isEmpty());
    for (QWidget* control : controls) {
      CheckFits(control);
      if (!view->rect().contains(control->geometry()))
        Fault(control, QStringLiteral("lies outside its parent"));
    }
    // Each pair is compared once. Widgets that merely touch do not intersect: x 0 to 99 and x 100
    // to 199 share no pixel.
    for (int i = 0; i < controls.size(); ++i)
      for (int j = i + 1; j < controls.size(); ++j)
        if (controls[i]->geometry().intersects(controls[j]->geometry()))
          Fault(controls[i], "overlaps " + Describe(controls[j]));
  }

  // Tab from the first control visits the focusable ones in reading order.
  void CheckTabOrder(QWidget* view, QWidget* first) {
    QList<QWidget*> expected;
    for (QWidget* control : Controls(view))
      if (Focusable(control)) expected << control;
    // The sort is stable, so controls that tie keep their order as children.
    std::stable_sort(expected.begin(), expected.end(), ReadsBefore);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(first, expected.front());
    first->setFocus(Qt::TabFocusReason);
    QStringList visited{Describe(first)};
    // Stops when enough controls are visited, when the focus is back at the first, or after 40
    // presses if it never returns. Stops outside the expected controls are passed over. If Tab
    // skips B among A, B and C, the visit ends as A, C and the comparison below fails.
    for (int i = 0; i < 40 && visited.size() < expected.size(); ++i) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      QTest::keyClick(focus, Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      if (now == first) break;
      if (now && expected.contains(now)) visited << Describe(now);
    }
    QStringList wanted;
    for (QWidget* control : expected) wanted << Describe(control);
    QCOMPARE(visited, wanted);
  }

 private slots:
  void cleanup() {
    // The same test object serves every data row, so faults left here would be blamed on the next
    // locale.
    faults.clear();
    Stop();
  }

  void everyViewFitsInEveryLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("view");
    // Three locales by four views give twelve rows, with names such as "de_DE 1400". View 1100 is
    // the panel in the dock; the others are dialogs.
    for (const char* locale : {"en_US", "de_DE", "en_XA"})
      for (int view : {1100, 1400, 1500, 1600})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(locale).arg(view))) << locale << view;
  }

  void everyViewFitsInEveryLocale() {
    QFETCH(QString, locale);
    QFETCH(int, view);
    Start(qPrintable(locale));
    QWidget* drawn = nullptr;
    QWidget* first = nullptr;
    if (view == 1100) {
      drawn = Dock()->Canvas();
      first = List();
      QTest::mouseClick(PanelButton("new"), Qt::LeftButton);  // Delete takes a selection
    } else {
      if (view == 1400) {
        QTest::mouseClick(PanelButton("new"), Qt::LeftButton, Qt::AltModifier);
      } else if (view == 1500) {
        QVERIFY(UI().RunMenuItem(Dock()->PanelID(), kAssignMenuAction));
        desktop->Changed();
      } else {
        ClickRow("Heavy");
        Answer(1);
        QTest::mouseClick(PanelButton("delete"), Qt::LeftButton);
      }
      WaitForDialog();
      // Makes sure the action above opened the dialog that the row names, before that dialog is
      // measured.
      QCOMPARE(UI().Dialog()->view, view);
      drawn = Dialog();
      // The dialog's own initial focus is taken as the start, so CheckTabOrder also proves that it
      // lies on the first control in reading order.
      first = QApplication::focusWidget();
    }
    CheckLayout(drawn);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    CheckTabOrder(drawn, first);
  }

  void theChromeFitsInEveryLocale_data() {
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"en_US", "de_DE", "en_XA"}) QTest::newRow(locale) << locale;
  }

  // The window's own parts: each menu's items, the pages view's column titles, its boxes and
  // the recovery dialog, showing why a copy could not be recovered.
  void theChromeFitsInEveryLocale() {
    QFETCH(QString, locale);
    // The copies have to be there before the start. One belongs to a file on disk, the other to a
    // document that was never saved.
    LeaveRecoveryCopies({{"sample", QFileInfo(SAMPLE_DOCUMENT).canonicalFilePath(), 1798137005},
                         {"Untitled-1", {}, 1798137065}});
    Start(qPrintable(locale));
    // A QVERIFY that fails inside the handler leaves only the handler. The flag, set at its end,
    // tells the test that all of it ran.
    bool recovering = false;
    WhenModal<RecoveryDialog>([&](RecoveryDialog* dialog) {
      QTRY_VERIFY(dialog->isActiveWindow());
      auto* list = dialog->findChild<QListWidget*>("recoveryList");
      // Selects the first copy and tries to recover it, which fails and brings up the problem
      // label, so that the label is part of the layout checked next.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(list->item(0)).center());
      QTest::mouseClick(dialog->findChild<QPushButton*>("recoverButton"), Qt::LeftButton);
      QVERIFY(dialog->findChild<QLabel*>("recoveryProblem")->isVisible());
      CheckLayout(dialog);
      // CheckLayout sees the list as a single widget, so the texts of its items are measured here.
      auto* items = dialog->findChild<QListWidget*>("recoveryList");
      for (int i = 0; i < items->count(); ++i)
        CheckText(items, items->item(i)->text(), items->viewport()->width());
      recovering = true;
      dialog->reject();
    });
    OfferRecovery(*desktop, window.get());
    QVERIFY(recovering);
    for (QAction* title : window->menuBar()->actions()) {
      QMenu* menu = title->menu();
      // Items have their final geometry only once the menu is shown, and popup returns at once,
      // unlike exec.
      menu->popup(window->mapToGlobal(QPoint(10, 10)));
      QTRY_VERIFY(menu->isVisible());
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // Drops what follows a tab and the mnemonic marks, neither of which is drawn as part of
        // the label: "&Save\tCtrl+S" becomes "Save".
        QString text = action->text().section('\t', 0, 0).remove('&');
        QString keys = action->shortcut().toString(QKeySequence::NativeText);
        // The four spaces stand for the gap between label and shortcut, and are counted even for
        // an item without one.
        int needs = QFontMetrics(menu->font()).horizontalAdvance(text + "    " + keys);
        if (needs > menu->actionGeometry(action).width())
          Fault(menu, QStringLiteral("\"%1\" needs %2 px, has %3")
                          .arg(text)
                          .arg(needs)
                          .arg(menu->actionGeometry(action).width()));
      }
      menu->close();
    }
    QTreeView* pages = PagesView();
    QVERIFY(pages);
    for (int i = 0; i < pages->model()->columnCount(); ++i)
      if (pages->header()->sectionSizeHint(i) > pages->header()->sectionSize(i))
        Fault(pages, QStringLiteral("column \"%1\" needs %2 px, has %3")
                         .arg(pages->model()->headerData(i, Qt::Horizontal).toString())
                         .arg(pages->header()->sectionSizeHint(i))
                         .arg(pages->header()->sectionSize(i)));
    // The question on closing a changed document, and the About box.
    QTest::mouseClick(PanelButton("new"), Qt::LeftButton);
    // Menus and items are found by position, and separators count as actions too, so anything
    // inserted ahead of them shifts these indexes.
    QMenu* file = window->menuBar()->actions().at(0)->menu();
    QMenu* help = window->menuBar()->actions().at(3)->menu();
    // File: New, Open, Open Recent, Save, Save As, Close (which asks first), Quit.
    for (QAction* opens : {file->actions().at(5), help->actions().at(0)}) {
      // A fresh flag for each action, so the second box cannot pass on the strength of the first.
      bool checked = false;
      WhenModal<QMessageBox>([&](QMessageBox* box) {
        QTRY_VERIFY(box->isActiveWindow());
        CheckLayout(box);
        checked = true;
        box->reject();
      });
      opens->trigger();
      QTRY_VERIFY(checked);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  }

  void picturesShowThePanelAndEveryDialog() {
    Start("de_DE");
    std::vector<QString> written;
    std::string error = TakeScreenshots(*desktop, *window, folder->filePath("pictures"), &written);
    QVERIFY2(error.empty(), error.c_str());
    struct Expected {
      const char* name;
      QSize size;  // zero: the panel's, as the dock has it
    } expected[] = {
        {"window-de_DE.png", {900, 600}},      {"panel-normal-de_DE.png", {}},
        {"panel-small-de_DE.png", {}},         {"dialog-1400-de_DE.png", {675, 430}},
        {"dialog-1600-de_DE.png", {420, 150}}, {"dialog-1500-de_DE.png", {480, 390}},
    };
    // Must hold before the loop, which uses one index for both lists; the pictures are also
    // expected in exactly this order.
    QCOMPARE(written.size(), std::size(expected));
    for (size_t i = 0; i < written.size(); ++i) {
      QCOMPARE(QFileInfo(written[i]).fileName(), QString(expected[i].name));
      QImage picture(written[i], "PNG");
      QVERIFY(!picture.isNull());
      // A default QSize is empty, which selects the dock's present size.
      QSize size = expected[i].size.isEmpty() ? Dock()->size() : expected[i].size;
      // The picture is in device pixels: 1800 by 1200 at a ratio of 2 is the 900 by 600 expected.
      QCOMPARE(picture.size() / picture.devicePixelRatio(), size);
    }
    // The two row sizes are two different pictures.
    QVERIFY(QImage(written[1]) != QImage(written[2]));
    // Drawing the dialogs must leave none of them open.
    QVERIFY(!UI().IsDialogOpen());
  }
};

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
