/*
 * Draws the host's list through a Qt model and view, and turns mouse and key input into host
 * events. Sync carries state from the host to Qt: it compares row count, row height and version
 * numbers with those last seen, and updates what differs. Input goes the other way, through
 * Deliver, ClickRow and the drag calls, and the view does not change its own selection in
 * response. The mouse handlers share a small press and drag state, while the key handler and
 * type-ahead share keyRow, the row the keyboard moves from.
 */
#include "desktop/StyleListView.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace kestrum::desktop {

host::ModifierKeys KeysOf(Qt::KeyboardModifiers modifiers) {
  return {modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::ControlModifier),
          modifiers.testFlag(Qt::ShiftModifier)};
}

namespace {

// Rows exactly as high as the host's row mode says, so that a point hits the row drawn there.
class RowDelegate final : public QStyledItemDelegate {
 public:
  // The view is both the delegate's Qt parent and its source of the row height, so the pointer
  // stays valid as long as the delegate lives.
  explicit RowDelegate(StyleListView* listView) : QStyledItemDelegate(listView), view(listView) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), view->RowHeight()};
  }

 private:
  const StyleListView* view;
};

// A style's icon until pictures come from the resources: a small swatch, hollow for the fixed
// styles.
QIcon Swatch(bool filled) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(60, 60, 60));
  if (filled) painter.setBrush(QColor(120, 150, 200));
  // Without antialiasing the outline covers pixels 3 to 12, which leaves three free on each side
  // of the 16.
  painter.drawRect(3, 3, 9, 9);
  return QIcon(pixmap);
}

// The cursor of what a drop would do: the platform has none for deleting, and what goes from
// the list onto Delete moves out of it.
Qt::CursorShape DropCursor(int32 operation) {
  switch (operation) {
    case DragDrop::kNoDropOperation:
      return Qt::ForbiddenCursor;
    case DragDrop::kMoveDropOperation:
    case DragDrop::kDeleteDropOperation:
      return Qt::DragMoveCursor;
    default:
      return Qt::DragCopyCursor;
  }
}

}  // namespace

ListStringsModel::ListStringsModel(Desktop& owner, WidgetID listWidget, QObject* parent)
    : QAbstractListModel(parent),
      desktop(owner),
      list(listWidget),
      styleIcon(Swatch(true)),
      fixedIcon(Swatch(false)) {}

int ListStringsModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows exist only under the invalid root index, and a row has no children.
  return parent.isValid() ? 0 : rows;
}

QVariant ListStringsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !desktop.Running()) return {};
  // Turns other roles away before the host is asked for the row, as Qt asks for many roles per row
  // drawn.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::AccessibleTextRole &&
      role != Qt::ToolTipRole)
    return {};
  auto row = desktop.UI().Row(list, index.row());
  if (!row) return {};
  if (role == Qt::DecorationRole) return row->translated ? fixedIcon : styleIcon;
  return QString::fromStdString(row->text);
}

void ListStringsModel::Reset(int count) {
  // A reset makes the views forget their selection and current row, so the caller has to set both
  // again.
  beginResetModel();
  rows = count;
  endResetModel();
}

void ListStringsModel::TextsChanged(int first, int last) {
  // Clamped to the rows there are: with 10 rows, -2 to 15 becomes 0 to 9. With no rows last is -1
  // and nothing is emitted.
  first = std::max(first, 0);
  last = std::min(last, rows - 1);
  if (first <= last) emit dataChanged(index(first), index(last));
}

StyleListView::StyleListView(Desktop& owner, WidgetID listWidget, QWidget* parent)
    : QListView(parent), desktop(owner), list(listWidget) {
  strings = new ListStringsModel(desktop, list, this);
  setModel(strings);
  setItemDelegate(new RowDelegate(this));
  // Lets Qt measure one row and take its height for the rest, which holds because RowDelegate
  // gives one height for the whole list.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Makes the scroll bar count rows instead of pixels; its value can then be exchanged with the
  // host's firstRow as it is.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setIconSize(QSize(16, 16));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's own drag stays off because the mouse handlers below run the host's drag.
  setDragEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // The user scrolls the host's list; the host then hits the rows drawn.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // While Sync moves the bar, the value comes from the host and must not be sent back to it.
    if (!syncing && this->desktop.Running()) this->desktop.UI().ScrollList(this->list, value);
  });
}

