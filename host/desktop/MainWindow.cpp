/*
 * Keeps the program's window in step with the host: a tab of pages for each open document, docked
 * panels, menus, recent files and the host's front dialog. The handlers for documents, undo, tabs
 * and page selections act on the host model and then call desktop.Changed(); the Desktop's changed
 * signal runs Sync, which draws the widgets anew from the host. The syncing flag is set while tabs
 * and docks are redrawn, so that signals caused by the redraw are not taken for a person's choice.
 * Closing and quitting go through MayClose and SaveDocument, where a false result stops them.
 */
#include "desktop/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "desktop/DesktopStrings.h"
#include "desktop/DialogView.h"
#include "desktop/PagesModel.h"
#include "desktop/PanelDock.h"
#include "desktop/QtConvert.h"
#include "desktop/StyleListView.h"
#include "desktop/UnsavedChanges.h"
#include "model/ModelApi.h"

namespace kestrum::desktop {

namespace model = host::model;

namespace {

// Shift+click and Shift+PageDown select the pages between as one range per section: the tree's
// own way made a range for each row passed, so each press cost more than the last.
class PagesTree final : public QTreeView {
 public:
  using QTreeView::QTreeView;

 protected:
  // Shift with a movement key takes the pages from where the selection started to the new
  // current page. The tree found that start's row on screen by a walk over the rows between, at
  // every press.
  void keyPressEvent(QKeyEvent* event) override {
    auto* rows = qobject_cast<PagesModel*>(model());
    const std::optional<CursorAction> action = Movement(event);
    // Without Shift, or with a key Movement does not know, the base class does the work. The
    // anchor then follows the current row only if Shift was up, so a run of Shift presses keeps
    // its start.
    if (!rows || !selectionModel() || !action || !(event->modifiers() & Qt::ShiftModifier) ||
        selectionMode() != ExtendedSelection) {
      QTreeView::keyPressEvent(event);
      if (!(event->modifiers() & Qt::ShiftModifier)) anchor = currentIndex();
      return;
    }
    // Read before the cursor moves: with no anchor yet, the row that is current now is where the
    // range starts.
    const QModelIndex from = anchor.isValid() ? QModelIndex(anchor) : currentIndex();
    const QPersistentModelIndex to = moveCursor(*action, event->modifiers());
    const int32 first = rows->PositionOf(from), last = rows->PositionOf(to);
    // A negative position means that an end is not a page, such as a section's row, so there is no
    // page range to build and the tree takes the key.
    if (first < 0 || last < 0) return QTreeView::keyPressEvent(event);
    const QItemSelectionModel::SelectionFlags command = selectionCommand(to, event);
    // Only the current row moves here; NoUpdate leaves the selection alone, so that the select
    // call below makes the whole change in one step.
    selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
    if (!anchor.isValid()) anchor = from;
    // The range is built from the anchor at each press, not added to the last one, so it can
    // shrink and turn round. With the anchor at 10, a move to 12 gives 10 to 12, and a later move
    // to 8 gives 8 to 10; min and max put the ends in order.
    selectionModel()->select(rows->SelectionOf({{std::min(first, last), std::max(first, last)}}),
                             command | QItemSelectionModel::Rows);
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The base class goes first because it sets the current index, which the anchor then copies. A
    // Shift+click leaves the anchor alone, so a later Shift+key still extends from the same start.
    QTreeView::mousePressEvent(event);
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor = currentIndex();
  }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
    auto* rows = qobject_cast<PagesModel*>(model());
    if (!rows || !selectionModel() || rect.isNull()) return QTreeView::setSelection(rect, command);
    // A drag upwards or to the left gives a rectangle with its corners swapped; normalized, its
    // top left is the upper row.
    const QRect area = rect.normalized();
    const int32 first = rows->PositionOf(indexAt(area.topLeft()));
    const int32 last = rows->PositionOf(indexAt(area.bottomRight()));
    // From or to a section's row, or past the rows: as the tree does it.
    if (first < 0 || last < 0) return QTreeView::setSelection(rect, command);
    selectionModel()->select(rows->SelectionOf({{std::min(first, last), std::max(first, last)}}),
                             command | QItemSelectionModel::Rows);
  }

