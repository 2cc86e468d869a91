#include "desktop/StyleListView.h"

#include <QApplication>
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
  painter.drawRect(3, 3, 9, 9);
  return QIcon(pixmap);
}

}  // namespace

ListStringsModel::ListStringsModel(Desktop& owner, WidgetID listWidget, QObject* parent)
    : QAbstractListModel(parent),
      desktop(owner),
      list(listWidget),
      styleIcon(Swatch(true)),
      fixedIcon(Swatch(false)) {}

int ListStringsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows;
}

QVariant ListStringsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !desktop.Running()) return {};
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::AccessibleTextRole &&
      role != Qt::ToolTipRole)
    return {};
  auto row = desktop.UI().Row(list, index.row());
  if (!row) return {};
  if (role == Qt::DecorationRole) return row->translated ? fixedIcon : styleIcon;
  return QString::fromStdString(row->text);
}

void ListStringsModel::Reset(int count) {
  beginResetModel();
  rows = count;
  endResetModel();
}

void ListStringsModel::TextsChanged() {
  if (rows > 0) emit dataChanged(index(0), index(rows - 1));
}

StyleListView::StyleListView(Desktop& owner, WidgetID listWidget, QWidget* parent)
    : QListView(parent), desktop(owner), list(listWidget) {
  strings = new ListStringsModel(desktop, list, this);
  setModel(strings);
  setItemDelegate(new RowDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setIconSize(QSize(16, 16));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // The user scrolls the host's list; the host then hits the rows drawn.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!syncing && this->desktop.Running()) this->desktop.UI().ScrollList(this->list, value);
  });
}

void StyleListView::Sync() {
  if (!desktop.Running()) return;
  auto info = desktop.UI().List(list);
  if (!info) return;
  syncing = true;
  int height = static_cast<int>(info->rowHeight);
  if (height != rowHeight || info->rows != strings->rowCount()) {
    rowHeight = height;
    rowsVersion = info->rowsVersion;
    selectionVersion = ~uint64{0};
    strings->Reset(info->rows);
    if (keyRow >= info->rows) keyRow = -1;
  } else if (info->rowsVersion != rowsVersion) {
    rowsVersion = info->rowsVersion;
    strings->TextsChanged();
  }
  if (info->selectionVersion != selectionVersion) {
    selectionVersion = info->selectionVersion;
    std::vector<int32> selected = desktop.UI().ListSelection(list);
    std::sort(selected.begin(), selected.end());
    QItemSelection selection;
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
      keyRow = selected.front();
    }
    if (keyRow >= 0)
      selectionModel()->setCurrentIndex(strings->index(keyRow), QItemSelectionModel::NoUpdate);
  }
  if (verticalScrollBar()->value() != info->firstRow) {
    // The host's position is the truth; Qt learns the range first.
    updateGeometries();
    verticalScrollBar()->setValue(info->firstRow);
  }
  syncing = false;
}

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
  if (index.isValid()) keyRow = index.row();
}

void StyleListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  QModelIndex index = indexAt(event->position().toPoint());
  pressed = true;
  pressAt = event->position();
  pressKeys = event->modifiers();
  bool toggles = pressKeys & (Qt::ShiftModifier | Qt::ControlModifier);
  pressHeld = index.isValid() && !toggles && selectionModel()->isSelected(index);
  if (!pressHeld) Deliver(host::MouseEvent::kDown, pressAt, pressKeys);
}

void StyleListView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed || !(event->buttons() & Qt::LeftButton) || !desktop.Running()) return;
  if (!dragging) {
    if ((event->position() - pressAt).manhattanLength() < QApplication::startDragDistance()) return;
    QModelIndex index = indexAt(pressAt.toPoint());
    if (!index.isValid() || !selectionModel()->isSelected(index)) return;
    if (!desktop.UI().BeginDrag(list, HostPoint(pressAt), KeysOf(pressKeys))) return;
    dragging = true;
    pressHeld = false;
  }
  WidgetID target = targetAt ? targetAt(event->globalPosition().toPoint()) : kInvalidWidgetID;
  bool accepts = desktop.UI().DragOver(target, KeysOf(event->modifiers()));
  setCursor(accepts ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
}

void StyleListView::EndDrag(bool drop, Qt::KeyboardModifiers modifiers) {
  dragging = false;
  unsetCursor();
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
  Deliver(host::MouseEvent::kUp, event->position(), event->modifiers());
}

void StyleListView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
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
    pressed = false;
    EndDrag(false, event->modifiers());
    return;
  }
  int rows = strings->rowCount();
  int target = -1;
  switch (event->key()) {
    case Qt::Key_Up:
      target = keyRow < 0 ? 0 : std::max(0, keyRow - 1);
      break;
    case Qt::Key_Down:
      target = keyRow < 0 ? 0 : std::min(rows - 1, keyRow + 1);
      break;
    case Qt::Key_Home:
      target = 0;
      break;
    case Qt::Key_End:
      target = rows - 1;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // As a double click on the row the keyboard is at.
      if (keyRow >= 0) desktop.Done(desktop.UI().DoubleClickRow(list, keyRow));
      return;
    default:
      event->ignore();
      return;
  }
  if (target < 0 || rows == 0) return;
  host::ModifierKeys keys;
  keys.shift = event->modifiers().testFlag(Qt::ShiftModifier);
  host::UIResult result = desktop.UI().ClickRow(list, target, keys);
  keyRow = target;
  desktop.Done(result);
}

}  // namespace kestrum::desktop
