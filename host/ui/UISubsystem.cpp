// The UI's machinery: widget boss classes, resources, views, and the records of panels, menus
// and dialogs. What a user does with them (the input driver) is in the Input*.cpp files.
#include "ui/UISubsystem.h"

#include <kestrum/Alerts.h>
#include <kestrum/Files.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "model/ModelIDs.h"
#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"

namespace kestrum::host {

// Resource numbers are JSON integers or strings in hexadecimal (or decimal).
std::optional<uint32> Number(const nlohmann::json& value) {
  // The cast keeps the low 32 bits, so a JSON -1 becomes 0xFFFFFFFF. Callers that want a signed
  // value cast it back to int32 and get -1 again.
  if (value.is_number_integer()) return static_cast<uint32>(value.get<int64>());
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    // Base 0 lets the prefix pick the base: "0x1F" and "31" both give 31, and a leading 0 without
    // an x means octal.
    unsigned long long number = std::stoull(text, &used, 0);
    // stoull stops quietly at the first character it can't use. For "31px" it reports 2 characters
    // used out of 4, so the text is refused rather than read as 31.
    if (used != text.size()) return std::nullopt;
    return static_cast<uint32>(number);
  } catch (const std::exception&) {
    // stoull throws when the text has no number at its start or the number is too big. Both come
    // out as "no number", the same as a value of the wrong type.
    return std::nullopt;
  }
}

// Gives an empty string for a missing key, a value that isn't a string and an object that isn't
// one, so callers that must tell "missing" from "empty" test contains() themselves. The contains()
// test must come before object[key], as indexing a const JSON object by a missing key is
// undefined.
std::string Text(const nlohmann::json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string()
             ? object[key].get<std::string>()
             : std::string();
}

std::string Display(const std::string& keyOrText) { return QdString(keyOrText).GetDisplayString(); }

// Takes over the caller's reference as an owner reference.
Boss* Own(Boss* boss) {
  if (boss) {
    // The owner reference is taken before the plain one is given up, so the boss has a holder
    // throughout. After this the caller must pair it with ReleaseOwnerRef, not Release.
    boss->AddOwnerRef();
    boss->Release();
  }
  return boss;
}