 private:
  // Gives the cursor movement for a key, or nullopt for keys that do not move by rows here. Left
  // and Right are among those, so the tree keeps its own handling of them even with Shift held.
  static std::optional<CursorAction> Movement(const QKeyEvent* event) {
    switch (event->key()) {
      case Qt::Key_Up:
        return MoveUp;
      case Qt::Key_Down:
        return MoveDown;
      case Qt::Key_PageUp:
        return MovePageUp;
      case Qt::Key_PageDown:
        return MovePageDown;
      case Qt::Key_Home:
        return MoveHome;
      case Qt::Key_End:
        return MoveEnd;
      default:
        return std::nullopt;
    }
  }

  // Persistent, so that it follows its row when rows are inserted or removed and turns invalid
  // when the row goes or the model is reset; keyPressEvent then starts from the current row.
  QPersistentModelIndex anchor;  // where the selection the keys extend started
};

QString NameOf(IDocument* document) { return Q(document->GetName().GetUTF8String()); }

// A step's name is the plug-in's key, shown in the locale of the moment.
QString StepName(const std::string& name) { return Q(QdString(name).GetDisplayString()); }

const QString kRecentKey = QStringLiteral("recent/files");

// The document files among what a drag brings.
QStringList DroppedDocuments(const QMimeData* data) {
  QStringList paths;
  if (!data) return paths;
  // Web links and files of other kinds are passed over one by one, so a mixed drag still brings
  // its documents. The ending is compared without case: "A.KDOC" counts.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() &&
        url.toLocalFile().endsWith(QStringLiteral(".kdoc"), Qt::CaseInsensitive))
      paths << url.toLocalFile();
  return paths;
}

}  // namespace

MainWindow::MainWindow(Desktop& owner, const QString& settingsPath)
    : desktop(owner), settingsFile(settingsPath) {
  setObjectName(QStringLiteral("kestrum-desktop"));
  setWindowTitle(QStringLiteral("Kestrum"));
  tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("documents"));
  tabs->setAccessibleName(Text("kDesktopDocumentsName"));
  tabs->setDocumentMode(true);
  setCentralWidget(tabs);
  connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::TabChosen);
  connect(&desktop, &Desktop::changed, this, &MainWindow::Sync);
  // Refusals are told in the status bar until the next thing the person does; warnings and
  // errors have their boxes (AlertPresenter), so they are not told twice.
  connect(&desktop, &Desktop::refused, this,
          [this](const QString& why) { statusBar()->showMessage(why); });
  // Installed on the application, not the window, so that eventFilter also sees presses in dialogs
  // and menus.
  qApp->installEventFilter(this);
  setAcceptDrops(true);

  auto settings = Settings();
  for (const host::PanelInfo& info : desktop.UI().Panels()) {
    // The panel's number in base 16 names its settings: 4660 is kept under "panels/1234", and its
    // hidden flag under "panels/1234/hidden". SaveSettings has to build the same keys.
    QString key = QStringLiteral("panels/%1").arg(info.widget, 0, 16);
    std::string saved = settings->value(key).toString().toStdString();
    if (!saved.empty()) {
      // With exceptions turned off, text that is not JSON comes back as a discarded value. The
      // panel then starts without a restored state instead of stopping the program's start.
      nlohmann::json state = nlohmann::json::parse(saved, nullptr, false);
      if (!state.is_discarded()) desktop.UI().RestorePanelState(info.widget, state);
    }
    bool hidden = settings->value(key + QStringLiteral("/hidden"), false).toBool();
    if (!hidden && !info.shown) desktop.UI().ShowPanel(info.widget);
    auto* dock = new PanelDock(desktop, info, this);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setVisible(!hidden);
    docks.push_back(dock);
  }
  // The Window menu takes its entries from docks, so it has to be built after the loop. The
  // toggles are connected there too, which lets a dock that restoreState shows or hides tell the
  // host.
  BuildMenus();
  resize(900, 600);
  restoreGeometry(settings->value(QStringLiteral("window/geometry")).toByteArray());
  // restoreState places only docks that are already in the window, so it comes after every
  // addDockWidget.
  restoreState(settings->value(QStringLiteral("window/state")).toByteArray());
  desktop.Changed();
}