void StyleListView::Sync() {
  if (!desktop.Running()) return;
  auto info = desktop.UI().List(list);
  if (!info) return;
  syncing = true;
  int height = static_cast<int>(info->rowHeight);
  // Another height or count needs a full reset, since Qt has to lay the rows out again.
  if (height != rowHeight || info->rows != strings->rowCount()) {
    rowHeight = height;
    rowsVersion = info->rowsVersion;
    // No longer matches the host's version, so the selection lost in the reset is read again
    // below.
    selectionVersion = ~uint64{0};
    strings->Reset(info->rows);
    if (keyRow >= info->rows) keyRow = -1;
  }
  // False after a reset, which has stored the new version already and redraws the texts anyway.
  const bool texts = info->rowsVersion != rowsVersion;
  rowsVersion = info->rowsVersion;
  if (info->selectionVersion != selectionVersion) {
    selectionVersion = info->selectionVersion;
    std::vector<int32> selected = desktop.UI().ListSelection(list);
    // Sorted for the runs built below and for the binary search.
    std::sort(selected.begin(), selected.end());
    QItemSelection selection;
    // Joins neighbouring rows into ranges: 2, 3, 4, 7 becomes 2 to 4 and 7 to 7, so that a long
    // selection needs few ranges.
    for (size_t i = 0; i < selected.size();) {
      size_t j = i;
      while (j + 1 < selected.size() && selected[j + 1] == selected[j] + 1) ++j;
      selection.select(strings->index(selected[i]), strings->index(selected[j]));
      i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (selected.empty()) {
      keyRow = -1;
    } else if (keyRow < 0 || !std::binary_search(selected.begin(), selected.end(), keyRow)) {
      // The keyboard row stays where it is while it is selected; otherwise it moves to the first
      // selected row.
      keyRow = selected.front();
    }
    // NoUpdate moves only the current row; the selection just set stays as it is.
    if (keyRow >= 0)
      selectionModel()->setCurrentIndex(strings->index(keyRow), QItemSelectionModel::NoUpdate);
  }
  if (verticalScrollBar()->value() != info->firstRow) {
    // The host's position is the truth; Qt learns the range first.
    updateGeometries();
    // Without the new range Qt would clamp the value to the old one, for example when rows were
    // just added.
    verticalScrollBar()->setValue(info->firstRow);
  }
  // Told once the list is where the host has it: the rows in sight then.
  if (texts) {
    const QRect area = viewport()->rect();
    // The bottom corner hits no row when the list ends above it; the last row then stands in.
    const QModelIndex top = indexAt(area.topLeft()), bottom = indexAt(area.bottomLeft());
    strings->TextsChanged(top.isValid() ? top.row() : 0,
                          bottom.isValid() ? bottom.row() : strings->rowCount() - 1);
  }
  // Cleared only now, because the reset and the geometry update above can move the scroll bar too.
  syncing = false;
}

// From viewport to panel window coordinates: with the origin at (10, 30), the point (5, 12)
// becomes (15, 42).
QdPoint StyleListView::HostPoint(QPointF at) const {
  return QdPoint(origin.x() + at.x(), origin.y() + at.y());
}

void StyleListView::Deliver(host::MouseEvent event, QPointF at, Qt::KeyboardModifiers modifiers) {
  if (!desktop.Running()) return;
  if (event == host::MouseEvent::kDown) TrackKeyRow(at);
  desktop.Done(desktop.UI().MouseAt(list, event, HostPoint(at), KeysOf(modifiers)));
}

void StyleListView::TrackKeyRow(QPointF at) {
  QModelIndex index = indexAt(at.toPoint());
  // A press below the last row leaves the keyboard row as it was.
  if (index.isValid()) keyRow = index.row();
}

void StyleListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && !dragging) {
    setFocus(Qt::MouseFocusReason);
    QModelIndex index = indexAt(event->position().toPoint());
    RowMenu(index.isValid() ? index.row() : -1, event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  QModelIndex index = indexAt(event->position().toPoint());
  pressed = true;
  pressAt = event->position();
  pressKeys = event->modifiers();
  bool toggles = pressKeys & (Qt::ShiftModifier | Qt::ControlModifier);
  // A plain press on a selected row is held back, since delivering it at once could reduce a
  // selection of several rows before they can be dragged. With Shift or Ctrl, or on another row,
  // it is delivered straight away.
  pressHeld = index.isValid() && !toggles && selectionModel()->isSelected(index);
  if (!pressHeld) Deliver(host::MouseEvent::kDown, pressAt, pressKeys);
}

void StyleListView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed || !(event->buttons() & Qt::LeftButton) || !desktop.Running()) return;
  if (!dragging) {
    // Small movements during a click do not count as a drag.
    if ((event->position() - pressAt).manhattanLength() < QApplication::startDragDistance()) return;
    QModelIndex index = indexAt(pressAt.toPoint());
    if (!index.isValid() || !selectionModel()->isSelected(index)) return;
    // The drag begins with the point and keys of the press, not those of the present move. If the
    // host refuses, dragging stays false and the next move tries again.
    if (!desktop.UI().BeginDrag(list, HostPoint(pressAt), KeysOf(pressKeys))) return;
    dragging = true;
    // The press has become a drag, so the release must not deliver it as a click.
    pressHeld = false;
  }
  WidgetID target = targetAt ? targetAt(event->globalPosition().toPoint()) : kInvalidWidgetID;
  bool accepts = desktop.UI().DragOver(target, KeysOf(event->modifiers()));
  setCursor(DropCursor(accepts ? desktop.UI().DragOperation() : DragDrop::kNoDropOperation));
  if (showTarget) showTarget(accepts ? target : kInvalidWidgetID);
}

