#include "desktop/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <nlohmann/json.hpp>

#include "desktop/DialogView.h"
#include "desktop/PagesModel.h"
#include "desktop/PanelDock.h"
#include "desktop/QtConvert.h"
#include "desktop/UnsavedChanges.h"
#include "model/ModelApi.h"

namespace kestrum::desktop {

namespace model = host::model;

namespace {

QString NameOf(IDocument* document) { return Q(document->GetName().GetUTF8String()); }

}  // namespace

MainWindow::MainWindow(Desktop& owner, const QString& settingsPath)
    : desktop(owner), settingsFile(settingsPath) {
  setObjectName(QStringLiteral("kestrum-desktop"));
  setWindowTitle(QStringLiteral("Kestrum"));
  tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("documents"));
  tabs->setAccessibleName(QStringLiteral("Documents"));
  tabs->setDocumentMode(true);
  setCentralWidget(tabs);
  connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::TabChosen);
  connect(&desktop, &Desktop::changed, this, &MainWindow::Sync);
  connect(&desktop, &Desktop::refused, this,
          [this](const QString& why) { statusBar()->showMessage(why, 5000); });
  // Modal alerts were answered when they came; warnings and errors are told in the status bar.
  connect(&desktop, &Desktop::alerted, this, [this](const host::AlertRecord& alert) {
    if (alert.kind != "modal") statusBar()->showMessage(Q(alert.text));
  });

  auto settings = Settings();
  for (const host::PanelInfo& info : desktop.UI().Panels()) {
    QString key = QStringLiteral("panels/%1").arg(info.widget, 0, 16);
    std::string saved = settings->value(key).toString().toStdString();
    if (!saved.empty()) {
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
  BuildMenus();
  resize(900, 600);
  restoreGeometry(settings->value(QStringLiteral("window/geometry")).toByteArray());
  restoreState(settings->value(QStringLiteral("window/state")).toByteArray());
  desktop.Changed();
}

// Docks hidden while the window goes would have it hide the host's panels and redraw itself
// half destroyed.
MainWindow::~MainWindow() {
  disconnect(&desktop, nullptr, this, nullptr);
  for (PanelDock* dock : docks) disconnect(dock->toggleViewAction(), nullptr, this, nullptr);
}

DialogView* MainWindow::OpenDialog() const { return dialog; }

std::unique_ptr<QSettings> MainWindow::Settings() const {
  if (settingsFile.isEmpty())
    return std::make_unique<QSettings>(QStringLiteral("Kestrum"),
                                       QStringLiteral("kestrum-desktop"));
  return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

void MainWindow::SaveSettings() {
  if (!desktop.Running()) return;
  auto settings = Settings();
  settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings->setValue(QStringLiteral("window/state"), saveState());
  for (PanelDock* dock : docks) {
    QString key = QStringLiteral("panels/%1").arg(dock->PanelID(), 0, 16);
    settings->setValue(key, Q(desktop.UI().SavePanelState(dock->PanelID()).dump()));
    settings->setValue(key + QStringLiteral("/hidden"), dock->isHidden());
  }
}

// The user's close (the window's close button) asks about unsaved changes; a close the program
// asks for itself has decided already.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (event->spontaneous() && !MayQuit()) {
    event->ignore();
    return;
  }
  SaveSettings();
  event->accept();
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&New"), QKeySequence::New, this, &MainWindow::NewDocument);
  file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this, &MainWindow::OpenDocument);
  file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this,
                  [this] { SaveDocument(model::FrontDocument(desktop.GetHost()), false); });
  file->addAction(QStringLiteral("Save &As..."), QKeySequence::SaveAs, this,
                  [this] { SaveDocument(model::FrontDocument(desktop.GetHost()), true); });
  file->addAction(QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                  &MainWindow::CloseDocument);
  file->addSeparator();
  // Ctrl+Q where the platform names no key for quitting.
  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (quitKeys.isEmpty()) quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
  QAction* quit = file->addAction(QStringLiteral("&Quit"), this, [this] {
    if (MayQuit()) close();
  });
  quit->setShortcuts(quitKeys);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  undo = edit->addAction(QStringLiteral("Undo"));
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo = edit->addAction(QStringLiteral("Redo"));
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  for (QAction* action : {undo, redo}) {
    // The shortcuts work wherever the focus is in the window, the docks included.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, action] {
      if (!desktop.Running() || desktop.UI().IsDialogOpen()) return;
      IDocument* front = model::FrontDocument(desktop.GetHost());
      ErrorCode done = action == undo ? model::Undo(desktop.GetHost(), front)
                                      : model::Redo(desktop.GetHost(), front);
      if (done != kSuccess)
        desktop.Refused("nothing to " + std::string(action == undo ? "undo" : "redo"));
      desktop.Changed();
    });
  }

  QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
  for (PanelDock* dock : docks) {
    QAction* toggle = dock->toggleViewAction();
    window->addAction(toggle);
    WidgetID panel = dock->PanelID();
    connect(toggle, &QAction::toggled, this, [this, panel](bool shown) {
      if (!desktop.Running()) return;
      auto info = desktop.UI().Panel(panel);
      if (!info || info->shown == shown) return;
      desktop.Done(shown ? desktop.UI().ShowPanel(panel) : desktop.UI().HidePanel(panel));
    });
  }
}

QTreeView* MainWindow::PagesView(IDocument* document) const {
  for (const DocumentTab& tab : documentTabs)
    if (tab.document == document) return tab.pages;
  return nullptr;
}

