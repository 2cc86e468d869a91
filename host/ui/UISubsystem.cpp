#include "ui/UISubsystem.h"

#include <kestrum/Alerts.h>
#include <kestrum/Files.h>

#include <cmath>
#include <cstdio>

#include "model/ModelIDs.h"
#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"

namespace kestrum::host {

namespace {

std::string Hex(uint32 value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", value);
  return buffer;
}

// Resource numbers are JSON integers or strings in hexadecimal (or decimal).
std::optional<uint32> Number(const nlohmann::json& value) {
  if (value.is_number_integer()) return static_cast<uint32>(value.get<int64>());
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    unsigned long long number = std::stoull(text, &used, 0);
    if (used != text.size()) return std::nullopt;
    return static_cast<uint32>(number);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<uint32> Field(const nlohmann::json& object, const char* key) {
  return object.is_object() && object.contains(key) ? Number(object[key]) : std::nullopt;
}

std::string Text(const nlohmann::json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string()
             ? object[key].get<std::string>()
             : std::string();
}

std::string Display(const std::string& keyOrText) { return QdString(keyOrText).GetDisplayString(); }

ClassID DefaultBossOf(const std::string& kind) {
  static const std::map<std::string, ClassID> bosses = {
      {"panel", kPanelWidgetBoss},         {"group", kGroupWidgetBoss},
      {"listbox", kListBoxWidgetBoss},     {"button", kButtonWidgetBoss},
      {"text", kTextFieldWidgetBoss},      {"real", kRealFieldWidgetBoss},
      {"dropdown", kDropDownWidgetBoss},   {"checkbox", kCheckBoxWidgetBoss},
      {"radio", kRadioButtonWidgetBoss},   {"static", kStaticTextWidgetBoss},
      {"pagerange", kPageRangeWidgetBoss}, {"dialog", kDialogBoss}};
  auto it = bosses.find(kind);
  return it == bosses.end() ? 0 : it->second;
}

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

// A view's persisted state as a JSON array of values.
class JsonStream final : public IQdStream {
 public:
  explicit JsonStream(nlohmann::json stored, bool isReading)
      : values(std::move(stored)), reading(isReading) {}
  ~JsonStream() override = default;
  bool16 IsReading() const override { return reading; }
  bool16 IsWriting() const override { return !reading; }
  void XferInt32(int32& value) override { Xfer(value); }
  void XferBool(bool16& value) override {
    bool flag = value != 0;
    Xfer(flag);
    value = flag ? kTrue : kFalse;
  }
  void XferReal(QdReal& value) override { Xfer(value); }
  const nlohmann::json& Values() const { return values; }

 private:
  template <class T>
  void Xfer(T& value) {
    if (!reading) {
      values.push_back(value);
    } else if (next < values.size()) {
      const nlohmann::json& stored = values[next++];
      if (stored.is_number() || stored.is_boolean()) value = stored.get<T>();
    }
  }
  nlohmann::json values;
  bool reading;
  std::size_t next = 0;
};

std::vector<BossInterface> WidgetInterfaces(ImplementationID view = kControlViewImpl) {
  return {{IControlView::kDefaultIID, view},
          {ISubject::kDefaultIID, kSubjectImpl},
          {IWidgetParent::kDefaultIID, kWidgetParentImpl},
          {IEventHandler::kDefaultIID, kHostedWidgetEHImpl}};
}

void DefineWidget(ObjectModel& objects, ClassID id, const char* name,
                  std::vector<BossInterface> own, ImplementationID view = kControlViewImpl) {
  BossClass bossClass{id, 0, name, WidgetInterfaces(view)};
  for (const BossInterface& entry : own) {
    auto same = std::find_if(bossClass.interfaces.begin(), bossClass.interfaces.end(),
                             [&](const BossInterface& e) { return e.iid == entry.iid; });
    if (same != bossClass.interfaces.end())
      *same = entry;
    else
      bossClass.interfaces.push_back(entry);
  }
  objects.DefineBossClass(std::move(bossClass));
}

void DefineBossClasses(ObjectModel& objects) {
  const BossInterface panelData{IPanelControlData::kDefaultIID, kPanelControlDataImpl};
  const BossInterface text{ITextControlData::kDefaultIID, kTextImpl};
  const BossInterface triState{ITriStateControlData::kDefaultIID, kTriStateImpl};
  DefineWidget(objects, kPanelWidgetBoss, "kPanelWidgetBoss",
               {panelData, {IPanelRowMode::kDefaultIID, kPanelRowModeImpl}},
               kErasablePanelViewImpl);
  DefineWidget(objects, kGroupWidgetBoss, "kGroupWidgetBoss", {panelData});
  DefineWidget(objects, kListBoxWidgetBoss, "kListBoxWidgetBoss",
               {{IListBoxStrings::kDefaultIID, kListBoxImpl},
                {IListBoxController::kDefaultIID, kListBoxImpl},
                {IListRootNode::kDefaultIID, kListBoxImpl},
                {IListNodeDisplay::kDefaultIID, kListBoxImpl},
                {IEventHandler::kDefaultIID, kListBoxEventHandlerImpl},
                {IDragDropSource::kDefaultIID, kListBoxDragDropSourceImpl}});
  DefineWidget(objects, kButtonWidgetBoss, "kButtonWidgetBoss",
               {triState,
                {IButtonControlData::kDefaultIID, kButtonImpl},
                {IDragDropTarget::kDefaultIID, kButtonDragDropTargetImpl}});
  DefineWidget(objects, kTextFieldWidgetBoss, "kTextFieldWidgetBoss", {text});
  DefineWidget(objects, kRealFieldWidgetBoss, "kRealFieldWidgetBoss",
               {text, {IRealNumberControlData::kDefaultIID, kRealNumberImpl}});
  DefineWidget(objects, kDropDownWidgetBoss, "kDropDownWidgetBoss",
               {{IStringListControlData::kDefaultIID, kStringListImpl},
                {IDropDownSelection::kDefaultIID, kStringListImpl}});
  DefineWidget(objects, kCheckBoxWidgetBoss, "kCheckBoxWidgetBoss", {triState});
  DefineWidget(objects, kRadioButtonWidgetBoss, "kRadioButtonWidgetBoss", {triState});
  DefineWidget(objects, kStaticTextWidgetBoss, "kStaticTextWidgetBoss", {text});
  DefineWidget(objects, kPageRangeWidgetBoss, "kPageRangeWidgetBoss",
               {text, {IPageRangeControlData::kDefaultIID, kPageRangeImpl}});
  DefineWidget(objects, kDialogBoss, "kDialogBoss",
               {panelData,
                {IDialog::kDefaultIID, kDialogImpl},
                {IWindow::kDefaultIID, kDialogImpl},
                {IDialogCommandSequence::kDefaultIID, kDialogCommandSequenceImpl},
                {IDialogWindowOptions::kDefaultIID, kDialogWindowOptionsImpl}});
  objects.DefineBossClass({kDataExchangeHandlerBoss,
                           0,
                           "kDataExchangeHandlerBoss",
                           {{IDataExchangeHandler::kDefaultIID, kDataExchangeHandlerImpl}}});
  objects.DefineBossClass({kActionComponentBoss,
                           0,
                           "kActionComponentBoss",
                           {{IActionComponent::kDefaultIID, kActionComponentImpl}}});
  objects.DefineBossClass({kDragDropControllerBoss,
                           0,
                           "kDragDropControllerBoss",
                           {{IDragDropController::kDefaultIID, kDragDropControllerImpl}}});
  objects.DefineBossClass(
      {kDataObjectBoss, 0, "kDataObjectBoss", {{IQdDataObject::kDefaultIID, kDataObjectImpl}}});
  objects.DefineBossClass({kUIUtilsBoss,
                           0,
                           "kUIUtilsBoss",
                           {{IPanelUtils::kDefaultIID, kPanelUtilsImpl},
                            {IWidgetUtils::kDefaultIID, kWidgetUtilsImpl}}});
}

// Takes over the caller's reference as an owner reference.
Boss* Own(Boss* boss) {
  if (boss) {
    boss->AddOwnerRef();
    boss->Release();
  }
  return boss;
}

Boss* BuildWidget(Host& host, const nlohmann::json& spec, PluginID plugIn, WidgetNode* parent,
                  std::string& error) {
  std::string kind = Text(spec, "kind");
  std::optional<uint32> bossClass = Field(spec, "boss");
  if (!bossClass) bossClass = DefaultBossOf(kind);
  auto id = Field(spec, "id").value_or(kInvalidWidgetID);
  if (!*bossClass) {
    error = "widget " + Hex(id) + ": unknown kind \"" + kind + "\"";
    return nullptr;
  }
  Boss* boss = host.Objects().CreateBoss(*bossClass);
  if (!boss) {
    error = "widget " + Hex(id) + ": cannot make boss class " + Hex(*bossClass);
    return nullptr;
  }
  auto node = std::make_shared<WidgetNode>();
  WidgetNode* raw = node.get();
  node->parent = parent;
  node->plugIn = plugIn;
  node->id = id;
  node->kind = kind;
  node->spec = spec;
  node->spec.erase("children");
  node->visible = parent != nullptr;  // a tree's top shows when its panel or dialog does
  if (spec.contains("frame") && spec["frame"].is_array() && spec["frame"].size() == 4) {
    const auto& f = spec["frame"];
    if (std::all_of(f.begin(), f.end(), [](const auto& v) { return v.is_number(); }))
      node->frame =
          QdRect(f[0].get<QdReal>(), f[1].get<QdReal>(), f[2].get<QdReal>(), f[3].get<QdReal>());
  }
  std::string label = Text(spec, "label");
  node->name = kind != "dialog" && !Text(spec, "name").empty() ? Text(spec, "name")
               : !label.empty()                                ? label
                                                               : Hex(id);
  AttachNode(boss, node);
  boss->OnDestroy([raw](Boss*) {
    std::vector<Boss*> children = std::move(raw->children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (WidgetNode* child = static_cast<WidgetNode*>(NodeOf(*it))) child->parent = nullptr;
      (*it)->ReleaseOwnerRef();
    }
  });

  // What the resource says the widget starts with.
  if (auto* field = boss->Get<ITextControlData>()) {
    std::string start = spec.contains("text") ? Text(spec, "text") : kind == "static" ? label : "";
    field->SetString(QdString(start), kFalse, kFalse, kFalse);
  }
  if (auto* items = boss->Get<IStringListControlData>(); items && spec.contains("items")) {
    for (const auto& item : spec["items"])
      if (item.is_string()) items->AddString(QdString(item.get<std::string>()), -2, kFalse, kFalse);
    if (auto* selection = boss->Get<IDropDownSelection>())
      selection->SelectIndex(0, kFalse, kFalse);
  }
  if (auto* state = boss->Get<ITriStateControlData>(); state && Field(spec, "state"))
    state->SetState(static_cast<int32>(*Field(spec, "state")), kFalse, kFalse);
  if (auto* number = boss->Get<IRealNumberControlData>();
      number && spec.contains("value") && spec["value"].is_number())
    number->SetValue(spec["value"].get<QdReal>(), kFalse, kFalse);

  if (spec.contains("children") && spec["children"].is_array()) {
    for (const auto& childSpec : spec["children"]) {
      Boss* child = BuildWidget(host, childSpec, plugIn, raw, error);
      if (!child) {
        boss->Release();
        return nullptr;
      }
      raw->children.push_back(Own(child));
    }
  }
  return boss;
}

}  // namespace

UISubsystem* CurrentUI() {
  Host* host = Host::Current();
  return host ? host->Find<UISubsystem>() : nullptr;
}

// ---- Private --------------------------------------------------------------------------------

PanelRecord* UISubsystem::Private::FindPanel(WidgetID widget) const {
  for (const auto& panel : panels)
    if (panel->widget == widget) return panel.get();
  return nullptr;
}

MenuRecord* UISubsystem::Private::FindMenu(const std::string& name) const {
  for (const auto& menu : menus)
    if (menu->name == name) return menu.get();
  return nullptr;
}

IActiveContext* UISubsystem::Private::Context() const {
  ISession* session = host ? host->Session() : nullptr;
  return session ? session->GetActiveContext() : nullptr;
}

IDialog* UISubsystem::Private::CreateDialog(const ResourceSpec& spec, int32 kind, int32 windowStyle,
                                            bool16 movable, bool16 floating) {
  host->GetJournal().Record("IDialogManager::CreateNewDialog", {{"locale", spec.locale.GetName()},
                                                                {"plugIn", spec.plugIn},
                                                                {"type", spec.type},
                                                                {"id", spec.id},
                                                                {"initialize", spec.initialize},
                                                                {"kind", kind},
                                                                {"windowStyle", windowStyle},
                                                                {"movable", movable},
                                                                {"floating", floating}});
  if (spec.type != kViewRsrcType) return nullptr;
  auto view = views.find({spec.plugIn, spec.id});
  if (view == views.end() || Text(view->second, "kind") != "dialog") return nullptr;
  std::string error;
  Boss* boss = BuildWidget(*host, view->second, spec.plugIn, nullptr, error);
  if (!boss || !boss->Get<IDialog>()) {
    if (boss) boss->Release();
    return nullptr;
  }
  auto record = std::make_unique<DialogRecord>();
  record->boss = Own(boss);
  record->plugIn = spec.plugIn;
  record->view = spec.id;
  record->name = Text(view->second, "name");
  record->kind = kind;
  static_cast<WidgetNode*>(NodeOf(boss))->dialog = record.get();
  dialogs.push_back(std::move(record));
  return boss->Get<IDialog>();
}

void UISubsystem::Private::OpenDialog(DialogRecord* dialog, IControlView* owner) {
  if (dialog->open || dialog->closing) return;
  WidgetNode* ownerNode = NodeOf(owner);
  host->GetJournal().Record("IDialog::Open",
                            {{"view", dialog->view},
                             {"name", dialog->name},
                             {"owner", ownerNode ? ownerNode->id : kInvalidWidgetID}});
  dialog->owner = owner;
  dialog->open = true;
  openDialogs.push_back(dialog);
  auto* view = dialog->boss->Get<IControlView>();
  view->Show();
  if (auto controller = Query<IDialogController>(dialog->boss))
    controller->InitializeDialogFields(Context());
  if (dialog->open) view->DoAutoAttach();
}

void UISubsystem::Private::CloseDialog(DialogRecord* dialog, bool ok) {
  if (!dialog->open) return;
  dialog->open = false;
  std::erase(openDialogs, dialog);
  auto* view = dialog->boss->Get<IControlView>();
  view->DoAutoDetach();
  view->Hide();
  host->GetJournal().Record("IDialog::Close", {{"view", dialog->view}, {"ok", ok}});
  dialog->closing = true;
}

void UISubsystem::Private::Collect() {
  std::vector<std::unique_ptr<DialogRecord>> done;
  for (auto& dialog : dialogs)
    if (dialog->closing) done.push_back(std::move(dialog));
  std::erase(dialogs, nullptr);
  for (auto& dialog : done) {
    // Nothing stays open behind a dialog that has gone. What it did stays done: only the
    // dialog's own abandon takes its presses back, so a Cancel that forgets to is seen.
    if (auto* sequence = dialog->boss->Get<IDialogCommandSequence>()) {
      if (sequence->GetOpenSequence()) {
        host->GetJournal().Record("UI::SequenceLeftOpen", {{"view", dialog->view}});
        sequence->EndSequence();
      }
    }
    static_cast<WidgetNode*>(NodeOf(dialog->boss))->dialog = nullptr;
    dialog->boss->ReleaseOwnerRef();
  }
}

std::optional<std::string> UISubsystem::Private::RefuseInput(Boss* widget) const {
  DialogRecord* front = FrontDialog();
  WidgetNode* node = NodeOf(widget);
  if (front && front->kind == IDialog::kMovableModal && TopOf(node) != NodeOf(front->boss)) {
    auto* window = front->boss->Get<IWindow>();
    return "a dialog is open: " + (window ? window->GetTitle().GetDisplayString() : front->name);
  }
  if (auto* view = widget->Get<IControlView>(); view && !view->IsVisible())
    return "widget " + Hex(node ? node->id : 0) + " is not shown";
  return std::nullopt;
}

IDataExchangeHandler* UISubsystem::Private::QueryFlavorHandler(uint16 flavor) const {
  for (const FlavorHandlerRecord& record : flavorHandlers) {
    if (record.flavor != flavor) continue;
    Boss* boss = host->Objects().CreateBoss(record.boss);
    if (!boss) continue;
    auto* handler = boss->Get<IDataExchangeHandler>();
    // The boss's first reference goes to the caller.
    if (handler && handler->GetFlavor() == flavor) return handler;
    boss->Release();
  }
  return nullptr;
}

// ---- Subsystem ------------------------------------------------------------------------------

UISubsystem::UISubsystem() : d(std::make_unique<Private>()) {}
UISubsystem::~UISubsystem() = default;

void UISubsystem::Install(Host& host) {
  d->host = &host;
  ObjectModel& objects = host.Objects();
  RegisterWidgetImplementations(objects);
  RegisterDialogImplementations(objects);
  RegisterActionImplementations(objects);
  RegisterDragDropImplementations(objects);
  DefineBossClasses(objects);
  objects.ExtendBossClass(kApplicationBoss, {{IDialogManager::kDefaultIID, kDialogManagerImpl}});
  host.RegisterUtility(IPanelUtils::kDefaultIID, kUIUtilsBoss);
  host.RegisterUtility(IWidgetUtils::kDefaultIID, kUIUtilsBoss);
  // A number field's refusal: ^1 its label, ^2 and ^3 the ends of its range.
  const struct {
    const char* key;
    const char* en;
    const char* de;
  } refusals[] = {
      {"kNumberFieldRange", "^1 please enter a number from ^2 to ^3.",
       "^1 Bitte geben Sie eine Zahl von ^2 bis ^3 ein."},
      {"kNumberFieldMinimum", "^1 please enter a number of at least ^2.",
       "^1 Bitte geben Sie eine Zahl von mindestens ^2 ein."},
      {"kNumberFieldMaximum", "^1 please enter a number of at most ^3.",
       "^1 Bitte geben Sie eine Zahl von höchstens ^3 ein."},
      {"kNumberFieldNumber", "^1 please enter a number.", "^1 Bitte geben Sie eine Zahl ein."},
  };
  for (const auto& refusal : refusals) {
    host.AddStrings("en_US", refusal.key, refusal.en);
    host.AddStrings("de_DE", refusal.key, refusal.de);
  }
  host.OnPlugInLoaded(
      [this](const LoadedPlugIn& plugIn) {
        UIResult result = AddResources(plugIn.id, plugIn.resources);
        return result ? std::string() : result.message;
      },
      [this](PluginID plugIn) { RemoveResources(plugIn); });
  host.AddIdleTask([this] { d->Collect(); });
}

void UISubsystem::Shutdown() {
  CancelDrag();
  while (DialogRecord* front = d->FrontDialog()) d->CloseDialog(front, false);
  for (auto& dialog : d->dialogs) dialog->closing = true;
  d->Collect();
  for (auto it = d->panels.rbegin(); it != d->panels.rend(); ++it)
    if ((*it)->shown) HidePanel((*it)->widget);
  for (auto& panel : d->panels) std::exchange(panel->boss, nullptr)->ReleaseOwnerRef();
  d->panels.clear();
  for (auto& menu : d->menus)
    if (menu->componentBoss) std::exchange(menu->componentBoss, nullptr)->ReleaseOwnerRef();
  d->menus.clear();
  d->views.clear();
  d->flavorHandlers.clear();
}

namespace {

// Every widget of every view: a kind the host knows and a boss class it can make. Walked with
// a stack of its own, as views come from files.
std::string CheckViews(const ObjectModel& objects, const nlohmann::json& views) {
  for (const auto& view : views) {
    std::string named =
        "view " + (view.is_object() && view.contains("id") ? view["id"].dump() : std::string("?"));
    std::vector<const nlohmann::json*> pending{&view};
    while (!pending.empty()) {
      const nlohmann::json& spec = *pending.back();
      pending.pop_back();
      if (!spec.is_object()) return named + ": a widget is not a JSON object";
      std::string widget = "widget " + Hex(Field(spec, "id").value_or(kInvalidWidgetID));
      std::string kind = Text(spec, "kind");
      if (!DefaultBossOf(kind)) return named + ": " + widget + ": unknown kind \"" + kind + "\"";
      ClassID bossClass = Field(spec, "boss").value_or(DefaultBossOf(kind));
      if (!objects.FindBossClass(bossClass))
        return named + ": " + widget + ": unknown boss class " + Hex(bossClass);
      for (const BossInterface& entry : objects.ResolveInterfaces(bossClass))
        if (!objects.FindImplementation(entry.impl))
          return named + ": " + widget + ": boss class " + Hex(bossClass) + ": interface " +
                 std::to_string(entry.iid) + ": unknown implementation " + Hex(entry.impl);
      if (spec.contains("children")) {
        if (!spec["children"].is_array()) return named + ": " + widget + ": children: not a list";
        for (const auto& child : spec["children"]) pending.push_back(&child);
      }
    }
  }
  return {};
}

}  // namespace

void UISubsystem::RemoveResources(PluginID plugIn) {
  for (auto it = d->panels.begin(); it != d->panels.end();) {
    if ((*it)->plugIn != plugIn) {
      ++it;
      continue;
    }
    if ((*it)->shown) HidePanel((*it)->widget);
    std::exchange((*it)->boss, nullptr)->ReleaseOwnerRef();
    it = d->panels.erase(it);
  }
  std::erase_if(d->menus, [&](const std::unique_ptr<MenuRecord>& menu) {
    if (menu->plugIn != plugIn) return false;
    if (menu->componentBoss) std::exchange(menu->componentBoss, nullptr)->ReleaseOwnerRef();
    return true;
  });
  std::erase_if(d->flavorHandlers,
                [&](const FlavorHandlerRecord& handler) { return handler.plugIn == plugIn; });
  std::erase_if(d->views, [&](const auto& entry) { return entry.first.first == plugIn; });
}

UIResult UISubsystem::AddResources(PluginID plugIn, const nlohmann::json& resources) {
  if (!resources.is_object()) return UIResult::Refused("resources are not a JSON object");
  if (resources.contains("views") && resources["views"].is_array())
    if (std::string error = CheckViews(d->host->Objects(), resources["views"]); !error.empty())
      return UIResult::Refused(error);
  std::vector<std::string> errors;
  if (resources.contains("views") && resources["views"].is_array())
    for (const auto& view : resources["views"]) {
      if (auto id = Field(view, "id"))
        d->views[{plugIn, static_cast<int32>(*id)}] = view;
      else
        errors.push_back("a view has no id");
    }
  if (resources.contains("menus") && resources["menus"].is_array())
    for (const auto& menu : resources["menus"]) {
      auto record = std::make_unique<MenuRecord>();
      record->plugIn = plugIn;
      record->name = Text(menu, "name");
      record->component = Field(menu, "component").value_or(kActionComponentBoss);
      if (menu.contains("items") && menu["items"].is_array())
        for (const auto& item : menu["items"]) {
          MenuItemRecord entry;
          entry.separator = item.is_object() && item.value("separator", false);
          entry.action = Field(item, "action").value_or(0);
          entry.text = Text(item, "text");
          entry.name = Text(item, "name");
          record->items.push_back(entry);
        }
      d->menus.push_back(std::move(record));
    }
  if (resources.contains("flavorHandlers") && resources["flavorHandlers"].is_array())
    for (const auto& handler : resources["flavorHandlers"]) {
      auto flavor = Field(handler, "flavor");
      auto boss = Field(handler, "boss");
      if (flavor && boss)
        d->flavorHandlers.push_back({plugIn, static_cast<uint16>(*flavor), *boss});
      else
        errors.push_back("a flavor handler lacks its flavor or boss");
    }
  if (resources.contains("panels") && resources["panels"].is_array())
    for (const auto& panel : resources["panels"]) {
      auto record = std::make_unique<PanelRecord>();
      record->plugIn = plugIn;
      record->widget = Field(panel, "widget").value_or(kInvalidWidgetID);
      record->list = Field(panel, "list").value_or(kInvalidWidgetID);
      record->title = Text(panel, "title");
      record->menu = Text(panel, "menu");
      std::string error;
      Boss* boss = BuildView(plugIn, static_cast<int32>(Field(panel, "view").value_or(0)), &error);
      if (!boss) {
        errors.push_back("panel " + Hex(record->widget) + ": " + error);
        continue;
      }
      // A panel's view is named by the view resource; the panel itself by its widget ID.
      NodeOf(boss)->id = record->widget;
      record->boss = Own(boss);
      d->panels.push_back(std::move(record));
    }
  if (errors.empty()) return {};
  std::string message;
  for (const std::string& error : errors) message += (message.empty() ? "" : "; ") + error;
  return UIResult::Refused(message);
}

Boss* UISubsystem::BuildView(PluginID plugIn, int32 view, std::string* error) {
  auto it = d->views.find({plugIn, view});
  std::string why;
  Boss* boss = nullptr;
  if (it == d->views.end())
    why = "no view " + std::to_string(view) + " in plug-in " + Hex(plugIn);
  else
    boss = BuildWidget(*d->host, it->second, plugIn, nullptr, why);
  if (!boss && error) *error = why;
  return boss;
}

// ---- Widgets --------------------------------------------------------------------------------

Boss* UISubsystem::FindWidgetIn(Boss* top, WidgetID id) {
  Boss* found = nullptr;
  Walk(NodeOf(top), [&](WidgetNode* node) {
    if (!found && node->id == id) found = node->boss;
  });
  return found;
}

Boss* UISubsystem::FindWidget(WidgetID id) const {
  if (DialogRecord* front = d->FrontDialog())
    if (Boss* found = FindWidgetIn(front->boss, id)) return found;
  for (const auto& panel : d->panels)
    if (Boss* found = FindWidgetIn(panel->boss, id)) return found;
  return nullptr;
}

FieldInfo UISubsystem::DescribeWidget(Boss* widget) const {
  FieldInfo info;
  WidgetNode* node = NodeOf(widget);
  if (!node) return info;
  info.id = node->id;
  info.name = node->name;
  info.kind = node->kind;
  info.label = Display(Text(node->spec, "label"));
  if (auto* view = widget->Get<IControlView>()) {
    info.enabled = view->IsEnabled();
    info.visible = view->IsVisible();
  }
  if (auto* text = widget->Get<ITextControlData>())
    info.text = text->GetString().GetDisplayString();
  if (auto* state = widget->Get<ITriStateControlData>()) info.state = state->GetState();
  if (auto* items = widget->Get<IStringListControlData>())
    for (int32 i = 0; i < items->Length(); ++i)
      info.items.push_back(items->GetString(i).GetDisplayString());
  if (auto* selection = widget->Get<IDropDownSelection>())
    info.selectedIndex = selection->GetSelectedIndex();
  if (node->parent) info.parent = node->parent->id;
  QdPoint at = WindowOffset(node->parent);
  info.frame = node->parent ? QdRect(at.x + node->frame.left, at.y + node->frame.top,
                                     at.x + node->frame.right, at.y + node->frame.bottom)
                            : QdRect(0, 0, node->frame.Width(), node->frame.Height());
  if (node->spec.contains("keys") && node->spec["keys"].is_array())
    for (const auto& key : node->spec["keys"])
      if (key.is_string()) info.keys.push_back(key.get<std::string>());
  return info;
}

// ---- Panels ---------------------------------------------------------------------------------

std::vector<PanelInfo> UISubsystem::Panels() const {
  std::vector<PanelInfo> result;
  for (const auto& panel : d->panels) result.push_back(*Panel(panel->widget));
  return result;
}

std::optional<PanelInfo> UISubsystem::Panel(WidgetID widget) const {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return std::nullopt;
  PanelInfo info;
  info.plugIn = panel->plugIn;
  info.widget = panel->widget;
  info.list = panel->list;
  info.title = Display(panel->title);
  info.menu = panel->menu;
  info.shown = panel->shown;
  QdRect frame = panel->boss->Get<IControlView>()->GetFrame();
  info.size = QdPoint(frame.Width(), frame.Height());
  if (auto* mode = panel->boss->Get<IPanelRowMode>()) {
    info.smallRows = mode->IsSmallRowMode();
    info.referenceSmallRows = mode->GetReferenceRowMode();
  }
  return info;
}

Boss* UISubsystem::PanelBoss(WidgetID widget) const {
  PanelRecord* panel = d->FindPanel(widget);
  return panel ? panel->boss : nullptr;
}

UIResult UISubsystem::ShowPanel(WidgetID widget) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  if (panel->shown) return {};
  d->host->GetJournal().Record("UI::ShowPanel", {{"panel", widget}});
  auto* view = panel->boss->Get<IControlView>();
  view->Show();
  panel->shown = true;
  view->DoAutoAttach();
  d->host->RunIdleTasks();
  return {};
}

UIResult UISubsystem::HidePanel(WidgetID widget) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  if (!panel->shown) return {};
  d->host->GetJournal().Record("UI::HidePanel", {{"panel", widget}});
  auto* view = panel->boss->Get<IControlView>();
  view->DoAutoDetach();
  view->Hide();
  panel->shown = false;
  return {};
}