void StyleListView::EndDrag(bool drop, Qt::KeyboardModifiers modifiers) {
  // The view's own state, cursor and drop mark are cleared before the check for a running host, so
  // they are reset even when it has stopped.
  dragging = false;
  unsetCursor();
  if (showTarget) showTarget(kInvalidWidgetID);
  if (!desktop.Running()) return;
  if (drop)
    desktop.UI().Drop(KeysOf(modifiers));
  else
    desktop.UI().CancelDrag();
  desktop.Changed();
}

void StyleListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed) return;
  pressed = false;
  if (dragging) {
    EndDrag(true, event->modifiers());
    return;
  }
  // A press on a selected row that did not drag is a click after all.
  if (pressHeld) Deliver(host::MouseEvent::kDown, pressAt, pressKeys);
  pressHeld = false;
  // Follows the held press where there was one, so the host gets down and then up.
  Deliver(host::MouseEvent::kUp, event->position(), event->modifiers());
}

void StyleListView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Marked as pressed so that the release which follows still sends its up event.
  pressed = true;
  pressHeld = false;
  pressAt = event->position();
  pressKeys = event->modifiers();
  // The second press is the double click itself; the first one has selected already.
  Deliver(host::MouseEvent::kDoubleClick, pressAt, pressKeys);
}

void StyleListView::keyPressEvent(QKeyEvent* event) {
  if (!desktop.Running()) return;
  if (dragging && event->key() == Qt::Key_Escape) {
    // The button is still down; its later release is then ignored and cannot drop or click.
    pressed = false;
    EndDrag(false, event->modifiers());
    return;
  }
  int rows = strings->rowCount();
  int target = -1;
  switch (event->key()) {
    case Qt::Key_Up:
      // With no keyboard row yet, the arrow and page keys start at the first row.
      target = keyRow < 0 ? 0 : std::max(0, keyRow - 1);
      break;
    case Qt::Key_Down:
      target = keyRow < 0 ? 0 : std::min(rows - 1, keyRow + 1);
      break;
    case Qt::Key_Home:
      target = 0;
      break;
    case Qt::Key_End:
      // Gives -1 for an empty list, which the check after the switch turns away.
      target = rows - 1;
      break;
    case Qt::Key_PageUp:
      target = keyRow < 0 ? 0 : std::max(0, keyRow - PageRows());
      break;
    case Qt::Key_PageDown:
      target = keyRow < 0 ? 0 : std::min(rows - 1, keyRow + PageRows());
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (keyRow < 0) return;
      // Alt+Return is the Alt-click of the keyboard, for window managers that take Alt-clicks.
      if (event->modifiers().testFlag(Qt::AltModifier)) {
        host::ModifierKeys alt;
        alt.alt = true;
        desktop.Done(desktop.UI().ClickRow(list, keyRow, alt));
        return;
      }
      // As a double click on the row the keyboard is at.
      desktop.Done(desktop.UI().DoubleClickRow(list, keyRow));
      return;
    case Qt::Key_Menu:
      RowMenu(keyRow, KeyRowPoint());
      return;
    case Qt::Key_F10:
      if (event->modifiers() == Qt::ShiftModifier) {
        RowMenu(keyRow, KeyRowPoint());
        return;
      }
      event->ignore();
      return;
    default: {
      QString text = event->text();
      bool typing =
          !text.isEmpty() && text.at(0).isPrint() &&
          !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      // A space only continues a name being typed; alone it is the panel's key.
      bool typingOn = typedAt.isValid() && !typed.isEmpty() &&
                      typedAt.elapsed() <= QApplication::keyboardInputInterval();
      // Ignored keys go on to the parent widget.
      if (!typing || (text == QStringLiteral(" ") && !typingOn)) {
        event->ignore();
        return;
      }
      // Adds the text to what was typed even when no row matches, so the next letter extends it.
      int found = TypedRow(text);
      if (found < 0) return;
      // A user selection like a click, so the panel hears of it.
      host::UIResult result = desktop.UI().ClickRow(list, found, {});
      keyRow = found;
      desktop.Done(result);
      return;
    }
  }
  // The row count is checked too, because Up, Home and Page Up give 0 even for an empty list.
  if (target < 0 || rows == 0) return;
  // Moving by key ends the type-ahead; the next letter starts a new name.
  typed.clear();
  host::ModifierKeys keys;
  keys.shift = event->modifiers().testFlag(Qt::ShiftModifier);
  host::UIResult result = desktop.UI().ClickRow(list, target, keys);
  // Kept here because after Shift several rows may be selected, and the selection alone would not
  // tell which one the keyboard reached.
  keyRow = target;
  desktop.Done(result);
}

