/*
 * Turns the host's description of a plug-in panel into Qt widgets and sends the user's input back
 * to the host. The constructor creates the controls once, and Sync then reapplies frames, states
 * and texts from the host whenever the panel is redrawn. Clicks, keys and menu items run through
 * desktop.UI(), with their results passed to desktop.Done. Sizes go both ways: the room the dock
 * offers is proposed to the host, and the canvas is drawn at the size the host took.
 */
#include "desktop/PanelDock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "desktop/DesktopStrings.h"
#include "desktop/QtConvert.h"
#include "desktop/StyleListView.h"

namespace kestrum::desktop {

namespace {

using Kind = host::WidgetKind;

// The names the resources give the keys that press a button.
const char* KeyName(int key) {
  switch (key) {
    case Qt::Key_Delete:
      return "Delete";
    case Qt::Key_Backspace:
      return "Backspace";
    case Qt::Key_Return:
      return "Return";
    // Qt tells the keypad's Enter from the main Return, so a button must list both names to answer
    // to both.
    case Qt::Key_Enter:
      return "Enter";
    case Qt::Key_Escape:
      return "Escape";
    case Qt::Key_Space:
      return "Space";
    default:
      // Null means no button can claim the key, and keyPressEvent leaves it to QDockWidget.
      return nullptr;
  }
}

// A resource's SVG icon, drawn anew at whatever size and pixel ratio it is asked for, so that it
// stays sharp at any scale; faded when disabled.
class SvgIconEngine final : public QIconEngine {
 public:
  explicit SvgIconEngine(QByteArray svgText) : svg(std::move(svgText)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QSvgRenderer renderer(svg);
    // Saved and restored so that the faded opacity does not carry over to whatever the caller
    // paints next.
    painter->save();
    if (mode == QIcon::Disabled) painter->setOpacity(0.35);
    renderer.render(painter, rect);
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap drawn(size);
    // A new QPixmap's contents are undefined, so it is cleared before the icon is drawn over it.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return drawn;
  }
  QIconEngine* clone() const override { return new SvgIconEngine(svg); }

 private:
  QByteArray svg;
};

}  // namespace

QIcon SvgIcon(const std::string& svg) {
  // A null icon makes PanelDock::Sync show the button's label instead.
  if (svg.empty() || !QSvgRenderer(QByteArray::fromStdString(svg)).isValid()) return {};
  // QIcon takes ownership of the engine.
  return QIcon(new SvgIconEngine(QByteArray::fromStdString(svg)));
}

void HostButton::mouseReleaseEvent(QMouseEvent* event) {
  // Stored before the base class runs, because it emits clicked from inside this call and the
  // handler reads PressKeys at once.
  keys = event->modifiers();
  QPushButton::mouseReleaseEvent(event);
}

void HostButton::keyPressEvent(QKeyEvent* event) {
  // The modifiers are those held as the key goes down; a click that comes at the key's release
  // still uses them.
  keys = event->modifiers();
  QPushButton::keyPressEvent(event);
}

PanelDock::PanelDock(Desktop& owner, const host::PanelInfo& info, QWidget* parent)
    : QDockWidget(parent), desktop(owner), panel(info.widget) {
  // The id in hexadecimal, so 255 gives "panel-ff". QMainWindow recognises docks by object name
  // when it restores a saved layout, so names must be unique and stay the same.
  setObjectName(QStringLiteral("panel-%1").arg(panel, 0, 16));
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
              QDockWidget::DockWidgetClosable);

  // The title bar carries the fly-out menu.
  auto* bar = new QWidget(this);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(6, 2, 2, 2);
  title = new QLabel(bar);
  layout->addWidget(title, 1);
  if (!info.menu.empty()) {
    menuButton = new QToolButton(bar);
    menuButton->setObjectName(QStringLiteral("panel-menu"));
    menuButton->setArrowType(Qt::DownArrow);
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menu = new QMenu(menuButton);
    menuButton->setMenu(menu);
    // Filled each time it opens, from the button or from the list, so the items' states are
    // current.
    connect(menu, &QMenu::aboutToShow, this, &PanelDock::FillMenu);
    layout->addWidget(menuButton);
  }
  setTitleBarWidget(bar);

