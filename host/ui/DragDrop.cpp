// Drag and drop: the drag controller and its items, the source and target bases, and the
// default handling of a flavor.
#include <kestrum/DragDrop.h>

#include <algorithm>
#include <set>

#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"

using kestrum::host::CurrentUI;
using kestrum::host::NodeOf;
using kestrum::host::RecordCall;
using kestrum::host::WidgetNode;

const DragDrop::TargetResponse DragDrop::kWontAcceptTargetResponse{};

// Keeps plain pointers and takes no references, so whoever owns the objects must keep them alive
// as long as the iterator is in use.
DataObjectIterator::DataObjectIterator(std::vector<IQdDataObject*> objects)
    : items(std::move(objects)) {}
DataObjectIterator::~DataObjectIterator() = default;

DataExchangeResponse DataObjectIterator::FlavorExistsInAllObjects(uint16 flavor) const {
  DataExchangeResponse answer;
  answer.flavor = flavor;
  // all_of is true for an empty list, so the first test is what makes a drag without items answer
  // no. A null item also answers no. With items holding flavors {1, 2} and {2}, flavor 2 passes
  // and flavor 1 does not.
  answer.canDo = !items.empty() &&
                 std::all_of(items.begin(), items.end(),
                             [&](IQdDataObject* item) { return item && item->HasFlavor(flavor); });
  return answer;
}

int32 DataObjectIterator::Length() const { return static_cast<int32>(items.size()); }

namespace {

// kInvalidWidgetID stands for a part without a node, so the drop calls below can still be
// recorded.
WidgetID WidgetIDOf(const IQdUnknown* part) {
  WidgetNode* node = NodeOf(part);
  return node ? node->id : kInvalidWidgetID;
}

class DataObject final : public CQdUnknown<IQdDataObject> {
 public:
  using CQdUnknown::CQdUnknown;
  void PromiseFlavor(uint16 flavor, int32 flags) override {
    RecordCall("IQdDataObject::PromiseFlavor", {{"flavor", flavor}, {"flags", flags}});
    // A set, so promising the same flavor twice equals promising it once. The flags go into the
    // record and are not stored.
    flavors.insert(flavor);
  }
  bool16 HasFlavor(uint16 flavor) const override { return flavors.count(flavor) != 0; }

 private:
  std::set<uint16> flavors;
};

}  // namespace

namespace kestrum::host {

DragDropController::DragDropController(IQdUnknown* boss) : CQdUnknown(boss) {}
DragDropController::~DragDropController() = default;

IDataExchangeHandler* DragDropController::QueryFlavorHandler(const uint16& flavor) const {
  UISubsystem* ui = CurrentUI();
  // Null both without a UI and when the UI state finds no handler. The record shows found as false
  // in either case.
  IDataExchangeHandler* handler = ui ? ui->State().QueryFlavorHandler(flavor) : nullptr;
  RecordCall("IDragDropController::QueryFlavorHandler",
             {{"flavor", flavor}, {"found", handler != nullptr}});
  return handler;
}

void DragDropController::SetSourceHandler(IDataExchangeHandler* handler) {
  // A null handler is accepted and recorded as flavor 0.
  RecordCall("IDragDropController::SetSourceHandler",
             {{"flavor", handler ? handler->GetFlavor() : 0}});
  sourceHandler = QdRef<IDataExchangeHandler>::Wrap(handler);
}

IQdDataObject* DragDropController::AddDragItem(int32 count) {
  // One call makes one data object, whatever count says; the number goes into the record alone.
  // GetItemCount therefore counts calls that succeeded.
  RecordCall("IDragDropController::AddDragItem", {{"count", count}});
  Host* host = Host::Current();
  Boss* boss = host ? host->Objects().CreateBoss(kDataObjectBoss) : nullptr;
  if (!boss) return nullptr;
  // The boss's first reference is the drag's; the caller gets one of its own.
  auto* item = boss->Get<IQdDataObject>();
  items.push_back(Adopt(item));
  // Without this second reference, a caller that releases its pointer would free the object while
  // items still points at it.
  item->AddRef();
  return item;
}

int32 DragDropController::GetItemCount() const { return static_cast<int32>(items.size()); }

// The pointers are borrowed from items, with no references added. They are good for as long as the
// controller keeps its items, which suits DataObjectIterator.
std::vector<IQdDataObject*> DragDropController::Items() const {
  std::vector<IQdDataObject*> result;
  for (const auto& item : items) result.push_back(item.get());
  return result;
}

void RegisterDragDropImplementations(ObjectModel& objects) {
  objects.RegisterHostImplementation<DragDropController>(kDragDropControllerImpl);
  objects.RegisterHostImplementation<DataObject>(kDataObjectImpl);
  objects.RegisterHostImplementation<CListBoxDragDropSource>(kListBoxDragDropSourceImpl);
  objects.RegisterHostImplementation<CButtonDragDropTarget>(kButtonDragDropTargetImpl);
  objects.RegisterHostImplementation<CDataExchangeHandlerFor>(kDataExchangeHandlerImpl);
}

}  // namespace kestrum::host