namespace {

// Empty for a missing key as well as for an unreadable number. Callers choose the fallback with
// value_or, so a malformed ID is treated like an absent one.
std::optional<uint32> Field(const nlohmann::json& object, const char* key) {
  return object.is_object() && object.contains(key) ? Number(object[key]) : std::nullopt;
}

// One row ties together the name used in resources, the enum value and the default boss class.
// KindNamed, EntryOf and DefaultBossOf all read this table, so a new kind needs a row here and a
// boss class defined in DefineBossClasses.
struct KindEntry {
  std::string_view name;
  WidgetKind kind;
  ClassID boss;  // the boss a widget of the kind is made of unless its resource names another
};
constexpr KindEntry kKinds[] = {
    {"panel", WidgetKind::kPanel, kPanelWidgetBoss},
    {"group", WidgetKind::kGroup, kGroupWidgetBoss},
    {"listbox", WidgetKind::kListBox, kListBoxWidgetBoss},
    {"button", WidgetKind::kButton, kButtonWidgetBoss},
    {"text", WidgetKind::kText, kTextFieldWidgetBoss},
    {"real", WidgetKind::kReal, kRealFieldWidgetBoss},
    {"dropdown", WidgetKind::kDropDown, kDropDownWidgetBoss},
    {"checkbox", WidgetKind::kCheckBox, kCheckBoxWidgetBoss},
    {"radio", WidgetKind::kRadio, kRadioButtonWidgetBoss},
    {"static", WidgetKind::kStatic, kStaticTextWidgetBoss},
    {"pagerange", WidgetKind::kPageRange, kPageRangeWidgetBoss},
    {"dialog", WidgetKind::kDialog, kDialogBoss},
};

const KindEntry* EntryOf(WidgetKind kind) {
  for (const KindEntry& entry : kKinds)
    if (entry.kind == kind) return &entry;
  return nullptr;
}

// Returns 0 for an unknown name, which callers test as "no such kind". EntryOf can't return null
// here, because KindNamed found the kind in the same table.
ClassID DefaultBossOf(const std::string& kind) {
  std::optional<WidgetKind> known = KindNamed(kind);
  return known ? EntryOf(*known)->boss : 0;
}

// GROUP-CHOICE: split at the first '-', both sides needed.
void ReadGroupAndChoice(WidgetNode& node) {
  // For example, a radio button named "size-a4-landscape" gets group "size" and choice
  // "a4-landscape". Names such as "-a4" or "size-", and widgets of other kinds, leave both fields
  // as they were.
  size_t dash = node.name.find('-');
  if (node.kind != WidgetKind::kRadio || dash == std::string::npos || dash == 0 ||
      dash + 1 == node.name.size())
    return;
  node.group = node.name.substr(0, dash);
  node.choice = node.name.substr(dash + 1);
}

// The four interfaces that widget classes start from. Just the view implementation can be swapped
// through the argument; other replacements go through DefineWidget's own list.
std::vector<BossInterface> WidgetInterfaces(ImplementationID view = kControlViewImpl) {
  return {{IControlView::kDefaultIID, view},
          {ISubject::kDefaultIID, kSubjectImpl},
          {IWidgetParent::kDefaultIID, kWidgetParentImpl},
          {IEventHandler::kDefaultIID, kHostedWidgetEHImpl}};
}

// Builds the class from the common widget interfaces and then lays its own entries over them. An
// entry whose IID is already there replaces the common one, and others are appended, so the list
// doesn't end up with two implementations for one IID.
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

// Defines the widget classes that kKinds names as defaults, then the helper bosses that aren't
// widgets. The latter go straight to DefineBossClass, so they don't get the common widget
// interfaces.
void DefineBossClasses(ObjectModel& objects) {
  const BossInterface panelData{IPanelControlData::kDefaultIID, kPanelControlDataImpl};
  const BossInterface text{ITextControlData::kDefaultIID, kTextImpl};
  const BossInterface triState{ITriStateControlData::kDefaultIID, kTriStateImpl};
  // The view argument replaces the plain control view, so panels differ from the other widgets in
  // how their view is implemented, not just in their extra interfaces.
  DefineWidget(objects, kPanelWidgetBoss, "kPanelWidgetBoss",
               {panelData, {IPanelRowMode::kDefaultIID, kPanelRowModeImpl}},
               kErasablePanelViewImpl);
  DefineWidget(objects, kGroupWidgetBoss, "kGroupWidgetBoss", {panelData});
  // One implementation, kListBoxImpl, serves the strings, controller, root node and node display
  // interfaces. The IEventHandler entry takes the place of the common hosted-widget handler.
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
  // A dialog is a widget too, with the common view and parent interfaces. That is why BuildWidget
  // can make it and why OpenDialog and CloseDialog can work through its IControlView.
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

// Builds a widget and, by recursion, its children. On success the caller gets a plain reference
// and must pass it to Own or release it. On failure it returns null, with error telling of the
// widget that failed, which may lie deep in the tree.
Boss* BuildWidget(Host& host, const nlohmann::json& spec, PluginID plugIn, WidgetNode* parent,
                  std::string& error) {
  std::string kind = Text(spec, "kind");
  std::optional<WidgetKind> known = KindNamed(kind);
  std::optional<uint32> bossClass = Field(spec, "boss");
  if (!bossClass) bossClass = DefaultBossOf(kind);
  auto id = Field(spec, "id").value_or(kInvalidWidgetID);
  // The kind must be known even when the resource names its own boss class, since the node's kind
  // comes from it. A boss field of 0 is refused here as well.
  if (!known || !*bossClass) {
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
  node->kind = *known;
  node->spec = spec;
  // The children get nodes and specs of their own, so keeping them here would store each subtree
  // again at every level above it.
  node->spec.erase("children");
  node->visible = parent != nullptr;  // a tree's top shows when its panel or dialog does
  // A frame that isn't exactly four numbers is ignored, and the node keeps its default frame. The
  // order is left, top, right, bottom.
  if (spec.contains("frame") && spec["frame"].is_array() && spec["frame"].size() == 4) {
    const auto& f = spec["frame"];
    if (std::all_of(f.begin(), f.end(), [](const auto& v) { return v.is_number(); }))
      node->frame =
          QdRect(f[0].get<QdReal>(), f[1].get<QdReal>(), f[2].get<QdReal>(), f[3].get<QdReal>());
  }
  std::string label = Text(spec, "label");
  // The name is the resource's name, else its label, else its ID in hexadecimal, so it isn't left
  // empty. For a dialog the resource's name is passed over here; CreateDialog puts it in the
  // dialog's record instead.
  node->name = *known != WidgetKind::kDialog && !Text(spec, "name").empty() ? Text(spec, "name")
               : !label.empty()                                             ? label
                                                                            : Hex(id);
  // Must follow the name, which it splits, and the kind, which it tests.
  ReadGroupAndChoice(*node);
  AttachNode(boss, node);
  // Runs when the boss is destroyed and gives back the owner references taken for the children
  // below. It holds the node by raw pointer, so the node must still exist when the handler runs.
  boss->OnDestroy([raw](Boss*) {
    // The list is moved out first, so code that runs while the children go doesn't find
    // half-released entries in the node.
    std::vector<Boss*> children = std::move(raw->children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      // Someone else may hold a child beyond its parent's end, so its parent pointer is cleared
      // before the reference is given up and can't dangle.
      if (WidgetNode* child = static_cast<WidgetNode*>(NodeOf(*it))) child->parent = nullptr;
      (*it)->ReleaseOwnerRef();
    }
  });

  // What the resource says the widget starts with.
  if (auto* field = boss->Get<ITextControlData>()) {
    // The presence of "text" decides, not its content: a static text with "text" set to "" starts
    // empty, and one without the key shows its label. Other text widgets start empty without it.
    std::string start = spec.contains("text")           ? Text(spec, "text")
                        : *known == WidgetKind::kStatic ? label
                                                        : "";
    field->SetString(QdString(start), kFalse, kFalse, kFalse);
  }
  if (auto* items = boss->Get<IStringListControlData>(); items && spec.contains("items")) {
    // Entries that aren't strings are skipped, so positions in the finished list can differ from
    // those in the resource.
    for (const auto& item : spec["items"])
      if (item.is_string()) items->AddString(QdString(item.get<std::string>()), -2, kFalse, kFalse);
    if (auto* selection = boss->Get<IDropDownSelection>())
      selection->SelectIndex(0, kFalse, kFalse);
  }
  // Field accepts a number or a string, and the cast to int32 restores a negative state: -1 is
  // read as 0xFFFFFFFF and set as -1.
  if (auto* state = boss->Get<ITriStateControlData>(); state && Field(spec, "state"))
    state->SetState(static_cast<int32>(*Field(spec, "state")), kFalse, kFalse);
  if (auto* number = boss->Get<IRealNumberControlData>();
      number && spec.contains("value") && spec["value"].is_number())
    number->SetValue(spec["value"].get<QdReal>(), kFalse, kFalse);

  if (spec.contains("children") && spec["children"].is_array()) {
    for (const auto& childSpec : spec["children"]) {
      Boss* child = BuildWidget(host, childSpec, plugIn, raw, error);
      if (!child) {
        // Gives up the half-built widget. If this was its last reference, the destroy handler
        // above also releases the children already added, and each level up does the same in turn.
        boss->Release();
        return nullptr;
      }
      // The parent now owns the child. The order in the resource is kept, and the destroy handler
      // releases the children in reverse.
      raw->children.push_back(Own(child));
    }
  }
  return boss;
}

}  // namespace

// Null when no host is current, so callers must test the result.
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

// Null without a host or a session. OpenDialog passes the result on unchecked, so a dialog
// controller can be handed a null context.
IActiveContext* UISubsystem::Private::Context() const {
  ISession* session = host ? host->Session() : nullptr;
  return session ? session->GetActiveContext() : nullptr;
}

// Builds a dialog from a loaded view without showing it. The record in dialogs owns the boss, so
// the returned interface carries no reference for the caller and stays good until Collect drops
// the record. The window style and the movable and floating flags go to the journal alone.
IDialog* UISubsystem::Private::CreateDialog(const ResourceSpec& spec, int32 kind, int32 windowStyle,
                                            bool16 movable, bool16 floating) {
  // Recorded before the checks, so requests that end in null appear in the journal too.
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
  // A view must belong to the given plug-in and have the kind "dialog"; panel views live in the
  // same map and are turned away here.
  if (view == views.end() || Text(view->second, "kind") != "dialog") return nullptr;
  std::string error;
  Boss* boss = BuildWidget(*host, view->second, spec.plugIn, nullptr, error);
  if (!boss || !boss->Get<IDialog>()) {
    // A resource may name a boss class of its own, which need not have IDialog. Such a boss still
    // carries the plain reference from BuildWidget and must be released.
    if (boss) boss->Release();
    return nullptr;
  }
  auto record = std::make_unique<DialogRecord>();
  record->boss = Own(boss);
  record->plugIn = spec.plugIn;
  record->view = spec.id;
  record->name = Text(view->second, "name");
  record->kind = kind;
  // Lets code that holds a widget of the tree reach the record. Collect clears the pointer before
  // the record goes.
  static_cast<WidgetNode*>(NodeOf(boss))->dialog = record.get();
  dialogs.push_back(std::move(record));
  return boss->Get<IDialog>();
}

void UISubsystem::Private::OpenDialog(DialogRecord* dialog, IControlView* owner) {
  // A dialog opens once. CloseDialog sets closing and nothing here resets it, so a closed dialog
  // waits for Collect and can't be opened again.
  if (dialog->open || dialog->closing) return;
  WidgetNode* ownerNode = NodeOf(owner);
  host->GetJournal().Record("IDialog::Open",
                            {{"view", dialog->view},
                             {"name", dialog->name},
                             {"owner", ownerNode ? ownerNode->id : kInvalidWidgetID}});
  dialog->owner = owner;
  dialog->open = true;
  // The dialog is marked open and listed before its view is shown and its controller runs, so code
  // called from there already finds it open and can close it.
  openDialogs.push_back(dialog);
  auto* view = dialog->boss->Get<IControlView>();
  view->Show();
  if (auto controller = Query<IDialogController>(dialog->boss))
    controller->InitializeDialogFields(Context());
  // Filling the fields may have closed the dialog. CloseDialog then has already detached it, and
  // attaching now would leave it attached with nothing to detach it. The record is still there to
  // be read, because closing merely marks it.
  if (dialog->open) view->DoAutoAttach();
}

void UISubsystem::Private::CloseDialog(DialogRecord* dialog, bool ok) {
  if (!dialog->open) return;
  // Cleared before the view is detached and hidden, so a second close called from those steps
  // returns at the test above and the close is recorded once.
  dialog->open = false;
  std::erase(openDialogs, dialog);
  auto* view = dialog->boss->Get<IControlView>();
  view->DoAutoDetach();
  view->Hide();
  host->GetJournal().Record("IDialog::Close", {{"view", dialog->view}, {"ok", ok}});
  // Marks the record instead of deleting it, since the caller may be running inside the dialog's
  // own code. Collect frees it later.
  dialog->closing = true;
}

// Frees the dialogs marked as closing. Called from the idle task and from Shutdown.
void UISubsystem::Private::Collect() {
  // The finished records are moved out of dialogs before their bosses are released, so code run by
  // a release can change dialogs without upsetting a loop over it.
  std::vector<std::unique_ptr<DialogRecord>> done;
  for (auto& dialog : dialogs)
    if (dialog->closing) done.push_back(std::move(dialog));
  // Moving a unique_ptr out leaves null behind; this removes those empty slots.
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
    // The boss may outlive this call if someone else holds a reference, while the record ends with
    // done. The back pointer has to go first.
    static_cast<WidgetNode*>(NodeOf(dialog->boss))->dialog = nullptr;
    dialog->boss->ReleaseOwnerRef();
  }
}

// Returns the reason why input to the widget is refused, or nothing when it may go ahead.
std::optional<std::string> UISubsystem::Private::RefuseInput(Boss* widget) const {
  DialogRecord* front = FrontDialog();
  WidgetNode* node = NodeOf(widget);
  // Just a movable modal dialog in front blocks input, and then for widgets outside its own tree.
  // The test compares the top of the widget's tree with the dialog's node.
  if (front && front->kind == IDialog::kMovableModal && TopOf(node) != NodeOf(front->boss)) {
    auto* window = front->boss->Get<IWindow>();
    return "a dialog is open: " + (window ? window->GetTitle().GetDisplayString() : front->name);
  }
  // A widget whose boss has no IControlView can't be asked and passes this test.
  if (auto* view = widget->Get<IControlView>(); view && !view->IsVisible())
    return "widget " + Hex(node ? node->id : 0) + " is not shown";
  return std::nullopt;
}

// Tries the records in the order they were added and returns the first handler that fits. The
// caller owns the returned reference and must release its boss.
IDataExchangeHandler* UISubsystem::Private::QueryFlavorHandler(uint16 flavor) const {
  for (const FlavorHandlerRecord& record : flavorHandlers) {
    // The flavor in the resource is a cheap filter that avoids making bosses. The handler is still
    // asked below, and one that reports another flavor is released and the search goes on.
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
// Defaulted here because unique_ptr needs the complete Private type to delete it.
UISubsystem::~UISubsystem() = default;

// Registers the implementations first and then the boss classes that name them, and hooks the UI
// into the host's plug-in loading and idle work. The callbacks capture this, so the subsystem must
// live as long as the host may call them.
void UISubsystem::Install(Host& host) {
  d->host = &host;
  ObjectModel& objects = host.Objects();
  RegisterWidgetImplementations(objects);
  RegisterDialogImplementations(objects);
  RegisterActionImplementations(objects);
  RegisterDragDropImplementations(objects);
  DefineBossClasses(objects);
  // Adds the dialog manager to the application boss, which is defined elsewhere, rather than
  // defining a new class.
  objects.ExtendBossClass(kApplicationBoss, {{IDialogManager::kDefaultIID, kDialogManagerImpl}});
  host.RegisterUtility(IPanelUtils::kDefaultIID, kUIUtilsBoss);
  host.RegisterUtility(IWidgetUtils::kDefaultIID, kUIUtilsBoss);
  // A number field's refusal: ^1 its label, ^2 and ^3 the ends of its range (for the form the
  // locale writes numbers in, ^2 an example).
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
      {"kNumberFieldForm", "^1 please enter a number like ^2.",
       "^1 Bitte geben Sie eine Zahl wie ^2 ein."},
  };
  for (const auto& refusal : refusals) {
    host.AddStrings("en_US", refusal.key, refusal.en);
    host.AddStrings("de_DE", refusal.key, refusal.de);
  }
  host.OnPlugInLoaded(
      [this](const LoadedPlugIn& plugIn) {
        // An empty string tells the host that the resources were accepted; otherwise it gets the
        // message of the refusal.
        UIResult result = AddResources(plugIn.id, plugIn.resources);
        return result ? std::string() : result.message;
      },
      [this](PluginID plugIn) { RemoveResources(plugIn); });
  // Closed dialogs are freed in idle time, outside the call that closed them.
  host.AddIdleTask([this] { d->Collect(); });
}

// Takes things down from the most temporary to the most basic: the drag, open dialogs, other
// dialogs, shown panels, then the records. The loop over the front dialog ends because CloseDialog
// takes each one off the open list.
void UISubsystem::Shutdown() {
  CancelDrag();
  while (DialogRecord* front = d->FrontDialog()) d->CloseDialog(front, false);
  // Dialogs that were created but not opened are marked as well, so Collect frees them along with
  // the closed ones.
  for (auto& dialog : d->dialogs) dialog->closing = true;
  d->Collect();
  // All panels are hidden before the first is released, so hiding one doesn't meet another whose
  // boss has already gone.
  for (auto it = d->panels.rbegin(); it != d->panels.rend(); ++it)
    if ((*it)->shown) HidePanel((*it)->widget);
  // The pointer is set to null before the release, so code that runs during it finds no boss
  // instead of one being destroyed.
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
    // The last child added is taken first, so with children a and b, b is checked before a. With
    // several bad widgets, the one reported need not be the first in the resource.
    std::vector<const nlohmann::json*> pending{&view};
    while (!pending.empty()) {
      const nlohmann::json& spec = *pending.back();
      pending.pop_back();
      if (!spec.is_object()) return named + ": a widget is not a JSON object";
      std::string widget = "widget " + Hex(Field(spec, "id").value_or(kInvalidWidgetID));
      std::string kind = Text(spec, "kind");
      // The same test as in BuildWidget: naming a boss class doesn't excuse an unknown kind.
      if (!DefaultBossOf(kind)) return named + ": " + widget + ": unknown kind \"" + kind + "\"";
      ClassID bossClass = Field(spec, "boss").value_or(DefaultBossOf(kind));
      if (!objects.FindBossClass(bossClass))
        return named + ": " + widget + ": unknown boss class " + Hex(bossClass);
      // A class can be defined and still name an implementation that isn't registered. Looking
      // each one up here reports it with its view and widget before any boss is made.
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
  // An empty string means that nothing was wrong.
  return {};
}

}  // namespace

// Undoes AddResources for one plug-in: panels, menus, flavor handlers, views and icons.
void UISubsystem::RemoveResources(PluginID plugIn) {
  for (auto it = d->panels.begin(); it != d->panels.end();) {
    if ((*it)->plugIn != plugIn) {
      ++it;
      continue;
    }
    // The iterator is kept across hiding and releasing the panel, so neither may add or remove
    // entries in panels. The panel is hidden while its boss and record are still whole.
    if ((*it)->shown) HidePanel((*it)->widget);
    std::exchange((*it)->boss, nullptr)->ReleaseOwnerRef();
    it = d->panels.erase(it);
  }
  std::erase_if(d->menus, [&](const std::unique_ptr<MenuRecord>& menu) {
    if (menu->plugIn != plugIn) return false;
    // The component boss may be null. If it is there, its owner reference must be given back here,
    // as erasing the record doesn't do it.
    if (menu->componentBoss) std::exchange(menu->componentBoss, nullptr)->ReleaseOwnerRef();
    return true;
  });
  std::erase_if(d->flavorHandlers,
                [&](const FlavorHandlerRecord& handler) { return handler.plugIn == plugIn; });
  // The key is the pair of plug-in and view ID, so another plug-in's view with the same ID stays.
  std::erase_if(d->views, [&](const auto& entry) { return entry.first.first == plugIn; });
  d->icons.erase(plugIn);
}

UISubsystem::HeldResources UISubsystem::Held() const {
  return {d->views.size(), d->menus.size(), d->flavorHandlers.size()};
}

// Works in two stages. Resources that aren't an object or hold a bad view are refused before
// anything is stored. Later errors are gathered while the sound entries are still added, so a
// refusal from that stage can leave entries behind, which RemoveResources takes out.
UIResult UISubsystem::AddResources(PluginID plugIn, const nlohmann::json& resources) {
  if (!resources.is_object()) return UIResult::Refused("resources are not a JSON object");
  if (resources.contains("views") && resources["views"].is_array())
    if (std::string error = CheckViews(d->host->Objects(), resources["views"]); !error.empty())
      return UIResult::Refused(error);
  std::vector<std::string> errors;
  // Indexing creates the plug-in's table even if it has no icons. The reference stays good below,
  // as a std::map doesn't move its entries.
  std::map<std::string, std::string>& icons = d->icons[plugIn];
  if (resources.contains("icons")) {
    if (!resources["icons"].is_object())
      errors.push_back("\"icons\" is not an object of SVG texts");
    // Must run before the widgets' icons are checked, since that check looks names up in this
    // table. The test for "<svg" anywhere in the text is a rough one, not a parse.
    for (const auto& [name, svg] : resources["icons"].items()) {
      if (svg.is_string() && svg.get<std::string>().find("<svg") != std::string::npos)
        icons[name] = svg.get<std::string>();
      else
        errors.push_back("icon \"" + name + "\" is not an SVG text");
    }
  }
  // A widget's icon names an entry of the table; one it does not find is told by its widget.
  std::function<void(const nlohmann::json&)> checkIcons = [&](const nlohmann::json& widget) {
    // An icon error doesn't stop the view from being stored. DescribeWidget leaves the icon unset
    // for a name it can't find.
    if (widget.contains("icon")) {
      const auto& icon = widget["icon"];
      std::string where = widget.contains("name") && widget["name"].is_string()
                              ? "widget \"" + widget["name"].get<std::string>() + "\""
                              : std::string("a widget");
      if (!icon.is_string())
        errors.push_back(where + ": \"icon\" is not the name of an icon");
      else if (!icons.count(icon.get<std::string>()))
        errors.push_back(where + ": no icon \"" + icon.get<std::string>() + "\" in \"icons\"");
    }
    if (widget.contains("children") && widget["children"].is_array())
      for (const auto& child : widget["children"]) checkIcons(child);
  };
  if (resources.contains("views") && resources["views"].is_array())
    for (const auto& view : resources["views"]) checkIcons(view);
  if (resources.contains("views") && resources["views"].is_array())
    for (const auto& view : resources["views"]) {
      // A later view with the same ID replaces the earlier one. Views have to be stored before the
      // panels are read, because BuildView looks them up. The ID is cast to int32 here and there
      // alike, so large IDs match too.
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
      // A menu that names no component uses the host's own action component class.
      record->component = Field(menu, "component").value_or(kActionComponentBoss);
      if (menu.contains("items") && menu["items"].is_array())
        for (const auto& item : menu["items"]) {
          MenuItemRecord entry;
          // value() throws on anything but an object, so is_object() must be tested first.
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
        // A panel whose view can't be built is reported and left out; the panels after it are
        // still tried.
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
  // Joins the errors with "; " between them: two errors "a" and "b" give "a; b".
  for (const std::string& error : errors) message += (message.empty() ? "" : "; ") + error;
  return UIResult::Refused(message);
}

// Builds a fresh widget tree from a stored view on each call. The result carries a plain reference
// that the caller must take over or release. Error may be null when the reason isn't wanted.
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
  // Walk goes on after a match, so the test on found keeps the first widget with the ID if the
  // tree has several.
  Walk(NodeOf(top), [&](WidgetNode* node) {
    if (!found && node->id == id) found = node->boss;
  });
  return found;
}

// The front dialog comes before the panels, so its widget wins when an ID occurs in both. Panels
// are searched in the order they were added, whether shown or not; dialogs behind the front one
// aren't searched.
Boss* UISubsystem::FindWidget(WidgetID id) const {
  if (DialogRecord* front = d->FrontDialog())
    if (Boss* found = FindWidgetIn(front->boss, id)) return found;
  for (const auto& panel : d->panels)
    if (Boss* found = FindWidgetIn(panel->boss, id)) return found;
  return nullptr;
}

// Gives an empty view for a kind without a row in kKinds.
std::string_view KindName(WidgetKind kind) {
  const KindEntry* entry = EntryOf(kind);
  return entry ? entry->name : std::string_view();
}

// Compares exactly, so upper and lower case matter: "Button" isn't found.
std::optional<WidgetKind> KindNamed(std::string_view name) {
  for (const KindEntry& entry : kKinds)
    if (entry.name == name) return entry.kind;
  return std::nullopt;
}

// Takes a snapshot of a widget's state. Each part is filled just when the boss has the interface
// for it; the rest keeps FieldInfo's defaults, as does the whole result for a boss without a node.
FieldInfo UISubsystem::DescribeWidget(Boss* widget) const {
  FieldInfo info;
  WidgetNode* node = NodeOf(widget);
  if (!node) return info;
  info.id = node->id;
  info.name = node->name;
  info.kind = node->kind;
  info.group = node->group;
  info.choice = node->choice;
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
  // A node's frame is relative to its parent, so the parent's offset is added. With an offset of
  // (10, 20), a frame of left 5, top 5, right 25, bottom 15 becomes 15, 25, 35, 35. The top of a
  // tree has no parent and is reported at the origin with its own size.
  QdPoint at = WindowOffset(node->parent);
  info.frame = node->parent ? QdRect(at.x + node->frame.left, at.y + node->frame.top,
                                     at.x + node->frame.right, at.y + node->frame.bottom)
                            : QdRect(0, 0, node->frame.Width(), node->frame.Height());
  if (node->spec.contains("keys") && node->spec["keys"].is_array())
    for (const auto& key : node->spec["keys"])
      if (key.is_string()) info.keys.push_back(key.get<std::string>());
  if (node->spec.contains("icon") && node->spec["icon"].is_string()) {
    // Icon names belong to a plug-in, so the table is chosen by the plug-in that supplied the
    // widget. Using find() keeps a mere query from adding an empty table.
    auto table = d->icons.find(node->plugIn);
    if (table != d->icons.end()) {
      auto found = table->second.find(node->spec["icon"].get<std::string>());
      if (found != table->second.end()) info.icon = found->second;
    }
  }
  return info;
}

}  // namespace kestrum::host
