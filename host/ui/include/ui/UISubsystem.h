// Widgets, panels, dialogs, menus, events and drag and drop, and what the shell and the tests do
// with them as a user would: show a panel, click its list, run its menu, press its buttons, drag
// its selection, fill in and close a dialog.
//
// Every action a user takes goes through an entry below; each delivers the host's idle work
// (lazy notifications) once the event has been handled. While a modal dialog is open, actions
// outside that dialog are refused with "a dialog is open: <title>".
#pragma once

#include <kestrum/Dialogs.h>
#include <kestrum/DragDrop.h>

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Host.h"

namespace kestrum::host {

// What an action came to: ok, or refused with a message a user can read.
struct UIResult {
  bool ok = true;
  std::string message;
  explicit operator bool() const { return ok; }
  static UIResult Ok() { return {}; }
  static UIResult Refused(std::string why) { return {false, std::move(why)}; }
};

// What pressing a dialog's OK came to. The press itself is refused only when there was nothing
// to press; a validator that keeps the dialog open names the field at fault, which a front end
// puts the user on.
struct OKResult : UIResult {
  OKResult() = default;
  explicit OKResult(UIResult pressed) : UIResult(std::move(pressed)) {}
  WidgetID refusedField = kInvalidWidgetID;  // kInvalidWidgetID when nothing was refused
  std::string refusedName;  // its short name, as FieldInfo names it; empty when none
};

struct PanelInfo {
  PluginID plugIn = 0;
  WidgetID widget = kInvalidWidgetID;
  WidgetID list = kInvalidWidgetID;  // kInvalidWidgetID when the panel names none
  std::string title;                 // translated
  std::string menu;                  // the menu's name; empty when none
  bool shown = false;
  QdPoint size;  // width, height
  bool smallRows = false;
  bool referenceSmallRows = false;  // the row mode the panel's saved preferences start it in
  // Counts of its changes: equal counts, nothing of that kind to redraw.
  uint64 rowsVersion = 0;       // its list's rows (0 without a list)
  uint64 selectionVersion = 0;  // its list's selection
  uint64 sizeVersion = 0;       // its size or its row mode
  uint64 shownVersion = 0;      // shown or hidden
};

struct ListRow {
  std::string text;  // as the user reads it
  bool selected = false;
  bool translated = false;  // the row's text is a key of the string tables, shown translated
};

// What a front end needs to draw a list without reading every row.
struct ListInfo {
  int32 rows = 0;
  QdReal rowHeight = 0;
  int32 firstRow = 0;   // the row at the top: the list's scroll position
  int32 shownRows = 0;  // whole rows the list's frame shows
  // Counts of the changes of the rows and of the selection: equal counts, nothing to redraw.
  uint64 rowsVersion = 0;
  uint64 selectionVersion = 0;
};

struct MenuItemInfo {
  ActionID action = 0;  // 0 for a separator
  std::string name;     // as the resources name it, for scripts
  std::string text;     // translated
  bool separator = false;
  bool enabled = false;
  bool checked = false;
};

// The kinds of widget a view resource builds, each spelt in the resource as KindName gives it.
enum class WidgetKind {
  kPanel,
  kGroup,
  kListBox,
  kButton,
  kText,
  kReal,
  kDropDown,
  kCheckBox,
  kRadio,
  kStatic,
  kPageRange,
  kDialog
};
// "button", "checkbox", ...: the resource's word for the kind.
KESTRUM_API std::string_view KindName(WidgetKind kind);
// The kind a resource's word names; none for a word the host does not know.
KESTRUM_API std::optional<WidgetKind> KindNamed(std::string_view name);

// A widget of a dialog (or a panel), as the shell prints it.
struct FieldInfo {
  WidgetID id = kInvalidWidgetID;
  std::string name;  // short name: the resource's "name", else its label key, else the hex ID
  WidgetKind kind = WidgetKind::kGroup;
  // Radio buttons are named GROUP-CHOICE: the group is the name up to its first '-', the choice
  // the rest. Both empty for other widgets, and for a name with no '-' or one that starts or
  // ends with it: such a button stands alone.
  std::string group;
  std::string choice;
  std::string label;
  std::string text;                // text and number fields, static text, page ranges
  int32 state = 0;                 // check boxes and radio buttons (2 selected)
  int32 selectedIndex = -1;        // drop-downs
  std::vector<std::string> items;  // drop-downs
  bool enabled = true;
  bool visible = true;
  WidgetID parent = kInvalidWidgetID;  // kInvalidWidgetID at the top of its tree
  QdRect frame;                        // in its window's coordinates
  std::vector<std::string> keys;       // keys that press it, as its resource names them
  std::string icon;  // SVG text of its icon, from its module's "icons" table; empty without one
};

struct DialogInfo {
  PluginID plugIn = 0;
  int32 view = 0;     // the view resource it was built from
  std::string name;   // IDialogController::GetName's
  std::string title;  // the window's
  bool modal = true;
  WidgetID owner = kInvalidWidgetID;  // the owner view's widget ID; 0 without one
};

struct DragResult {
  UIResult result;        // refused when the drag could not start at all
  bool accepted = false;  // the target took the drop
};

// The mouse events a front end delivers one by one.
enum class MouseEvent { kDown, kUp, kDoubleClick, kMove };

class KESTRUM_API UISubsystem : public Subsystem {
 public:
  UISubsystem();
  ~UISubsystem() override;
  const char* Name() const override { return "ui"; }
  // Registers the widget bosses, the host implementations, IPanelUtils and IWidgetUtils, the
  // application's IDialogManager, and a hook that takes each loaded plug-in's resources.
  void Install(Host& host) override;
  // Closes every dialog and releases panels, menus' components and handlers.
  void Shutdown() override;

