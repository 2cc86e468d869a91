// What the UI's implementation files share: the subsystem's state, dialogs, events, action
// state lists and the drag controller. Not for the shell: it uses UISubsystem.h.
#pragma once

#include <kestrum/Actions.h>
#include <kestrum/DragDrop.h>
#include <kestrum/HostIDs.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/UISubsystem.h"
#include "ui/WidgetNode.h"

namespace kestrum::host {

// A dialog the manager made. The record holds the dialog's boss by an owner reference until
// the dialog has closed and the event that closed it is over.
struct DialogRecord {
  Boss* boss = nullptr;
  PluginID plugIn = 0;
  int32 view = 0;
  std::string name;
  int32 kind = IDialog::kMovableModal;
  bool open = false;
  bool closing = false;
  IControlView* owner = nullptr;  // not referenced: the owner is a panel's view, which outlives it
};

struct PanelRecord {
  PluginID plugIn = 0;
  WidgetID widget = kInvalidWidgetID;
  WidgetID list = kInvalidWidgetID;
  std::string title;
  std::string menu;
  Boss* boss = nullptr;  // held by an owner reference
  bool shown = false;
  uint64 shownVersion = 0;  // counts the changes of shown
};

struct MenuItemRecord {
  ActionID action = 0;
  std::string name;  // the word a script names it by
  std::string text;
  bool separator = false;
};

struct MenuRecord {
  PluginID plugIn = 0;
  std::string name;
  ClassID component = 0;
  std::vector<MenuItemRecord> items;
  Boss* componentBoss = nullptr;  // made when first needed, held by an owner reference
};

struct FlavorHandlerRecord {
  PluginID plugIn = 0;
  uint16 flavor = 0;
  ClassID boss = 0;
};

// A drag a front end makes step by step: its source, its items and the target under the mouse.
struct DragRecord {
  Boss* source = nullptr;  // the list's boss, which outlives the drag
  QdRef<IDragDropSource> sourcePart;
  QdRef<IDragDropController> controller;
  bool content = false;
  Boss* target = nullptr;  // the widget under the mouse; null over none
  QdRef<IDragDropTarget> targetPart;
  bool accepts = false;
  int32 operation = DragDrop::kNoDropOperation;  // what a drop there would do
};

struct UISubsystem::Private {
  Host* host = nullptr;
  std::map<std::pair<PluginID, int32>, nlohmann::json> views;
  std::vector<std::unique_ptr<PanelRecord>> panels;
  std::vector<std::unique_ptr<MenuRecord>> menus;
  std::vector<FlavorHandlerRecord> flavorHandlers;
  // Each module's "icons" table: SVG texts by the names its widgets' "icon" keys give.
  std::map<PluginID, std::map<std::string, std::string>> icons;
  std::vector<std::unique_ptr<DialogRecord>> dialogs;
  std::vector<DialogRecord*> openDialogs;  // in the order opened; the last takes input
  std::unique_ptr<DragRecord> drag;
  // The field the last validation of a dialog refused (kInvalidWidgetID: none), for PressOK.
  DialogRecord* validated = nullptr;
  WidgetID refusedField = kInvalidWidgetID;

  PanelRecord* FindPanel(WidgetID widget) const;
  MenuRecord* FindMenu(const std::string& name) const;
  IActiveContext* Context() const;

  IDialog* CreateDialog(const ResourceSpec& spec, int32 kind, int32 windowStyle, bool16 movable,
                        bool16 floating);
  void OpenDialog(DialogRecord* dialog, IControlView* owner);
  void CloseDialog(DialogRecord* dialog, bool ok);
  // Lets go of the dialogs that have closed (once the event that closed them is over).
  void Collect();
  DialogRecord* FrontDialog() const { return openDialogs.empty() ? nullptr : openDialogs.back(); }
  // Null when input may go to widget; else why it may not.
  std::optional<std::string> RefuseInput(Boss* widget) const;

  // The window point of a row, scrolling it into view first.
  std::optional<QdPoint> RevealRow(WidgetID list, int32 row);
  // Delivers mouse events at a window point through the widget's event handler, then the idle
  // work.
  UIResult Deliver(WidgetID widget, const std::vector<MouseEvent>& events,
                   const QdPoint& windowPoint, const ModifierKeys& keys);