  area = new QWidget(this);
  area->setObjectName(QStringLiteral("panel-area"));
  // The area is a plain QWidget, so its resizes are caught in eventFilter and passed to
  // AreaResized.
  area->installEventFilter(this);
  canvas = new QWidget(area);
  canvas->setObjectName(QStringLiteral("panel-canvas"));
  canvas->setAutoFillBackground(true);
  setWidget(area);
  // Must come after the menu is made, since Build gives the list a menu opener only if there is
  // one.
  Build();
  // Proposing a size of zero yields the least the panel accepts, which becomes the smallest room
  // the dock may give it.
  if (auto least = desktop.UI().ProposePanelSize(panel, QdPoint(0, 0)))
    area->setMinimumSize(ToQt(*least));
  Sync();
}

QWidget* PanelDock::Control(WidgetID widget) const {
  auto found = controls.find(widget);
  return found == controls.end() ? nullptr : found->second;
}

QSize PanelDock::PanelSize() const {
  auto info = desktop.UI().Panel(panel);
  // An invalid QSize when the host does not know the panel; AreaResized tests for that.
  return info ? ToQt(info->size) : QSize();
}

void PanelDock::Build() {
  for (const host::FieldInfo& field : desktop.UI().PanelWidgets(panel)) {
    QWidget* control = nullptr;
    if (field.kind == Kind::kListBox) {
      list = new StyleListView(desktop, field.id, canvas);
      list->SetTargetFinder([this](QPoint global) { return TargetAt(global); });
      // The fly-out menu again, at the pointer: FillMenu gives it the same items and states.
      if (menu) list->SetMenuOpener([this](QPoint global) { menu->popup(global); });
      // The button a drag would drop on looks pressed while it takes the drop.
      list->SetTargetShower([this](WidgetID target) {
        // Goes over all buttons, so moving to another target also releases the one that looked
        // pressed before.
        for (const auto& [id, shown] : controls)
          if (auto* button = qobject_cast<QPushButton*>(shown)) button->setDown(id == target);
      });
      control = list;
    } else if (field.kind == Kind::kButton) {
      auto* button = new HostButton(canvas);
      // Copied for the handler, which runs long after field is gone.
      WidgetID id = field.id;
      connect(button, &QPushButton::clicked, this, [this, button, id] {
        if (!this->desktop.Running()) return;
        this->desktop.Done(this->desktop.UI().PressButton(id, KeysOf(button->PressKeys())));
      });
      // Reached by Tab but not focused by a click, so pressing a button leaves the keyboard where
      // it was.
      button->setFocusPolicy(Qt::TabFocus);
      control = button;
    } else if (field.kind == Kind::kStatic) {
      control = new QLabel(canvas);
    } else {
      continue;  // groups only place their children
    }
    control->setObjectName(Q(field.name));
    // The map only finds the controls; the canvas, as their parent, owns them.
    controls[field.id] = control;
  }
}

void PanelDock::Sync() {
  if (!desktop.Running()) return;
  auto info = desktop.UI().Panel(panel);
  if (!info) return;
  QString name = Q(info->title);
  setWindowTitle(name);
  title->setText(name);
  if (menuButton) menuButton->setAccessibleName(Text("kDesktopPanelMenuName", {name}));
  canvas->setGeometry(QRect(QPoint(0, 0), ToQt(info->size)));
  for (const host::FieldInfo& field : desktop.UI().PanelWidgets(panel)) {
    QWidget* control = Control(field.id);
    if (!control) continue;
    // The host's frame is applied anew on each redraw, so the widening for long labels below
    // starts from the original width and does not add up.
    control->setGeometry(ToQt(field.frame));
    control->setEnabled(field.enabled);
    control->setVisible(field.visible);
    QString label = Q(field.label);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      // The resource's icon when it gives one, with the label as the tip and for the screen
      // reader; else the whole label, in a frame widened to the left to hold it.
      if (!field.icon.empty() && !icons.count(field.id)) icons[field.id] = SvgIcon(field.icon);
      // Text that is not valid SVG is kept as a null icon too, so it is not parsed again and the
      // label is used.
      QIcon icon = icons.count(field.id) ? icons[field.id] : QIcon();
      if (!icon.isNull()) {
        // Leaves 4 pixels in the shorter direction but never goes under 8: a 24 by 20 button gets
        // a 16 pixel icon.
        int side = std::max(8, std::min(button->width(), button->height()) - 4);
        button->setIcon(icon);
        button->setIconSize(QSize(side, side));
        button->setText(QString());
      } else {
        int needed = button->fontMetrics().horizontalAdvance(label) + 12;
        if (needed > button->width()) {
          QRect frame = button->geometry();
          // The right edge stays put. A frame at 100 with width 20 ends at 119; if 50 is needed,
          // left becomes 119 + 1 - 50 = 70.
          frame.setLeft(frame.right() + 1 - needed);
          button->setGeometry(frame);
        }
        button->setText(label);
      }
      button->setToolTip(label);
      button->setAccessibleName(label);
    } else if (auto* text = qobject_cast<QLabel*>(control)) {
      text->setText(Q(field.text));
    } else if (control == list) {
      list->setAccessibleName(name);
      list->SetWindowOrigin(QPointF(field.frame.left, field.frame.top));
    }
  }
  if (!list) return;
  list->Sync();
  // Other rows, other whole rows: the room is measured again.
  if (rowHeight != list->RowHeight()) {
    // Zero means the list has not been drawn yet, and the first height is no change to measure
    // again for.
    bool first = rowHeight == 0;
    // Stored before AreaResized, which calls Sync again; that inner call then sees the same height
    // and goes no further.
    rowHeight = list->RowHeight();
    if (!first) AreaResized(area->size());
  }
}