// Docks hidden while the window goes would have it hide the host's panels and redraw itself
// half destroyed.
MainWindow::~MainWindow() {
  // The docks are children of the window and are deleted by the QWidget destructor, after this
  // class's members have gone. Qt drops the window's own connections only later still, in the
  // QObject destructor, so both kinds are cut here by hand.
  disconnect(&desktop, nullptr, this, nullptr);
  for (PanelDock* dock : docks) disconnect(dock->toggleViewAction(), nullptr, this, nullptr);
}

DialogView* MainWindow::OpenDialog() const { return dialog; }

// Makes a new object at each call: the platform's usual store when no path was given, otherwise an
// INI file at that path. QSettings writes pending values when it is destroyed, so a caller need
// not sync it.
std::unique_ptr<QSettings> MainWindow::Settings() const {
  if (settingsFile.isEmpty())
    return std::make_unique<QSettings>(QStringLiteral("Kestrum"),
                                       QStringLiteral("kestrum-desktop"));
  return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

void MainWindow::SaveSettings() {
  // The panels' states come from the host, so nothing is written once it has stopped; the settings
  // of the last save stay.
  if (!desktop.Running()) return;
  auto settings = Settings();
  settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings->setValue(QStringLiteral("window/state"), saveState());
  for (PanelDock* dock : docks) {
    QString key = QStringLiteral("panels/%1").arg(dock->PanelID(), 0, 16);
    settings->setValue(key, Q(desktop.UI().SavePanelState(dock->PanelID()).dump()));
    // isHidden tells whether the dock itself was hidden. isVisible would also be false when only
    // the window is off the screen, and would store open panels as hidden.
    settings->setValue(key + QStringLiteral("/hidden"), dock->isHidden());
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window gets further show events, for example when it is restored from the taskbar. Only the
  // first one moves the focus, so later ones leave it where the person had it.
  if (shownOnce) return;
  shownOnce = true;
  FocusList();
}

// Gives the keys to the first dock, in the order of the host's panels, that has a list and is not
// hidden. With none, the focus stays where it is.
void MainWindow::FocusList() {
  for (PanelDock* dock : docks)
    if (dock->List() && !dock->isHidden()) {
      dock->List()->setFocus(Qt::OtherFocusReason);
      return;
    }
}

// A press or a key anywhere in the program is the next action: the last refusal has been read.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The application filter sees each event for the native window object as well as for the widget;
  // only widgets count here.
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
      watched->isWidgetType() && !statusBar()->currentMessage().isEmpty()) {
    bool modifierOnly = false;
    if (event->type() == QEvent::KeyPress) {
      int key = static_cast<QKeyEvent*>(event)->key();
      // A modifier pressed alone is only the start of a shortcut, so the message stays until the
      // real key comes.
      modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                     key == Qt::Key_Meta;
    }
    if (!modifierOnly) statusBar()->clearMessage();
  }
  // The event is passed on whether or not the message was cleared, so the press still does its
  // work.
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends a drop only to a widget that accepted the drag, so a drag without documents shows at
  // once that it cannot be dropped.
  if (!DroppedDocuments(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths = DroppedDocuments(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  for (const QString& path : paths) OpenPath(path);
}

QStringList MainWindow::RecentFiles() const { return Settings()->value(kRecentKey).toStringList(); }

void MainWindow::RememberRecent(const QString& path) {
  // The absolute path makes one file count once, however it was named. With a, b, c in the list,
  // opening b removes it and puts it in front: b, a, c. The oldest entries fall off past
  // kRecentFiles.
  QString file = QFileInfo(path).absoluteFilePath();
  QStringList files = RecentFiles();
  files.removeAll(file);
  files.prepend(file);
  while (files.size() > kRecentFiles) files.removeLast();
  Settings()->setValue(kRecentKey, files);
}

void MainWindow::FillRecentMenu() {
  // Runs each time the menu is about to open, so the list is read fresh from the settings. clear()
  // deletes the actions of the last time, and their connections go with them.
  recent->clear();
  QStringList files = RecentFiles();
  for (const QString& file : files) {
    QAction* action = recent->addAction(QFileInfo(file).fileName());
    action->setToolTip(file);
    action->setStatusTip(file);
    // The path is captured by value, because the list it comes from is gone by the time the action
    // is chosen.
    connect(action, &QAction::triggered, this, [this, file] { OpenPath(file); });
  }
  if (files.isEmpty()) recent->addAction(Text("kDesktopNoRecent"))->setEnabled(false);
}

// The user's close (the window's close button) asks about unsaved changes; a close the program
// asks for itself has decided already.
void MainWindow::closeEvent(QCloseEvent* event) {
  // spontaneous() is true for a close from the window system and false for close() called in the
  // program. The Quit action asks through MayQuit and then calls close(), so the person is not
  // asked twice.
  if (event->spontaneous() && !MayQuit()) {
    event->ignore();
    return;
  }
  SaveSettings();
  event->accept();
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(Text("kDesktopFileMenu"));
  Keyed(file->menuAction(), "kDesktopFileMenu");
  Keyed(file->addAction(QString(), QKeySequence::New, this, &MainWindow::NewDocument),
        "kDesktopNew");
  Keyed(file->addAction(QString(), QKeySequence::Open, this, &MainWindow::OpenDocument),
        "kDesktopOpen");
  recent = file->addMenu(Text("kDesktopOpenRecent"));
  Keyed(recent->menuAction(), "kDesktopOpenRecent");
  recent->setObjectName(QStringLiteral("open-recent"));
  connect(recent, &QMenu::aboutToShow, this, &MainWindow::FillRecentMenu);
  // The front document is looked up when the action is triggered, not when the menu is built. It
  // may be null, which SaveDocument answers with false.
  Keyed(file->addAction(QString(), QKeySequence::Save, this,
                        [this] { SaveDocument(model::FrontDocument(desktop.GetHost()), false); }),
        "kDesktopSave");
  Keyed(file->addAction(QString(), QKeySequence::SaveAs, this,
                        [this] { SaveDocument(model::FrontDocument(desktop.GetHost()), true); }),
        "kDesktopSaveAs");
  Keyed(file->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                        &MainWindow::CloseDocument),
        "kDesktopClose");
  file->addSeparator();
  // Ctrl+Q where the platform names no key for quitting.
  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (quitKeys.isEmpty()) quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
  QAction* quit = Keyed(file->addAction(QString(), this,
                                        [this] {
                                          if (MayQuit()) close();
                                        }),
                        "kDesktopQuit");
  quit->setShortcuts(quitKeys);

  QMenu* edit = menuBar()->addMenu(Text("kDesktopEditMenu"));
  Keyed(edit->menuAction(), "kDesktopEditMenu");
  undo = edit->addAction(Text("kDesktopUndo"));
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo = edit->addAction(Text("kDesktopRedo"));
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  for (QAction* action : {undo, redo}) {
    // The shortcuts work wherever the focus is in the window, the docks included.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, action] {
      // While a host dialog is open, undo and redo do nothing, so the document does not change
      // beneath it.
      if (!desktop.Running() || desktop.UI().IsDialogOpen()) return;
      IDocument* front = model::FrontDocument(desktop.GetHost());
      ErrorCode done = action == undo ? model::Undo(desktop.GetHost(), front)
                                      : model::Redo(desktop.GetHost(), front);
      // A step that could not be taken is told as a refusal in the status bar. Changed() follows
      // in both cases, so the menu texts and enabled states are taken anew from the host.
      if (done != kSuccess)
        desktop.Refused(
            Text(action == undo ? "kDesktopNothingToUndo" : "kDesktopNothingToRedo").toStdString());
      desktop.Changed();
    });
  }

  QMenu* window = menuBar()->addMenu(Text("kDesktopWindowMenu"));
  Keyed(window->menuAction(), "kDesktopWindowMenu");
  for (PanelDock* dock : docks) {
    QAction* toggle = dock->toggleViewAction();
    window->addAction(toggle);
    WidgetID panel = dock->PanelID();
    connect(toggle, &QAction::toggled, this, [this, panel](bool shown) {
      if (!desktop.Running()) return;
      auto info = desktop.UI().Panel(panel);
      // A toggle that only follows what the host already has ends here. Without this check,
      // showing a dock to match the host would send the same request back to it.
      if (!info || info->shown == shown) return;
      desktop.Done(shown ? desktop.UI().ShowPanel(panel) : desktop.UI().HidePanel(panel));
    });
  }

  QMenu* help = menuBar()->addMenu(Text("kDesktopHelpMenu"));
  Keyed(help->menuAction(), "kDesktopHelpMenu");
  Keyed(help->addAction(QString(), this, &MainWindow::ShowAbout), "kDesktopAbout");
}