std::optional<QdPoint> UISubsystem::ProposePanelSize(WidgetID widget,
                                                     const QdPoint& proposed) const {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return std::nullopt;
  return panel->boss->Get<IControlView>()->ConstrainProposedSize(proposed);
}

UIResult UISubsystem::ResizePanel(WidgetID widget, const QdPoint& proposed, QdPoint* taken) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  auto* view = panel->boss->Get<IControlView>();
  QdPoint size = view->ConstrainProposedSize(proposed);
  QdRect frame = view->GetFrame();
  view->SetFrame(QdRect(frame.left, frame.top, frame.left + size.x, frame.top + size.y));
  d->host->GetJournal().Record(
      "UI::ResizePanel",
      {{"panel", widget}, {"proposed", {proposed.x, proposed.y}}, {"taken", {size.x, size.y}}});
  if (taken) *taken = size;
  return {};
}

nlohmann::json UISubsystem::SavePanelState(WidgetID widget) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return nullptr;
  JsonStream stream(nlohmann::json::array(), false);
  panel->boss->Get<IControlView>()->ReadWrite(&stream, kErasablePanelViewImpl);
  return stream.Values();
}

UIResult UISubsystem::RestorePanelState(WidgetID widget, const nlohmann::json& state) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  if (!state.is_array()) return UIResult::Refused("a panel's state is a JSON array");
  JsonStream stream(state, true);
  panel->boss->Get<IControlView>()->ReadWrite(&stream, kErasablePanelViewImpl);
  return {};
}