void StyleListView::contextMenuEvent(QContextMenuEvent* event) {
  // The right press and the menu keys have opened it already.
  event->accept();
}

QPoint StyleListView::KeyRowPoint() const {
  QRect rect = keyRow >= 0 ? visualRect(strings->index(keyRow)) : QRect();
  // A little inside the row at mid height, or the viewport's top left corner when there is no row
  // to point at.
  QPoint at = rect.isValid() ? QPoint(rect.left() + 24, rect.center().y()) : QPoint(0, 0);
  return viewport()->mapToGlobal(at);
}

void StyleListView::RowMenu(int row, QPoint global) {
  if (!desktop.Running()) return;
  // A row outside the selection is clicked first, so the menu acts on the row pointed at. Within a
  // selection only the keyboard row moves, and -1 opens the menu with the selection untouched.
  if (row >= 0 && !selectionModel()->isSelected(strings->index(row))) {
    host::UIResult result = desktop.UI().ClickRow(list, row, {});
    keyRow = row;
    desktop.Done(result);
  } else if (row >= 0) {
    keyRow = row;
    selectionModel()->setCurrentIndex(strings->index(row), QItemSelectionModel::NoUpdate);
  }
  if (openMenu) openMenu(global);
}

int StyleListView::PageRows() const {
  // Whole rows only: 205 pixels at 20 per row give 10. Before the first Sync the height is 0, and
  // a page is one row.
  return rowHeight > 0 ? std::max(1, viewport()->height() / rowHeight) : 1;
}

int StyleListView::TypedRow(const QString& text) {
  if (!typedAt.isValid() || typedAt.elapsed() > QApplication::keyboardInputInterval())
    typed.clear();
  typedAt.start();
  typed += text;
  int rows = strings->rowCount();
  if (rows == 0) return -1;
  // One letter typed again and again steps through the rows that start with it.
  QString sought = typed;
  bool repeated = std::all_of(typed.begin(), typed.end(), [&](QChar c) { return c == typed[0]; });
  // "aaa" is sought as "a", so each press moves one match further.
  if (repeated) sought = typed.left(1);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setIgnorePunctuation(false);
  // A single letter starts after the keyboard row, to step on; a longer text starts at that row,
  // which may still match. With keyRow 4, "h" searches from 5, and if it stops at 7, "he" searches
  // from 7.
  int from = keyRow < 0 ? 0 : (sought.size() == 1 ? keyRow + 1 : keyRow);
  for (int i = 0; i < rows; ++i) {
    // Wraps past the end, so every row is looked at once: of 10 rows, from 10 starts at row 0.
    int row = (from + i) % rows;
    auto found = desktop.UI().Row(list, row);
    if (!found) continue;
    QString shown = QString::fromStdString(found->text);
    if (collator.compare(shown.left(sought.size()), sought) == 0) return row;
  }
  return -1;
}

}  // namespace kestrum::desktop
