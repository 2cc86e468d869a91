// What a user does with the mouse to drag and drop: starts a drag, moves it over targets,
// drops or cancels it.
#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"
#include "ui/UISubsystem.h"

namespace kestrum::host {

namespace {

// The operation an accepting target's answer names; the target's own word stands for what its
// widget declares, and a value nobody knows for a copy, the drop every target could always make.
int32 DropOperation(const WidgetNode* widget, int32 answered) {
  // The switch trusts the answer only for copy, move and delete. Every other number,
  // kNoDropOperation included unless it equals one of the cases, ends as a copy, so callers ask
  // only once the target has accepted.
  switch (answered) {
    case DragDrop::kCopyDropOperation:
    case DragDrop::kMoveDropOperation:
    case DragDrop::kDeleteDropOperation:
      return answered;
    case DragDrop::kTargetDropOperation:
      // The type is tested before get_ref, which throws on a value that is not a string. A "drop"
      // of "move" gives kMoveDropOperation; a missing key or another word falls through to the
      // copy below.
      if (widget && widget->spec.contains("drop") && widget->spec["drop"].is_string()) {
        const std::string& declared = widget->spec["drop"].get_ref<const std::string&>();
        if (declared == "move") return DragDrop::kMoveDropOperation;
        if (declared == "delete") return DragDrop::kDeleteDropOperation;
      }
      return DragDrop::kCopyDropOperation;
    default:
      return DragDrop::kCopyDropOperation;
  }
}

}  // namespace

// ---- Drag and drop --------------------------------------------------------------------------

DragResult UISubsystem::DragSelection(WidgetID list, WidgetID target, ModifierKeys keys) {
  DragResult drag;
  Boss* from = FindWidget(list);
  Boss* onto = FindWidget(target);
  if (!from || !onto) {
    // Names the source when it is missing, even if the target is missing too, and otherwise the
    // target.
    drag.result = UIResult::Refused("no widget " + Hex(from ? target : list));
    return drag;
  }
  if (auto why = d->RefuseInput(onto)) {
    drag.result = UIResult::Refused(*why);
    return drag;
  }
  // Tested before BeginDrag, so a target that can take nothing never makes the source add its
  // content.
  if (!Query<IDragDropTarget>(onto)) {
    drag.result = UIResult::Refused("widget " + Hex(target) + " takes no drops");
    return drag;
  }
  // The drag starts on the first row selected, brought into view.
  std::vector<int32> selected = ListSelection(list);
  // With nothing selected, or a row that cannot be shown, the drag starts from a default point and
  // the source's WillDrag decides whether there is anything to drag.
  std::optional<QdPoint> at =
      selected.empty() ? std::nullopt : d->RevealRow(list, selected.front());
  drag.result = BeginDrag(list, at.value_or(QdPoint()), keys);
  if (!drag.result) return drag;
  // The answer can be ignored: DragOver leaves it in the drag record, where Drop reads it and
  // reports it as accepted.
  DragOver(target, keys);
  return Drop(keys);
}

UIResult UISubsystem::BeginDrag(WidgetID source, const QdPoint& windowPoint, ModifierKeys keys) {
  // Runs before any check, so an earlier drag is over even when this one is then refused.
  CancelDrag();
  Boss* from = FindWidget(source);
  if (!from) return UIResult::Refused("no widget " + Hex(source));
  if (auto why = d->RefuseInput(from)) return UIResult::Refused(*why);
  auto sourcePart = Query<IDragDropSource>(from);
  if (!sourcePart) return UIResult::Refused("widget " + Hex(source) + " is no drag source");
  // Held until the method returns, so both WillDrag and AddDragContent see the modifier keys.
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
  // A zero answer does not stop the drag; it is only kept for the journal entry Drop writes.
  record->content = record->sourcePart->AddDragContent(record->controller.get()) != 0;
  // The drag becomes visible to IsDragging and DragOver only here, after the source has added its
  // content.
  d->drag = std::move(record);
  return {};
}

bool UISubsystem::IsDragging() const { return d->drag != nullptr; }

bool UISubsystem::DragOver(WidgetID target, ModifierKeys keys) {
  DragRecord* drag = d->drag.get();
  if (!drag) return false;
  Boss* onto = target == kInvalidWidgetID ? nullptr : FindWidget(target);
  // A widget that may not take input counts as no widget, so the previous target still gets its
  // leave call.
  if (onto && d->RefuseInput(onto)) onto = nullptr;
  KeysHeld held(*d->host, keys);
  IDragDropController* controller = drag->controller.get();
  // Enter and leave are sent only when the widget changes. Moving from A to B calls A's
  // DoDragLeave, then B's DoDragEnter; another move over B skips both.
  if (onto != drag->target) {
    if (drag->targetPart) drag->targetPart->DoDragLeave(controller);
    drag->target = onto;
    // The widget is remembered even when it is no drop target. The part is then empty, and further
    // moves over it stop at the test below.
    drag->targetPart = onto ? Query<IDragDropTarget>(onto) : QdRef<IDragDropTarget>();
    drag->accepts = false;
    if (drag->targetPart) drag->targetPart->DoDragEnter(controller);
  }
  drag->operation = DragDrop::kNoDropOperation;
  if (!drag->targetPart) return false;
  DataObjectIterator items(static_cast<DragDropController*>(controller)->Items());
  // Asked again at each move, so the answer can follow a change of modifier keys over the same
  // widget.
  DragDrop::TargetResponse answer =
      drag->targetPart->HandleCouldAcceptTypes(&items, drag->sourcePart.get(), controller);
  drag->accepts = answer.Accepts();
  if (drag->accepts) drag->operation = DropOperation(NodeOf(onto), answer.cursor);
  drag->targetPart->DoDragWithin(controller);
  return drag->accepts;
}

int32 UISubsystem::DragOperation() const {
  return d->drag ? d->drag->operation : DragDrop::kNoDropOperation;
}

DragResult UISubsystem::Drop(ModifierKeys keys) {
  DragResult result;
  // Taking the record out first means that IsDragging is already false, and a nested Drop is
  // refused, while the target handles this one.
  std::unique_ptr<DragRecord> drag = std::move(d->drag);
  if (!drag) {
    result.result = UIResult::Refused("no drag is under way");
    return result;
  }
  {
    KeysHeld held(*d->host, keys);
    IDragDropController* controller = drag->controller.get();
    // Goes by the answer of the last DragOver; the target is not asked again here.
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
  // Releases the source, target and controller references before the idle tasks run; the modifier
  // keys were let go at the end of the block above.
  drag.reset();
  d->host->RunIdleTasks();
  return result;
}

void UISubsystem::CancelDrag() {
  if (!d->drag) return;
  // Clearing the answer makes Drop skip the drop command while still sending DoDragLeave,
  // journalling the end with accepted false and running the idle tasks.
  d->drag->accepts = false;
  Drop();
}

}  // namespace kestrum::host