// ---- Lists ----------------------------------------------------------------------------------

namespace {

ListRow RowOf(IListBoxStrings* strings, IListBoxController* controller, int32 row) {
  QdString text = strings->GetString(row);
  return {text.GetDisplayString(), controller && controller->IsSelected(row),
          text.IsTranslatable() != 0};
}

}  // namespace

std::vector<ListRow> UISubsystem::ListRows(WidgetID list) const {
  std::vector<ListRow> rows;
  Boss* boss = FindWidget(list);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  auto* controller = boss ? boss->Get<IListBoxController>() : nullptr;
  if (!strings) return rows;
  for (int32 row = 0; row < strings->GetCount(); ++row)
    rows.push_back(RowOf(strings, controller, row));
  return rows;
}

std::optional<ListInfo> UISubsystem::List(WidgetID list) const {
  Boss* boss = FindWidget(list);
  WidgetNode* node = NodeOf(boss);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!node || !strings) return std::nullopt;
  ListInfo info;
  info.rows = strings->GetCount();
  info.rowHeight = RowHeightOf(node);
  info.firstRow = FirstRowOf(node, info.rows);
  info.shownRows = ShownRowsOf(node);
  info.rowsVersion = node->rowsVersion;
  info.selectionVersion = node->selectionVersion;
  return info;
}