void MainWindow::ShowAbout() {
  QMessageBox box(
      QMessageBox::Information, Text("kDesktopAboutTitle"),
      Text("kDesktopAboutText", {QStringLiteral("Kestrum"), QStringLiteral(KESTRUM_VERSION)}),
      QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("about"));
  box.exec();
}

// Null when the document has no tab yet; SyncTabs uses that to find the new documents.
QTreeView* MainWindow::PagesView(IDocument* document) const {
  for (const DocumentTab& tab : documentTabs)
    if (tab.document == document) return tab.pages;
  return nullptr;
}

void MainWindow::Sync() {
  // A change signalled while a redraw is under way is not handled by a second, nested one.
  if (!desktop.Running() || syncing) return;
  syncing = true;
  SyncTabs();
  for (PanelDock* dock : docks) dock->Sync();
  IDocument* front = model::FrontDocument(desktop.GetHost());
  auto undoName = model::UndoName(desktop.GetHost(), front);
  auto redoName = model::RedoName(desktop.GetHost(), front);
  // The pages views' column titles follow with their models.
  FollowLocale(desktop.GetHost(), this);
  undo->setText(undoName ? Text("kDesktopUndoStep", {StepName(*undoName)}) : Text("kDesktopUndo"));
  undo->setEnabled(undoName.has_value());
  redo->setText(redoName ? Text("kDesktopRedoStep", {StepName(*redoName)}) : Text("kDesktopRedo"));
  redo->setEnabled(redoName.has_value());
  syncing = false;
  // Done with the flag cleared: opening or closing a dialog can bring a change of its own, and
  // Sync would drop it while syncing was still true.
  SyncDialog();
}