void MainWindow::Sync() {
  if (!desktop.Running() || syncing) return;
  syncing = true;
  SyncTabs();
  for (PanelDock* dock : docks) dock->Sync();
  IDocument* front = model::FrontDocument(desktop.GetHost());
  auto undoName = model::UndoName(desktop.GetHost(), front);
  auto redoName = model::RedoName(desktop.GetHost(), front);
  undo->setText(undoName ? QStringLiteral("Undo ") + Q(*undoName) : QStringLiteral("Undo"));
  undo->setEnabled(undoName.has_value());
  redo->setText(redoName ? QStringLiteral("Redo ") + Q(*redoName) : QStringLiteral("Redo"));
  redo->setEnabled(redoName.has_value());
  syncing = false;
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
    delete documentTabs[i].pages;
    documentTabs.erase(documentTabs.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (IDocument* document : open) {
    if (PagesView(document)) continue;
    auto* pages = new QTreeView(tabs);
    auto* rows = new PagesModel(desktop, document, pages);
    pages->setObjectName(QStringLiteral("pages"));
    // Rows of one height: the view places a million of them without asking each its size.
    pages->setUniformRowHeights(true);
    pages->setModel(rows);
    pages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pages->setSelectionBehavior(QAbstractItemView::SelectRows);
    pages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages->setAccessibleName(NameOf(document) + QStringLiteral(" pages"));
    pages->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    documentTabs.push_back({document, pages, rows});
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
    QSignalBlocker blocker(tabs);
    tabs->setCurrentWidget(front);
  }
  QString title = QStringLiteral("Kestrum");
  if (IDocument* front = model::FrontDocument(host))
    title = NameOf(front) + QStringLiteral(" - Kestrum");
  setWindowTitle(title);
}

void MainWindow::SyncPages(DocumentTab& tab) {
  const PagesModel::Synced synced = tab.model->Sync();
  // Each section opened by itself: expandAll would keep a persistent index for every page.
  if (synced.reset)
    for (int s = 0; s < tab.model->SectionCount(); ++s)
      tab.pages->expand(tab.model->SectionIndex(s));
  if (!synced.selection) return;
  // The host's selection, set at once as ranges: one signal, which the view alone hears.
  std::vector<host::PageRange> ranges = model::SelectedPageRanges(desktop.GetHost(), tab.document);
  tab.pages->selectionModel()->select(tab.model->SelectionOf(ranges),
                                      QItemSelectionModel::ClearAndSelect);
}

void MainWindow::TabChosen(int index) {
  if (syncing || !desktop.Running()) return;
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
  tab.model->SelectionHanded();
  desktop.Changed();
}

void MainWindow::SyncDialog() {
  IDialog* front = desktop.UI().FrontDialog();
  if (dialog && dialog->HostDialog() == front && front) {
    dialog->Sync();
    return;
  }
  if (dialog) {
    DialogView* old = dialog;
    dialog = nullptr;
    old->done(QDialog::Rejected);
    old->deleteLater();
  }
  if (!front) return;
  dialog = new DialogView(desktop, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void MainWindow::NewDocument() {
  std::string name = desktop.GetSession().NextUntitledName();
  std::string error;
  if (!model::CreateDocument(desktop.GetHost(), name, {{"", 1, 1}}, true, &error))
    desktop.Refused(error);
  desktop.Changed();
}

void MainWindow::OpenDocument() {
  QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), {},
                                              QStringLiteral("Documents (*.kdoc);;All files (*)"));
  if (path.isEmpty()) return;
  ErrorCode code = kSuccess;
  if (!model::OpenDocumentFile(desktop.GetHost(), path.toStdString(), true, &code))
    QMessageBox::warning(this, QStringLiteral("Open"), Q(model::LastFileError(desktop.GetHost())));
  desktop.Changed();
}

bool MainWindow::SaveDocument(IDocument* document, bool as) {
  if (!document) return false;
  Host& host = desktop.GetHost();
  std::string path;
  if (as || document->GetFile().IsEmpty()) {
    QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), {},
                                                  QStringLiteral("Documents (*.kdoc)"));
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
  }
  bool replace = false;
  if (std::optional<host::DiskChange> change = model::FileChangeOnDisk(host, document, path)) {
    if (!AskToReplaceChangedFile(this, Q(change->question), NameOf(document))) {
      desktop.Refused("Not saved: " + change->brief + "; Save As keeps both");
      return false;
    }
    replace = true;
  }
  bool saved = model::SaveDocument(host, document, path, replace) == kSuccess;
  if (!saved) QMessageBox::warning(this, QStringLiteral("Save"), Q(model::LastFileError(host)));
  desktop.Changed();
  return saved;
}

void MainWindow::CloseDocument() {
  IDocument* front = model::FrontDocument(desktop.GetHost());
  if (!front || !MayClose(front)) return;
  model::CloseDocument(desktop.GetHost(), front);
  desktop.Changed();
}

bool MainWindow::MayClose(IDocument* document) {
  if (!document->IsModified()) return true;
  // The document asked about is the one in front, so that its changes can be seen.
  if (document != model::FrontDocument(desktop.GetHost())) {
    model::MakeFront(desktop.GetHost(), document);
    desktop.Changed();
  }
  switch (AskToSaveChanges(this, NameOf(document))) {
    case UnsavedAnswer::kSave:
      return SaveDocument(document, false);
    case UnsavedAnswer::kDontSave:
      return true;
    case UnsavedAnswer::kCancel:
      break;
  }
  return false;
}

bool MainWindow::MayQuit() {
  if (!desktop.Running()) return true;
  for (IDocument* document : model::Documents(desktop.GetHost())) {
    if (!document->IsModified()) continue;
    if (!MayClose(document)) return false;
    model::CloseDocument(desktop.GetHost(), document);
    desktop.Changed();
  }
  return true;
}

}  // namespace kestrum::desktop
