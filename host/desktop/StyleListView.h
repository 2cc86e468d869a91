// The panel's list: a view over the host's list strings, with no widget per row. Every mouse and
// key action goes to the host as its event, with the keys held; the selection and the scroll
// position drawn are the host's.
#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QListView>
#include <functional>

#include "desktop/Desktop.h"

namespace kestrum::desktop {

class ListStringsModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  ListStringsModel(Desktop& owner, WidgetID listWidget, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Takes the host's row count anew.
  void Reset(int rows);
  // The same rows with other texts (a rename, another front document of as many styles): the
  // view keeps its place and draws again only the rows first to last, those in sight (a row out
  // of sight is read when it comes into sight; a view finds each row it is told of on screen).
  void TextsChanged(int first, int last);

 private:
  Desktop& desktop;
  WidgetID list;
  int rows = 0;
  QIcon styleIcon;
  QIcon fixedIcon;
};

class StyleListView final : public QListView {
  Q_OBJECT

 public:
  StyleListView(Desktop& owner, WidgetID listWidget, QWidget* parent);

  WidgetID ListID() const { return list; }
  // Where the list's frame begins in its panel's window.
  void SetWindowOrigin(QPointF windowOrigin) { origin = windowOrigin; }
  // The widget a drag would drop on at a global point; kInvalidWidgetID for none.
  void SetTargetFinder(std::function<WidgetID(QPoint)> finder) { targetAt = std::move(finder); }
  // Opens the panel's menu at a global point; unset for a panel without one.
  void SetMenuOpener(std::function<void(QPoint)> opener) { openMenu = std::move(opener); }
  // Shows which widget a drag would drop on now; kInvalidWidgetID when none takes it.
  void SetTargetShower(std::function<void(WidgetID)> shower) { showTarget = std::move(shower); }
  // Redraws what the host changed: the rows, their height, the selection, the scroll position.
  void Sync();
  int RowHeight() const { return rowHeight; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QdPoint HostPoint(QPointF viewportPoint) const;
  void Deliver(host::MouseEvent event, QPointF at, Qt::KeyboardModifiers modifiers);
  void EndDrag(bool drop, Qt::KeyboardModifiers modifiers);
  void TrackKeyRow(QPointF at);
  // The panel's menu for row (selecting it unless the selection holds it), at a global point.
  void RowMenu(int row, QPoint global);
  // The rows a page scroll moves by: as many as the viewport shows whole, at least one.
  int PageRows() const;
  QPoint KeyRowPoint() const;
  // The row type-ahead moves to after text was typed; -1 when no row starts with what was typed.
  int TypedRow(const QString& text);

  Desktop& desktop;
  WidgetID list;
  ListStringsModel* strings;
  QPointF origin;
  std::function<WidgetID(QPoint)> targetAt;
  std::function<void(QPoint)> openMenu;
  std::function<void(WidgetID)> showTarget;
  QString typed;  // what type-ahead has gathered since the last pause
  QElapsedTimer typedAt;
  int rowHeight = 0;
  uint64 rowsVersion = ~uint64{0};
  uint64 selectionVersion = ~uint64{0};
  bool syncing = false;
  int keyRow = -1;  // the row the keyboard moves from
  // A press on a selected row waits: it may start a drag, which must keep the selection.
  bool pressed = false;
  bool pressHeld = false;
  QPointF pressAt;
  Qt::KeyboardModifiers pressKeys;
  bool dragging = false;
};

// The host's keys from Qt's: Ctrl stands for Command.
host::ModifierKeys KeysOf(Qt::KeyboardModifiers modifiers);

}  // namespace kestrum::desktop