// ---- Sources --------------------------------------------------------------------------------

CDragDropSource::CDragDropSource(IQdUnknown* boss) : CQdUnknown(boss) {}
CDragDropSource::~CDragDropSource() = default;
// The base agrees to any drag, yet its AddDragContent reports kFalse, so a source that wants to
// carry something has to override that one as well.
bool16 CDragDropSource::WillDrag(IEvent*) const { return kTrue; }
int32 CDragDropSource::GetDragCursor() const { return 0; }
SysRgn CDragDropSource::DoMakeDragOutlineRegion() const { return nullptr; }
bool16 CDragDropSource::AddDragContent(IDragDropController*) { return kFalse; }
ErrorCode CDragDropSource::ProcessDragDropCommand(IDragDropController*, DragDrop::eCommandType) {
  return kSuccess;
}
IDataBase* CDragDropSource::GetSourceDataBase() const { return nullptr; }

CListBoxDragDropSource::CListBoxDragDropSource(IQdUnknown* boss) : CDragDropSource(boss) {}
CListBoxDragDropSource::~CListBoxDragDropSource() = default;

// A drag starts on a selected row (without an event: when any row is selected).
bool16 CListBoxDragDropSource::WillDrag(IEvent* event) const {
  auto list = Query<IListBoxController>(this);
  if (!list) return kFalse;
  std::vector<int32> selected;
  list->GetSelected(selected);
  // An empty selection ends the matter before the event is looked at, so without an event the
  // presence of a selected row decides.
  if (selected.empty()) return kFalse;
  if (!event) return kTrue;
  auto view = Query<IControlView>(this);
  if (!view) return kFalse;
  // The event gives a global point while HitTestPoint works in window coordinates, hence the
  // conversion through the view.
  SysPoint global = event->GetGlobalMousePoint();
  int16 part = 0;
  int32 row = list->HitTestPoint(view->GlobalToWindow(QdPoint(global.x, global.y)), &part);
  // A negative row means that the point is on no row. With rows 2 and 3 selected, a press on row 2
  // starts a drag, while a press on row 5 or below the rows does not.
  return row >= 0 && list->IsSelected(row);
}

// ---- Targets --------------------------------------------------------------------------------

CDragDropTarget::CDragDropTarget(IQdUnknown* boss) : CQdUnknown(boss) {}
CDragDropTarget::~CDragDropTarget() = default;

DragDrop::TargetResponse CDragDropTarget::CouldAcceptTypes(DataObjectIterator*,
                                                           const IDragDropSource*,
                                                           const IDragDropController*) {
  return DragDrop::kWontAcceptTargetResponse;
}

ErrorCode CDragDropTarget::ProcessDragDropCommand(IDragDropController*, DragDrop::eCommandType) {
  return kSuccess;
}

DragDrop::TargetResponse CDragDropTarget::HandleCouldAcceptTypes(DataObjectIterator* items,
                                                                 const IDragDropSource* source,
                                                                 const IDragDropController* ctrl) {
  // Asked before recording because the entry includes the answer. A derived target overrides
  // CouldAcceptTypes, and this wrapper keeps the record the same for all targets. A null items is
  // recorded as 0 items.
  DragDrop::TargetResponse answer = CouldAcceptTypes(items, source, ctrl);
  RecordCall("IDragDropTarget::CouldAcceptTypes", {{"widget", WidgetIDOf(this)},
                                                   {"items", items ? items->Length() : 0},
                                                   {"accepts", answer.Accepts()}});
  return answer;
}