std::optional<ListRow> UISubsystem::Row(WidgetID list, int32 row) const {
  Boss* boss = FindWidget(list);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!strings || row < 0 || row >= strings->GetCount()) return std::nullopt;
  return RowOf(strings, boss->Get<IListBoxController>(), row);
}

UIResult UISubsystem::ScrollList(WidgetID list, int32 firstRow) {
  Boss* boss = FindWidget(list);
  WidgetNode* node = NodeOf(boss);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!node || !strings) return UIResult::Refused("no list " + Hex(list));
  node->firstRow = std::clamp(firstRow, 0, std::max(0, strings->GetCount() - ShownRowsOf(node)));
  return {};
}

std::vector<int32> UISubsystem::ListSelection(WidgetID list) const {
  std::vector<int32> selected;
  Boss* boss = FindWidget(list);
  if (auto* controller = boss ? boss->Get<IListBoxController>() : nullptr)
    controller->GetSelected(selected);
  return selected;
}

std::optional<QdPoint> UISubsystem::RowPoint(WidgetID list, int32 row) const {
  Boss* boss = FindWidget(list);
  WidgetNode* node = NodeOf(boss);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!node || !strings || row < 0 || row >= strings->GetCount()) return std::nullopt;
  int32 shown = row - FirstRowOf(node, strings->GetCount());
  if (shown < 0 || shown >= ShownRowsOf(node)) return std::nullopt;
  QdReal height = RowHeightOf(node);
  QdPoint at = WindowOffset(node);
  QdReal icon = kRowIconWidth;
  return QdPoint(at.x + icon + std::max<QdReal>(0, node->frame.Width() - icon) / 2,
                 at.y + shown * height + height / 2);
}