void PanelDock::FillMenu() {
  menu->clear();
  if (!desktop.Running()) return;
  for (const host::MenuItemInfo& item : desktop.UI().MenuItems(panel)) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(Q(item.text));
    action->setEnabled(item.enabled);
    // Checkable only while checked, so other items show no empty check box.
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
    ActionID id = item.action;
    connect(action, &QAction::triggered, this, [this, id] {
      if (!desktop.Running()) return;
      // The modifiers are read when the item is chosen, not when the menu was opened.
      desktop.Done(
          desktop.UI().RunMenuItem(panel, id, KeysOf(QGuiApplication::keyboardModifiers())));
    });
  }
}

bool PanelDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area && event->type() == QEvent::Resize)
    AreaResized(static_cast<QResizeEvent*>(event)->size());
  // The resize is only observed; the event still goes on to the area.
  return QDockWidget::eventFilter(watched, event);
}

void PanelDock::AreaResized(QSize size) {
  // The resizing flag stops recursion, since the Sync below can call back here when the row height
  // changes.
  if (resizing || !desktop.Running() || size.isEmpty()) return;
  resizing = true;
  // The panel view takes what it can of the room: whole rows, a clamped width.
  host::UIResult taken = desktop.UI().ResizePanel(panel, QdPoint(size.width(), size.height()));
  if (!taken) desktop.Refused(taken.message);
  // Redrawn even after a refusal, so the canvas shows the size the host really has.
  Sync();
  resizing = false;
  // A floating panel's window snaps to what the panel took; docked, the room stays the dock's.
  QSize took = PanelSize();
  // A size narrower than the area's minimum is not followed, since the window could not shrink to
  // it.
  if (isFloating() && took.isValid() && took != size && took.width() >= area->minimumWidth()) {
    // Applied as a difference because the dock is larger than the area by its title bar and frame.
    // If 300 by 205 was offered and 300 by 200 taken, the window loses 5 in height.
    QSize grow = took - size;
    // Put off until the current resize event is finished. The dock may be docked again by then,
    // hence the second test, and the timer is dropped if the dock is destroyed.
    QTimer::singleShot(0, this, [this, grow] {
      if (isFloating()) resize(this->size() + grow);
    });
  }
}

WidgetID PanelDock::TargetAt(QPoint global) const {
  for (const auto& [id, control] : controls) {
    // The list is where the drag starts, so it is no target; hidden controls are passed over as
    // well.
    if (control == list || !control->isVisible()) continue;
    if (control->rect().contains(control->mapFromGlobal(global))) return id;
  }
  return kInvalidWidgetID;
}

void PanelDock::keyPressEvent(QKeyEvent* event) {
  const char* key = KeyName(event->key());
  if (key && desktop.Running()) {
    for (const host::FieldInfo& field : desktop.UI().PanelWidgets(panel)) {
      // The first widget that lists the key gets it, in the order the host gives them.
      if (std::find(field.keys.begin(), field.keys.end(), key) == field.keys.end()) continue;
      if (field.enabled) {
        desktop.Done(desktop.UI().PressButton(field.id, KeysOf(event->modifiers())));
      }
      // A disabled button still uses up its key, so the key neither reaches another button nor the
      // dock's default handling.
      return;
    }
  }
  QDockWidget::keyPressEvent(event);
}

}  // namespace kestrum::desktop