void MainWindow::SyncTabs() {
  Host& host = desktop.GetHost();
  std::vector<IDocument*> open = model::Documents(host);
  // Tabs of closed documents go; new documents get theirs, in the order opened.
  for (size_t i = documentTabs.size(); i-- > 0;) {
    if (std::find(open.begin(), open.end(), documentTabs[i].document) != open.end()) continue;
    int index = tabs->indexOf(documentTabs[i].pages);
    tabs->removeTab(index);
    // removeTab only takes the page out of the tab widget and does not delete it. Deleting the
    // view also deletes its PagesModel, which is its child.
    delete documentTabs[i].pages;
    documentTabs.erase(documentTabs.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (IDocument* document : open) {
    if (PagesView(document)) continue;
    auto* pages = new PagesTree(tabs);
    auto* rows = new PagesModel(desktop, document, pages);
    pages->setObjectName(QStringLiteral("pages"));
    // Rows of one height: the view places a million of them without asking each its size.
    pages->setUniformRowHeights(true);
    pages->setModel(rows);
    pages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pages->setSelectionBehavior(QAbstractItemView::SelectRows);
    pages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages->setAccessibleName(Text("kDesktopPagesName", {NameOf(document)}));
    pages->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Tells the model which pages are on the screen. A view in a tab behind the front one gives 0
    // to -1, an empty range. indexAt finds no row where the viewport reaches past the last one, so
    // the document's own ends are passed along: 0 and 11 with 12 pages.
    rows->SetShownPages([pages, rows]() -> host::PageRange {
      if (!pages->isVisible()) return {0, -1};
      const QRect area = pages->viewport()->rect();
      return {rows->PageNear(pages->indexAt(area.topLeft()), 0),
              rows->PageNear(pages->indexAt(area.bottomLeft()), rows->PageCount() - 1)};
    });
    documentTabs.push_back({document, pages, rows});
    // The lambda keeps a copy of the entry, since a reference into documentTabs would dangle once
    // the vector grows or erases. The connection has to come after setModel, which gives the view
    // its selection model.
    DocumentTab tab = documentTabs.back();
    // One signal per action of the person, however many pages it took.
    connect(pages->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, tab] { PagesChosen(tab); });
    tabs->addTab(pages, NameOf(document));
  }
  for (DocumentTab& tab : documentTabs) {
    QString name = NameOf(tab.document);
    if (tab.document->IsModified()) name += QStringLiteral(" *");
    tabs->setTabText(tabs->indexOf(tab.pages), name);
    SyncPages(tab);
  }
  if (QTreeView* front = PagesView(model::FrontDocument(host))) {
    // Without the block, bringing the host's front document forward would send currentChanged as
    // if a person had picked the tab.
    QSignalBlocker blocker(tabs);
    tabs->setCurrentWidget(front);
  }
  // The platform marks a modified document where "[*]" stands (an asterisk here, a dot in the
  // close button elsewhere).
  QString title = QStringLiteral("Kestrum");
  IDocument* shown = model::FrontDocument(host);
  if (shown) title = NameOf(shown) + QStringLiteral("[*] - Kestrum");
  setWindowTitle(title);
  // Set after the title, because Qt looks for the "[*]" mark in it. With no document open the
  // title has no mark and the flag is false.
  setWindowModified(shown && shown->IsModified());
}

void MainWindow::SyncPages(DocumentTab& tab) {
  const PagesModel::Synced synced = tab.model->Sync();
  // Each section opened by itself: expandAll would keep a persistent index for every page.
  if (synced.reset)
    for (int s = 0; s < tab.model->SectionCount(); ++s)
      tab.pages->expand(tab.model->SectionIndex(s));
  // An unchanged selection is left alone, which spares building and setting the ranges at every
  // change in the host.
  if (!synced.selection) return;
  // The host's selection, set at once as ranges: one signal, which the view alone hears.
  std::vector<host::PageRange> ranges = model::SelectedPageRanges(desktop.GetHost(), tab.document);
  // ClearAndSelect replaces the view's selection in one step. PagesChosen is connected to the
  // resulting signal too, but returns because syncing is set.
  tab.pages->selectionModel()->select(tab.model->SelectionOf(ranges),
                                      QItemSelectionModel::ClearAndSelect);
}

void MainWindow::TabChosen(int index) {
  if (syncing || !desktop.Running()) return;
  // The tab is found by its widget, not by its place in documentTabs. When the last tab goes, Qt
  // gives index -1, which matches a tab no longer in the widget at most, and syncing has already
  // ended the call.
  for (const DocumentTab& tab : documentTabs)
    if (tabs->indexOf(tab.pages) == index) {
      model::MakeFront(desktop.GetHost(), tab.document);
      desktop.Changed();
      return;
    }
}

void MainWindow::PagesChosen(const DocumentTab& tab) {
  if (syncing || !desktop.Running()) return;
  model::SelectPageRanges(desktop.GetHost(), tab.document,
                          tab.model->RangesOf(tab.pages->selectionModel()->selection()));
  // Comes before Changed(), so the model knows that the host has this selection when SyncPages
  // next asks whether it must be set in the view.
  tab.model->SelectionHanded();
  desktop.Changed();
}

void MainWindow::SyncDialog() {
  IDialog* front = desktop.UI().FrontDialog();
  // The test for front matters: a view whose host dialog has closed gives null, and null equal to
  // null must not count as the same dialog still being open.
  if (dialog && dialog->HostDialog() == front && front) {
    dialog->Sync();
    return;
  }
  if (dialog) {
    DialogView* old = dialog;
    // Cleared before done(), so that a Sync started by the closing does not find the old view and
    // close it again.
    dialog = nullptr;
    old->done(QDialog::Rejected);
    old->deleteLater();
  }
  if (!front) {
    // The list takes the keys again once a dialog has gone, wherever they were before it.
    if (dialogShown) FocusList();
    dialogShown = false;
    return;
  }
  // Remembers, after the view itself has gone, that the focus is owed to the list. One dialog
  // following another keeps it set, so the focus goes back only after the last.
  dialogShown = true;
  dialog = new DialogView(desktop, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() is modal to the window but returns at once. exec() would hold Sync, and whatever called
  // it, until the dialog closed.
  dialog->open();
  // The focus ring shows from the start: a dialog is for the keyboard as much as the mouse.
  dialog->setAttribute(Qt::WA_KeyboardFocusChange);
}

void MainWindow::NewDocument() {
  std::string name = desktop.GetSession().NextUntitledName();
  std::string error;
  if (!model::CreateDocument(desktop.GetHost(), name, {{"", 1, 1}}, true, &error))
    desktop.Refused(error);
  desktop.Changed();
}

void MainWindow::OpenDocument() {
  QString path = QFileDialog::getOpenFileName(
      this, Text("kDesktopOpenTitle"), {},
      FileFilter(Text("kDesktopDocumentFiles"), QStringLiteral("*.kdoc")) + QStringLiteral(";;") +
          FileFilter(Text("kDesktopAllFiles"), QStringLiteral("*")));
  if (path.isEmpty()) return;
  OpenPath(path);
}

// The way in for the Open dialog, the recent files and dropped files alike. Only a file that
// opened goes to the top of the recent list; a failure shows the host's message and leaves the
// list as it was.
void MainWindow::OpenPath(const QString& path) {
  ErrorCode code = kSuccess;
  if (!model::OpenDocumentFile(desktop.GetHost(), path.toStdString(), true, &code))
    QMessageBox::warning(this, Text("kDesktopOpenTitle"),
                         Q(model::LastFileError(desktop.GetHost())));
  else
    RememberRecent(path);
  desktop.Changed();
}

// True only when the document was written. A cancelled file dialog, a declined replacement and a
// failed write all give false, and MayClose passes that on, so choosing Save and then cancelling
// also stops the close.
bool MainWindow::SaveDocument(IDocument* document, bool as) {
  if (!document) return false;
  Host& host = desktop.GetHost();
  // Stays empty when the document is saved to the file it already has; only a choice in the file
  // dialog fills it.
  std::string path;
  if (as || document->GetFile().IsEmpty()) {
    QString chosen = QFileDialog::getSaveFileName(
        this, Text("kDesktopSaveAsTitle"), {},
        FileFilter(Text("kDesktopDocumentFiles"), QStringLiteral("*.kdoc")));
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
  }
  bool replace = false;
  // The check comes before anything is written. replace turns true only after the person has
  // agreed to overwrite the changed file; otherwise the refusal is told in the status bar and the
  // file is left alone.
  if (std::optional<host::DiskChange> change = model::FileChangeOnDisk(host, document, path)) {
    if (!AskToReplaceChangedFile(this, Q(change->question), NameOf(document))) {
      desktop.Refused(Text("kDesktopNotSaved", {Q(change->brief)}).toStdString());
      return false;
    }
    replace = true;
  }
  bool saved = model::SaveDocument(host, document, path, replace) == kSuccess;
  if (!saved) QMessageBox::warning(this, Text("kDesktopSaveTitle"), Q(model::LastFileError(host)));
  desktop.Changed();
  return saved;
}

void MainWindow::CloseDocument() {
  IDocument* front = model::FrontDocument(desktop.GetHost());
  if (!front || !MayClose(front)) return;
  model::CloseDocument(desktop.GetHost(), front);
  desktop.Changed();
}

// Answers whether the document may go, but does not close it; that is the caller's part. After
// "don't save" the document is still marked modified, so asking again would bring the question up
// again.
bool MainWindow::MayClose(IDocument* document, bool quitting) {
  if (!document->IsModified()) return true;
  // The document asked about is the one in front, so that its changes can be seen.
  if (document != model::FrontDocument(desktop.GetHost())) {
    model::MakeFront(desktop.GetHost(), document);
    desktop.Changed();
  }
  switch (AskToSaveChanges(this, NameOf(document), quitting)) {
    case UnsavedAnswer::kSave:
      return SaveDocument(document, false);
    case UnsavedAnswer::kDontSave:
      return true;
    case UnsavedAnswer::kCancel:
      break;
  }
  return false;
}

// Asks about the modified documents in turn and closes each one as soon as it is settled. With A
// modified, B unchanged and C modified, saving A and cancelling at C returns false with A closed
// and B and C still open.
bool MainWindow::MayQuit() {
  if (!desktop.Running()) return true;
  for (IDocument* document : model::Documents(desktop.GetHost())) {
    if (!document->IsModified()) continue;
    if (!MayClose(document, true)) return false;
    model::CloseDocument(desktop.GetHost(), document);
    desktop.Changed();
  }
  return true;
}

}  // namespace kestrum::desktop
