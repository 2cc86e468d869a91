// A plug-in's panel as a dock, drawn from its widget tree at the frames of its view resource:
// the list, the buttons with their enabled state, and the panel menu as the dock's fly-out menu.
// Resizing the dock asks the panel view, which snaps the size to whole rows and clamps it.
#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QPushButton>
#include <map>

#include "desktop/Desktop.h"

class QToolButton;
class QLabel;
class QMenu;

namespace kestrum::desktop {

class StyleListView;

// An icon drawn from SVG text at any size; a null icon for text that is not SVG.
QIcon SvgIcon(const std::string& svg);

// A push button that tells the host the keys held when it was pressed.
class HostButton final : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;
  Qt::KeyboardModifiers PressKeys() const { return keys; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Qt::KeyboardModifiers keys;
};

class PanelDock final : public QDockWidget {
  Q_OBJECT

 public:
  PanelDock(Desktop& owner, const host::PanelInfo& info, QWidget* parent);

  WidgetID PanelID() const { return panel; }
  StyleListView* List() const { return list; }
  QWidget* Control(WidgetID widget) const;
  QToolButton* MenuButton() const { return menuButton; }
  QWidget* Canvas() const { return canvas; }
  // Redraws the panel from the host's widget tree.
  void Sync();
  // The panel's size as the host has it.
  QSize PanelSize() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void FillMenu();
  void AreaResized(QSize size);
  WidgetID TargetAt(QPoint global) const;

  Desktop& desktop;
  WidgetID panel;
  QWidget* area = nullptr;    // what the dock gives the panel
  QWidget* canvas = nullptr;  // the panel's window, as large as the host says
  QLabel* title = nullptr;
  QToolButton* menuButton = nullptr;
  QMenu* menu = nullptr;
  StyleListView* list = nullptr;
  std::map<WidgetID, QWidget*> controls;
  std::map<WidgetID, QIcon> icons;  // the buttons' icons, made once from their SVG texts
  bool resizing = false;
  int rowHeight = 0;  // the list's, as last drawn
};

}  // namespace kestrum::desktop