std::optional<QdPoint> UISubsystem::Private::RevealRow(WidgetID list, int32 row) {
  UISubsystem* ui = host->Find<UISubsystem>();
  if (auto at = ui->RowPoint(list, row)) return at;
  auto info = ui->List(list);
  if (!info || row < 0 || row >= info->rows) return std::nullopt;
  // The least scroll that brings the row into view.
  ui->ScrollList(list, row < info->firstRow ? row : row - info->shownRows + 1);
  return ui->RowPoint(list, row);
}

std::optional<QdRect> UISubsystem::RowFrame(WidgetID list, int32 row) const {
  Boss* boss = FindWidget(list);
  WidgetNode* node = NodeOf(boss);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!node || !strings || row < 0 || row >= strings->GetCount()) return std::nullopt;
  QdReal height = RowHeightOf(node);
  QdPoint at = WindowOffset(node);
  return QdRect(at.x, at.y + row * height, at.x + node->frame.Width(), at.y + (row + 1) * height);
}

UIResult UISubsystem::ClickRow(WidgetID list, int32 row, ModifierKeys keys) {
  auto at = d->RevealRow(list, row);
  if (!at) return UIResult::Refused("list " + Hex(list) + " has no row " + std::to_string(row));
  return ClickAt(list, *at, keys, false);
}

