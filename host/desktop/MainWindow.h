// The desktop window: a tab per open document (the current tab is the front document, so the
// panels follow it), each document's pages by section, the File, Edit and Window menus, and
// every plug-in panel as a dock.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

class QTabWidget;
class QTreeView;
class QSettings;
class QMenu;

namespace kestrum::desktop {

class PanelDock;
class DialogView;
class PagesModel;

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  // settingsFile: where sizes are kept between runs; empty for the user's settings.
  MainWindow(Desktop& owner, const QString& settingsPath = {});
  ~MainWindow() override;

  QTabWidget* Tabs() const { return tabs; }
  QTreeView* PagesView(IDocument* document) const;
  const std::vector<PanelDock*>& Docks() const { return docks; }
  DialogView* OpenDialog() const;
  QAction* UndoAction() const { return undo; }
  QAction* RedoAction() const { return redo; }

  // Redraws everything from the host.
  void Sync();
  // Writes the window's and the panels' sizes to the settings.
  void SaveSettings();
  // The documents opened last, newest first, as File > Open Recent lists them.
  QStringList RecentFiles() const;
  static constexpr int kRecentFiles = 8;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct DocumentTab {
    IDocument* document;
    QTreeView* pages;
    PagesModel* model;
  };

  void BuildMenus();
  void SyncTabs();
  void SyncPages(DocumentTab& tab);
  void SyncDialog();
  void TabChosen(int index);
  void PagesChosen(const DocumentTab& tab);
  void NewDocument();
  void OpenDocument();
  // Opens the document file at path, telling in a box why not; remembered as recent if opened.
  void OpenPath(const QString& path);
  void RememberRecent(const QString& path);
  void FillRecentMenu();
  // Gives the keyboard to the first shown panel's list.
  void FocusList();
  // Saves document (Save As: under a name asked for); false when it was not saved.
  bool SaveDocument(IDocument* document, bool as);
  void CloseDocument();
  // Help > About: the program's name, version and what it is.
  void ShowAbout();
  // Whether document may close: asks to save its changes first, if it has any.
  bool MayClose(IDocument* document, bool quitting = false);
  // Asks for each modified document in turn and closes it once answered; false on a Cancel,
  // which leaves the rest open.
  bool MayQuit();
  std::unique_ptr<QSettings> Settings() const;

  Desktop& desktop;
  QString settingsFile;
  QTabWidget* tabs = nullptr;
  std::vector<DocumentTab> documentTabs;
  std::vector<PanelDock*> docks;
  QPointer<DialogView> dialog;
  QAction* undo = nullptr;
  QAction* redo = nullptr;
  QMenu* recent = nullptr;
  bool syncing = false;
  bool shownOnce = false;
  bool dialogShown = false;  // a dialog was up at the last redraw
};

}  // namespace kestrum::desktop