  // ---- Resources --------------------------------------------------------------------------------
  // Takes views, panels, menus and flavor handlers of a resource file (the loader hook calls it;
  // tests call it with resources of their own). Panels are built at once, hidden. Boss classes
  // and strings are not read here.
  UIResult AddResources(PluginID plugIn, const nlohmann::json& resources);
  // Takes back what AddResources took from the plug-in: its views, menus, handlers and panels.
  void RemoveResources(PluginID plugIn);
  // How much of every plug-in's resources is held: a module refused half-way leaves none.
  struct HeldResources {
    size_t views = 0;
    size_t menus = 0;
    size_t flavorHandlers = 0;
  };
  HeldResources Held() const;
  // A new widget tree from view `view` of the plug-in: its top boss with one reference held by
  // the caller (the tree owns the rest); null when the view is missing or cannot be built.
  Boss* BuildView(PluginID plugIn, int32 view, std::string* error = nullptr);

  // ---- Widgets ----------------------------------------------------------------------------------
  // The widget boss with that ID, searched in the front dialog first, then in the panels; not
  // referenced; null when none.
  Boss* FindWidget(WidgetID id) const;
  // Below (and including) top, in tree order.
  static Boss* FindWidgetIn(Boss* top, WidgetID id);
  FieldInfo DescribeWidget(Boss* widget) const;

  // ---- Panels -----------------------------------------------------------------------------------
  std::vector<PanelInfo> Panels() const;
  std::optional<PanelInfo> Panel(WidgetID panel) const;
  Boss* PanelBoss(WidgetID panel) const;  // not referenced
  // Shows the panel and calls AutoAttach on its widgets' observers, the panel first.
  UIResult ShowPanel(WidgetID panel);
  // Calls AutoDetach on its widgets' observers (in reverse order) and hides it.
  UIResult HidePanel(WidgetID panel);
  // The panel view's ConstrainProposedSize decides; *taken gets the size the panel took. Its
  // widgets follow as their resources bind them to the panel's sides.
  UIResult ResizePanel(WidgetID panel, const QdPoint& proposed, QdPoint* taken = nullptr);
  // The size the panel would take for a proposed one, without taking it.
  std::optional<QdPoint> ProposePanelSize(WidgetID panel, const QdPoint& proposed) const;
  // Writes and reads the panel view's persisted state (size, row mode) as JSON.
  nlohmann::json SavePanelState(WidgetID panel);
  UIResult RestorePanelState(WidgetID panel, const nlohmann::json& state);
  // Reads the panel's state back as if it had been saved in that row size: the panel takes the
  // size, and it becomes the panel's reference row mode.
  UIResult RestorePanelRowMode(WidgetID panel, bool smallRows);