UIResult UISubsystem::DoubleClickRow(WidgetID list, int32 row, ModifierKeys keys) {
  auto at = d->RevealRow(list, row);
  if (!at) return UIResult::Refused("list " + Hex(list) + " has no row " + std::to_string(row));
  return ClickAt(list, *at, keys, true);
}

namespace {

SysPoint GlobalPoint(Boss* widget, const QdPoint& windowPoint) {
  QdPoint global = widget->Get<IControlView>()->WindowToGlobal(windowPoint);
  return {static_cast<int32>(std::lround(global.x)), static_cast<int32>(std::lround(global.y))};
}

}  // namespace

UIResult UISubsystem::Private::Deliver(WidgetID widget, const std::vector<MouseEvent>& events,
                                       const QdPoint& windowPoint, const ModifierKeys& keys) {
  UISubsystem* ui = host->Find<UISubsystem>();
  Boss* boss = ui->FindWidget(widget);
  if (!boss) return UIResult::Refused("no widget " + Hex(widget));
  if (auto why = RefuseInput(boss)) return UIResult::Refused(*why);
  auto handler = Query<IEventHandler>(boss);
  if (!handler || !boss->Get<IControlView>())
    return UIResult::Refused("widget " + Hex(widget) + " takes no clicks");
  SysPoint at = GlobalPoint(boss, windowPoint);
  {
    KeysHeld held(*host, keys);
    for (MouseEvent event : events) {
      switch (event) {
        case MouseEvent::kDown: {
          HostEvent down(IEvent::kLButtonDn, at, keys);
          handler->LButtonDn(&down);
          break;
        }
        case MouseEvent::kUp: {
          HostEvent up(IEvent::kLButtonUp, at, keys);
          handler->LButtonUp(&up);
          break;
        }
        case MouseEvent::kDoubleClick: {
          HostEvent twice(IEvent::kButtonDblClk, at, keys);
          handler->ButtonDblClk(&twice);
          break;
        }
        case MouseEvent::kMove: {
          HostEvent move(IEvent::kMouseMove, at, keys);
          handler->MouseMove(&move);
          break;
        }
      }
    }
  }
  host->RunIdleTasks();
  return {};
}

UIResult UISubsystem::ClickAt(WidgetID widget, const QdPoint& windowPoint, ModifierKeys keys,
                              bool doubleClick) {
  if (FindWidget(widget))
    d->host->GetJournal().Record("UI::Click", {{"widget", widget},
                                               {"point", {windowPoint.x, windowPoint.y}},
                                               {"double", doubleClick},
                                               {"alt", keys.alt},
                                               {"command", keys.command},
                                               {"shift", keys.shift}});
  if (doubleClick)
    return d->Deliver(widget, {MouseEvent::kDown, MouseEvent::kDoubleClick}, windowPoint, keys);
  return d->Deliver(widget, {MouseEvent::kDown}, windowPoint, keys);
}

UIResult UISubsystem::MouseAt(WidgetID widget, MouseEvent event, const QdPoint& windowPoint,
                              ModifierKeys keys) {
  static constexpr const char* kNames[] = {"down", "up", "double", "move"};
  if (FindWidget(widget) && event != MouseEvent::kMove)
    d->host->GetJournal().Record("UI::Mouse", {{"widget", widget},
                                               {"event", kNames[static_cast<int>(event)]},
                                               {"point", {windowPoint.x, windowPoint.y}},
                                               {"alt", keys.alt},
                                               {"command", keys.command},
                                               {"shift", keys.shift}});
  return d->Deliver(widget, {event}, windowPoint, keys);
}

// ---- Panel menu -----------------------------------------------------------------------------