ErrorCode CDragDropTarget::HandleProcessDragDropCommand(IDragDropController* controller,
                                                        DragDrop::eCommandType command) {
  // Recorded before the command runs, so this entry comes ahead of whatever the command itself
  // records.
  RecordCall("IDragDropTarget::ProcessDragDropCommand",
             {{"widget", WidgetIDOf(this)}, {"command", static_cast<int32>(command)}});
  return ProcessDragDropCommand(controller, command);
}

void CDragDropTarget::DoDragEnter(IDragDropController*) {}
void CDragDropTarget::DoDragWithin(IDragDropController*) {}
void CDragDropTarget::DoDragLeave(IDragDropController*) {}

CButtonDragDropTarget::CButtonDragDropTarget(IQdUnknown* boss) : CDragDropTarget(boss) {}
CButtonDragDropTarget::~CButtonDragDropTarget() = default;

// The three drag steps of a button leave a record with the widget's ID, where the base target
// ignores them. The button's look and state are not touched.
void CButtonDragDropTarget::DoDragEnter(IDragDropController*) {
  RecordCall("IDragDropTarget::DoDragEnter", {{"widget", WidgetIDOf(this)}});
}
void CButtonDragDropTarget::DoDragWithin(IDragDropController*) {
  RecordCall("IDragDropTarget::DoDragWithin", {{"widget", WidgetIDOf(this)}});
}
void CButtonDragDropTarget::DoDragLeave(IDragDropController*) {
  RecordCall("IDragDropTarget::DoDragLeave", {{"widget", WidgetIDOf(this)}});
}

// ---- Data exchange --------------------------------------------------------------------------

CDataExchangeHandlerFor::CDataExchangeHandlerFor(IQdUnknown* boss) : CQdUnknown(boss) {}
CDataExchangeHandlerFor::~CDataExchangeHandlerFor() = default;
void CDataExchangeHandlerFor::CreateScrapStorage() {}
void CDataExchangeHandlerFor::Clear() {}
bool16 CDataExchangeHandlerFor::IsEmpty() const { return kTrue; }
uint16 CDataExchangeHandlerFor::GetFlavor() const { return 0; }
bool16 CDataExchangeHandlerFor::CanInternalizeData(uint16 flavor) const {
  // 0 stands for no flavor and is refused outright; otherwise a handler that keeps the default
  // GetFlavor would match it. A handler for flavor 7 takes 7 and refuses 0 and 8.
  return flavor != 0 && flavor == GetFlavor();
}
bool16 CDataExchangeHandlerFor::CanConvertExternalFlavor(uint16) const { return kFalse; }
// Adds to the end and leaves what is there, so one list can collect the flavors of several
// handlers. A handler whose flavor is 0 adds nothing.
void CDataExchangeHandlerFor::AddInternalizeableFlavorsToList(std::vector<uint16>& flavors) const {
  if (GetFlavor()) flavors.push_back(GetFlavor());
}
// The same single flavor as for taking data in. A handler that gives out more kinds than it
// accepts has to override this.
void CDataExchangeHandlerFor::AddExternalizeableFlavorsToList(std::vector<uint16>& flavors) const {
  if (GetFlavor()) flavors.push_back(GetFlavor());
}
// The drag is a token: there is no data to write or read.
ErrorCode CDataExchangeHandlerFor::ExternalizePromises(IQdDataObject*) { return kSuccess; }
// Success here does not mean that bytes were written: the stream is left as it was, and it may be
// null.
ErrorCode CDataExchangeHandlerFor::Externalize(IQdDataObject*, uint16, IQdStream*) {
  return kSuccess;
}
ErrorCode CDataExchangeHandlerFor::Internalize(IQdDataObject*, uint16, IQdStream*) {
  return kSuccess;
}
ErrorCode CDataExchangeHandlerFor::Internalize(IQdDataObject*) { return kSuccess; }