  // ---- Lists ------------------------------------------------------------------------------------
  std::vector<ListRow> ListRows(WidgetID list) const;
  std::optional<ListInfo> List(WidgetID list) const;
  std::optional<ListRow> Row(WidgetID list, int32 row) const;
  // In the order the rows were selected.
  std::vector<int32> ListSelection(WidgetID list) const;
  // Scrolls the list so that firstRow is at its top (as far as the rows allow).
  UIResult ScrollList(WidgetID list, int32 firstRow);
  // A click on a row's text with the keys held (Shift extends, Command toggles), through the
  // list's event handler; a row out of sight is scrolled into view first, as a user would.
  UIResult ClickRow(WidgetID list, int32 row, ModifierKeys keys = {});
  UIResult DoubleClickRow(WidgetID list, int32 row, ModifierKeys keys = {});
  // A click at a point in the window of the widget's panel or dialog.
  UIResult ClickAt(WidgetID widget, const QdPoint& windowPoint, ModifierKeys keys = {},
                   bool doubleClick = false);
  // One mouse event at a point in the widget's window, through its event handler.
  UIResult MouseAt(WidgetID widget, MouseEvent event, const QdPoint& windowPoint,
                   ModifierKeys keys = {});
  // The window point at the middle of a row's text; none while the row is scrolled out of sight.
  std::optional<QdPoint> RowPoint(WidgetID list, int32 row) const;
  // A row's frame in window coordinates, at the row height the panel's row mode gives; none
  // while the row is scrolled out of sight. Its first kRowIconWidth units are the row's icon,
  // the rest its text.
  std::optional<QdRect> RowFrame(WidgetID list, int32 row) const;
  // Scrolls the list as little as brings the row into view, as a user would before aiming at
  // it; the row's frame then.
  std::optional<QdRect> RevealRow(WidgetID list, int32 row);
  static constexpr QdReal kRowIconWidth = 16;

  // ---- Panel menu -------------------------------------------------------------------------------
  // The items of the panel's menu with the states its component gives them now.
  std::vector<MenuItemInfo> MenuItems(WidgetID panel);
  // Runs an item; a disabled one is refused.
  UIResult RunMenuItem(WidgetID panel, ActionID action, ModifierKeys keys = {});

  // ---- Buttons ----------------------------------------------------------------------------------
  // Presses a push button (of the front dialog while one is open, else of a shown panel); a
  // disabled button is refused.
  UIResult PressButton(WidgetID button, ModifierKeys keys = {});

  // ---- Drag and drop ----------------------------------------------------------------------------
  // Drags the list's selection onto the target widget and drops it there when it accepts.
  DragResult DragSelection(WidgetID list, WidgetID target, ModifierKeys keys = {});
  // The same drag in the steps a mouse makes: it starts at a point of the source (a press that
  // has moved), goes over targets (each asked whether it would take the drop; kInvalidWidgetID
  // for none) and ends with the drop on the last target, or is cancelled.
  UIResult BeginDrag(WidgetID source, const QdPoint& windowPoint, ModifierKeys keys = {});
  bool IsDragging() const;
  // Whether the target under the mouse takes the drop now.
  bool DragOver(WidgetID target, ModifierKeys keys = {});
  // What a drop on the target under the mouse would do, as the cursor shows it: one of
  // DragDrop::eDropOperation, never kTargetDropOperation (the widget's declared operation stands
  // in for it); kNoDropOperation while no target takes the drop or no drag is under way.
  int32 DragOperation() const;
  DragResult Drop(ModifierKeys keys = {});
  void CancelDrag();

  // ---- Dialogs ----------------------------------------------------------------------------------
  bool IsDialogOpen() const;
  // The dialog that takes input now (the last opened); null when none. Not referenced.
  IDialog* FrontDialog() const;
  std::optional<DialogInfo> Dialog() const;
  // A panel's widgets in tree order (the panel itself left out).
  std::vector<FieldInfo> PanelWidgets(WidgetID panel) const;
  // The front dialog's widgets in tree order (the dialog itself left out).
  std::vector<FieldInfo> DialogFields() const;
  // A field of the front dialog by widget ID (decimal or 0x hex) or by short name.
  Boss* FindDialogField(const std::string& field) const;
  // Sets a field as a user would: types into a text, number or page-range field (1908), picks a
  // drop-down item (by its text or its index), sets a check box ("on"/"off"/"toggle", or clicks
  // it when value is empty), selects a radio button.
  UIResult SetDialogField(const std::string& field, const std::string& value,
                          ModifierKeys keys = {});
  // Presses a button of the front dialog.
  UIResult PressDialogButton(const std::string& field, ModifierKeys keys = {});
  // Presses OK; when the dialog's validator refuses a field, the dialog stays open and the
  // result names that field.
  OKResult PressOK(ModifierKeys keys = {});
  UIResult PressCancel(ModifierKeys keys = {});

  // ---- Host side of the contract (called by the implementations) --------------------------------
  struct Private;
  Private& State() { return *d; }

 private:
  std::unique_ptr<Private> d;
};

// The running host's UI subsystem; null when none.
KESTRUM_API UISubsystem* CurrentUI();

}  // namespace kestrum::host