std::vector<MenuItemInfo> UISubsystem::MenuItems(WidgetID widget) {
  std::vector<MenuItemInfo> result;
  PanelRecord* panel = d->FindPanel(widget);
  MenuRecord* menu = panel ? d->FindMenu(panel->menu) : nullptr;
  if (!menu) return result;
  if (!menu->componentBoss)
    menu->componentBoss = Own(d->host->Objects().CreateBoss(menu->component));
  std::vector<ActionID> actions;
  for (const MenuItemRecord& item : menu->items)
    if (!item.separator) actions.push_back(item.action);
  ActionStateList states(actions);
  auto* component = menu->componentBoss ? menu->componentBoss->Get<IActionComponent>() : nullptr;
  if (component) component->UpdateActionStates(d->Context(), &states, SysPoint{}, panel->boss);
  int32 index = 0;
  for (const MenuItemRecord& item : menu->items) {
    MenuItemInfo info;
    info.separator = item.separator;
    if (!item.separator) {
      int16 state = states.GetNthActionState(index++);
      info.action = item.action;
      info.name = item.name;
      info.text = Display(item.text);
      info.enabled = (state & IActionStateList::kEnabled) != 0;
      info.checked = (state & IActionStateList::kChecked) != 0;
    }
    result.push_back(info);
  }
  return result;
}

UIResult UISubsystem::RunMenuItem(WidgetID widget, ActionID action, ModifierKeys keys) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  if (auto why = d->RefuseInput(panel->boss)) return UIResult::Refused(*why);
  std::vector<MenuItemInfo> items = MenuItems(widget);
  auto item = std::find_if(items.begin(), items.end(), [&](const MenuItemInfo& i) {
    return !i.separator && i.action == action;
  });
  if (item == items.end()) return UIResult::Refused("the panel's menu has no item " + Hex(action));
  if (!item->enabled) return UIResult::Refused("the menu item is disabled: " + item->text);
  MenuRecord* menu = d->FindMenu(panel->menu);
  auto* component = menu->componentBoss->Get<IActionComponent>();
  d->host->GetJournal().Record("IActionComponent::DoAction", {{"action", action}});
  {
    KeysHeld held(*d->host, keys);
    component->DoAction(d->Context(), action, SysPoint{}, panel->boss);
  }
  d->host->RunIdleTasks();
  return {};
}

// ---- Buttons --------------------------------------------------------------------------------

UIResult UISubsystem::PressButton(WidgetID button, ModifierKeys keys) {
  Boss* boss = FindWidget(button);
  if (!boss) return UIResult::Refused("no widget " + Hex(button));
  if (auto why = d->RefuseInput(boss)) return UIResult::Refused(*why);
  auto press = Query<IButtonControlData>(boss);
  if (!press) return UIResult::Refused("widget " + Hex(button) + " is not a button");
  if (!boss->Get<IControlView>()->IsEnabled())
    return UIResult::Refused("the button is disabled: " + DescribeWidget(boss).name);
  {
    KeysHeld held(*d->host, keys);
    press->Press();
  }
  d->host->RunIdleTasks();
  return {};
}

// ---- Drag and drop --------------------------------------------------------------------------

DragResult UISubsystem::DragSelection(WidgetID list, WidgetID target, ModifierKeys keys) {
  DragResult drag;
  Boss* from = FindWidget(list);
  Boss* onto = FindWidget(target);
  if (!from || !onto) {
    drag.result = UIResult::Refused("no widget " + Hex(from ? target : list));
    return drag;
  }
  if (auto why = d->RefuseInput(onto)) {
    drag.result = UIResult::Refused(*why);
    return drag;
  }
  if (!Query<IDragDropTarget>(onto)) {
    drag.result = UIResult::Refused("widget " + Hex(target) + " takes no drops");
    return drag;
  }
  // The drag starts on the first row selected, brought into view.
  std::vector<int32> selected = ListSelection(list);
  std::optional<QdPoint> at =
      selected.empty() ? std::nullopt : d->RevealRow(list, selected.front());
  drag.result = BeginDrag(list, at.value_or(QdPoint()), keys);
  if (!drag.result) return drag;
  DragOver(target, keys);
  return Drop(keys);
}

UIResult UISubsystem::BeginDrag(WidgetID source, const QdPoint& windowPoint, ModifierKeys keys) {
  CancelDrag();
  Boss* from = FindWidget(source);
  if (!from) return UIResult::Refused("no widget " + Hex(source));
  if (auto why = d->RefuseInput(from)) return UIResult::Refused(*why);
  auto sourcePart = Query<IDragDropSource>(from);
  if (!sourcePart) return UIResult::Refused("widget " + Hex(source) + " is no drag source");
  KeysHeld held(*d->host, keys);
  HostEvent down(IEvent::kLButtonDn, GlobalPoint(from, windowPoint), keys);
  if (!sourcePart->WillDrag(&down)) return UIResult::Refused("nothing to drag from " + Hex(source));
  Boss* controllerBoss = d->host->Objects().CreateBoss(kDragDropControllerBoss);
  if (!controllerBoss) return UIResult::Refused("cannot start a drag");
  auto record = std::make_unique<DragRecord>();
  record->source = from;
  record->sourcePart = std::move(sourcePart);
  record->controller = Adopt(controllerBoss->Get<IDragDropController>());
  d->host->GetJournal().Record("DragDrop::Start", {{"source", source}});
  record->content = record->sourcePart->AddDragContent(record->controller.get()) != 0;
  d->drag = std::move(record);
  return {};
}

bool UISubsystem::IsDragging() const { return d->drag != nullptr; }

bool UISubsystem::DragOver(WidgetID target, ModifierKeys keys) {
  DragRecord* drag = d->drag.get();
  if (!drag) return false;
  Boss* onto = target == kInvalidWidgetID ? nullptr : FindWidget(target);
  if (onto && d->RefuseInput(onto)) onto = nullptr;
  KeysHeld held(*d->host, keys);
  IDragDropController* controller = drag->controller.get();
  if (onto != drag->target) {
    if (drag->targetPart) drag->targetPart->DoDragLeave(controller);
    drag->target = onto;
    drag->targetPart = onto ? Query<IDragDropTarget>(onto) : QdRef<IDragDropTarget>();
    drag->accepts = false;
    if (drag->targetPart) drag->targetPart->DoDragEnter(controller);
  }
  if (!drag->targetPart) return false;
  DataObjectIterator items(static_cast<DragDropController*>(controller)->Items());
  drag->accepts =
      drag->targetPart->HandleCouldAcceptTypes(&items, drag->sourcePart.get(), controller)
          .Accepts();
  drag->targetPart->DoDragWithin(controller);
  return drag->accepts;
}