  // A handler boss for the flavor from the resources' flavor handlers, AddRef'd; null when none.
  IDataExchangeHandler* QueryFlavorHandler(uint16 flavor) const;
};

// An event the host delivers; lives on the stack for the length of the call.
class HostEvent final : public IEvent {
 public:
  HostEvent(EventType eventType, SysPoint globalPoint, const ModifierKeys& heldKeys)
      : type(eventType), global(globalPoint), keys(heldKeys) {}
  ~HostEvent() = default;
  IQdUnknown* QueryInterface(QdIID iid) const override {
    return iid == IEvent::kDefaultIID ? const_cast<HostEvent*>(this) : nullptr;
  }
  void AddRef() const override {}
  void Release() const override {}
  EventType GetType() const override { return type; }
  SysPoint GetGlobalMousePoint() const override { return global; }
  bool16 ShiftKeyDown() const override { return keys.shift; }
  bool16 CmdKeyDown() const override { return keys.command; }
  bool16 OptionAltKeyDown() const override { return keys.alt; }

 private:
  EventType type;
  SysPoint global;
  ModifierKeys keys;
};

class ActionStateList final : public IActionStateList {
 public:
  explicit ActionStateList(std::vector<ActionID> actions) {
    for (ActionID action : actions) entries.emplace_back(action, kDisabled);
  }
  ~ActionStateList() override = default;
  int32 Length() const override { return static_cast<int32>(entries.size()); }
  ActionID GetNthAction(int32 index) const override {
    return InRange(index) ? entries[static_cast<std::size_t>(index)].first : 0;
  }
  int16 GetNthActionState(int32 index) const override {
    return InRange(index) ? entries[static_cast<std::size_t>(index)].second
                          : static_cast<int16>(kDisabled);
  }
  void SetNthActionState(int32 index, int16 state) override {
    if (InRange(index)) entries[static_cast<std::size_t>(index)].second = state;
  }

 private:
  bool InRange(int32 index) const { return index >= 0 && index < Length(); }
  std::vector<std::pair<ActionID, int16>> entries;
};

// The drag in progress: its items and the handler that answers for its data.
class DragDropController final : public CQdUnknown<IDragDropController> {
 public:
  explicit DragDropController(IQdUnknown* boss);
  ~DragDropController() override;
  IDataExchangeHandler* QueryFlavorHandler(const uint16& flavor) const override;
  void SetSourceHandler(IDataExchangeHandler* handler) override;
  IQdDataObject* AddDragItem(int32 count) override;
  int32 GetItemCount() const override;
  std::vector<IQdDataObject*> Items() const;

 private:
  std::vector<QdRef<IQdDataObject>> items;
  QdRef<IDataExchangeHandler> sourceHandler;
};

// The row height of the list's nearest panel with a row mode (normal without one).
QdReal RowHeightOf(const WidgetNode* list);
// Why a number field (its IRealNumberControlData) refuses its text, in the current locale.
QdString NumberFieldRefusal(const IQdUnknown* field);
// Whole rows the list's frame shows, and the row at its top for a list of that many rows.
int32 ShownRowsOf(const WidgetNode* list);
int32 FirstRowOf(const WidgetNode* list, int32 rows);

// Tells the host's row mode which mode the panel's saved preferences start it in.
void SetReferenceRowMode(IPanelRowMode* mode, bool16 small);

// Registration of the implementations of each file.
void RegisterWidgetImplementations(ObjectModel& objects);
void RegisterDialogImplementations(ObjectModel& objects);
void RegisterActionImplementations(ObjectModel& objects);
void RegisterDragDropImplementations(ObjectModel& objects);

// Helpers of the subsystem's files.
// Resource numbers are JSON integers or strings in hexadecimal (or decimal).
std::optional<uint32> Number(const nlohmann::json& value);
std::string Text(const nlohmann::json& object, const char* key);
std::string Display(const std::string& keyOrText);
// Takes over the caller's reference as an owner reference.
Boss* Own(Boss* boss);
SysPoint GlobalPoint(Boss* widget, const QdPoint& windowPoint);

// Holds the modifier keys for the length of one event.
class KeysHeld {
 public:
  KeysHeld(Host& running, const ModifierKeys& keys) : host(running) { host.Keys() = keys; }
  ~KeysHeld() { host.Keys() = ModifierKeys{}; }
  KeysHeld(const KeysHeld&) = delete;
  KeysHeld& operator=(const KeysHeld&) = delete;

 private:
  Host& host;
};

}  // namespace kestrum::host