DragResult UISubsystem::Drop(ModifierKeys keys) {
  DragResult result;
  std::unique_ptr<DragRecord> drag = std::move(d->drag);
  if (!drag) {
    result.result = UIResult::Refused("no drag is under way");
    return result;
  }
  {
    KeysHeld held(*d->host, keys);
    IDragDropController* controller = drag->controller.get();
    if (drag->targetPart && drag->accepts) {
      result.accepted = true;
      drag->targetPart->HandleProcessDragDropCommand(controller, DragDrop::kDropCommand);
    }
    if (drag->targetPart) drag->targetPart->DoDragLeave(controller);
    WidgetNode* source = NodeOf(drag->source);
    WidgetNode* target = NodeOf(drag->target);
    d->host->GetJournal().Record(
        "DragDrop::End", {{"source", source ? source->id : kInvalidWidgetID},
                          {"target", target ? target->id : kInvalidWidgetID},
                          {"content", drag->content},
                          {"items", static_cast<DragDropController*>(controller)->GetItemCount()},
                          {"accepted", result.accepted}});
  }
  drag.reset();
  d->host->RunIdleTasks();
  return result;
}

void UISubsystem::CancelDrag() {
  if (!d->drag) return;
  d->drag->accepts = false;
  Drop();
}

// ---- Dialogs --------------------------------------------------------------------------------

bool UISubsystem::IsDialogOpen() const { return d->FrontDialog() != nullptr; }

IDialog* UISubsystem::FrontDialog() const {
  DialogRecord* front = d->FrontDialog();
  return front ? front->boss->Get<IDialog>() : nullptr;
}

std::optional<DialogInfo> UISubsystem::Dialog() const {
  DialogRecord* front = d->FrontDialog();
  if (!front) return std::nullopt;
  DialogInfo info;
  info.plugIn = front->plugIn;
  info.view = front->view;
  info.name = Display(front->name);
  auto* window = front->boss->Get<IWindow>();
  info.title = window ? window->GetTitle().GetDisplayString() : info.name;
  info.modal = front->kind == IDialog::kMovableModal;
  WidgetNode* owner = NodeOf(front->owner);
  info.owner = owner ? owner->id : kInvalidWidgetID;
  return info;
}

std::vector<FieldInfo> UISubsystem::PanelWidgets(WidgetID panel) const {
  std::vector<FieldInfo> widgets;
  PanelRecord* record = d->FindPanel(panel);
  if (!record) return widgets;
  Walk(NodeOf(record->boss), [&](WidgetNode* node) {
    if (node->parent) widgets.push_back(DescribeWidget(node->boss));
  });
  return widgets;
}

std::vector<FieldInfo> UISubsystem::DialogFields() const {
  std::vector<FieldInfo> fields;
  DialogRecord* front = d->FrontDialog();
  if (!front) return fields;
  Walk(NodeOf(front->boss), [&](WidgetNode* node) {
    if (node->parent) fields.push_back(DescribeWidget(node->boss));
  });
  return fields;
}

Boss* UISubsystem::FindDialogField(const std::string& field) const {
  DialogRecord* front = d->FrontDialog();
  if (!front) return nullptr;
  if (auto id = Number(nlohmann::json(field)))
    if (Boss* found = FindWidgetIn(front->boss, *id)) return found;
  Boss* found = nullptr;
  Walk(NodeOf(front->boss), [&](WidgetNode* node) {
    if (!found && node->parent && node->name == field) found = node->boss;
  });
  return found;
}

UIResult UISubsystem::SetDialogField(const std::string& field, const std::string& value,
                                     ModifierKeys keys) {
  if (!d->FrontDialog()) return UIResult::Refused("no dialog is open");
  Boss* boss = FindDialogField(field);
  if (!boss) return UIResult::Refused("the dialog has no field " + field);
  if (!boss->Get<IControlView>()->IsEnabled())
    return UIResult::Refused("the field is disabled: " + field);
  WidgetNode* node = NodeOf(boss);
  {
    KeysHeld held(*d->host, keys);
    if (auto* items = boss->Get<IStringListControlData>()) {
      int32 index = -1;
      for (int32 i = 0; i < items->Length() && index < 0; ++i)
        if (items->GetString(i).GetDisplayString() == value ||
            items->GetString(i) == QdString(value))
          index = i;
      if (index < 0)
        if (auto number = Number(nlohmann::json(value));
            number && *number < uint32(items->Length()))
          index = static_cast<int32>(*number);
      if (index < 0) return UIResult::Refused("the drop-down " + field + " has no item " + value);
      if (auto* selection = boss->Get<IDropDownSelection>())
        selection->SelectIndex(index, kTrue, kTrue);
    } else if (auto* state = boss->Get<ITriStateControlData>(); state && node->kind != "button") {
      int32 next = ITriStateControlData::kSelected;
      if (node->kind != "radio") {
        if (value == "off" || value == "0")
          next = ITriStateControlData::kUnselected;
        else if (value == "on" || value == "1")
          next = ITriStateControlData::kSelected;
        else if (value == "mixed")
          next = ITriStateControlData::kMixed;
        else if (value.empty() || value == "toggle")
          next = state->IsSelected() ? ITriStateControlData::kUnselected
                                     : ITriStateControlData::kSelected;
        else
          return UIResult::Refused("a check box is on, off, mixed or toggle, not " + value);
      }
      state->SetState(next, kTrue, kTrue);
    } else if (auto* text = boss->Get<ITextControlData>(); text && node->kind != "static") {
      QdString typed(value);
      typed.SetTranslatable(kFalse);
      text->SetString(typed, kTrue, kTrue, kTrue);
    } else {
      return UIResult::Refused("the field " + field + " cannot be set (press a button instead)");
    }
  }
  d->host->GetJournal().Record("UI::SetField", {{"widget", node->id}, {"value", value}});
  d->host->RunIdleTasks();
  return {};
}

UIResult UISubsystem::PressDialogButton(const std::string& field, ModifierKeys keys) {
  if (!d->FrontDialog()) return UIResult::Refused("no dialog is open");
  Boss* boss = FindDialogField(field);
  if (!boss) return UIResult::Refused("the dialog has no button " + field);
  return PressButton(NodeOf(boss)->id, keys);
}

UIResult UISubsystem::PressOK(ModifierKeys keys) {
  return PressDialogButton(std::to_string(kDialogOKWidgetID), keys);
}

UIResult UISubsystem::PressCancel(ModifierKeys keys) {
  return PressDialogButton(std::to_string(kDialogCancelWidgetID), keys);
}

}  // namespace kestrum::host
