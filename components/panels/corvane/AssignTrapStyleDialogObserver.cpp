#include "AssignTrapStyleDialogObserver.h"

#include <kestrum/HostIDs.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace {

// The widgets watched besides OK and Cancel, with the protocol of each.
struct Watched {
  WidgetID widget;
  QdIID protocol;
};
constexpr Watched kWatched[] = {
    {kAssignAllPagesWidgetID, ITriStateControlData::kDefaultIID},
    {kAssignPageRangeChoiceWidgetID, ITriStateControlData::kDefaultIID},
    {kAssignButtonWidgetID, IButtonControlData::kDefaultIID},
    {kAssignPageRangeWidgetID, ITextControlData::kDefaultIID},
};

// The held sequence kind the host expects of a dialog's Assign presses.
constexpr int32 kHeldSequenceKind = 2;

}  // namespace

AssignTrapStyleDialogObserver::AssignTrapStyleDialogObserver(IQdUnknown* boss)
    : CDialogObserver(boss) {}

AssignTrapStyleDialogObserver::~AssignTrapStyleDialogObserver() = default;

void AssignTrapStyleDialogObserver::AutoAttach() {
  CDialogObserver::AutoAttach();
  auto panel = Query<IPanelControlData>(this);
  KS_CHECK_OR_RETURN(panel);
  for (const Watched& watched : kWatched)
    AttachToWidget(watched.widget, watched.protocol, panel.get());
}

void AssignTrapStyleDialogObserver::AutoDetach() {
  if (auto panel = Query<IPanelControlData>(this)) {
    for (const Watched& watched : kWatched)
      DetachFromWidget(watched.widget, watched.protocol, panel.get());
  }
  CDialogObserver::AutoDetach();
}

void AssignTrapStyleDialogObserver::Update(const ClassID& change, ISubject* subject,
                                           const QdIID& protocol, void* changedBy) {
  CDialogObserver::Update(change, subject, protocol, changedBy);
  auto view = Query<IControlView>(subject);
  if (!view) return;
  // Each row does what it can with what the boss has: a missing controller stops only the rows
  // that need it, a missing held sequence only the sequence's steps.
  auto controller = Query<IDialogController>(this);
  auto held = Query<IDialogCommandSequence>(this);

  switch (view->GetWidgetID()) {
    case kAssignAllPagesWidgetID:
      if (!controller) break;
      controller->SetTriStateControlData(kAssignPageRangeChoiceWidgetID, kFalse, nullptr, kTrue,
                                         kFalse);
      controller->SetTriStateControlData(kAssignAllPagesWidgetID, kTrue, nullptr, kTrue, kFalse);
      break;
    case kAssignPageRangeChoiceWidgetID:
      if (!controller) break;
      controller->SetTriStateControlData(kAssignAllPagesWidgetID, kFalse, nullptr, kTrue, kFalse);
      controller->SetTriStateControlData(kAssignPageRangeChoiceWidgetID, kTrue, nullptr, kTrue,
                                         kFalse);
      break;
    case kAssignPageRangeWidgetID:
      if (change == kTextEditedMessage || change == kTextChangedMessage) {
        auto text = Query<ITextControlData>(subject);
        auto panel = Query<IPanelControlData>(this);
        IControlView* choice = panel ? panel->FindWidget(kAssignPageRangeChoiceWidgetID,
                                                         IPanelControlData::kMaxSearchDepth)
                                     : nullptr;
        auto choiceState = Query<ITriStateControlData>(choice);
        // Typing a range chooses the range; the change this sends makes the choice exclusive.
        if (text && !text->GetString().IsEmpty() && choiceState && choiceState->IsDeselected())
          choiceState->SetState(ITriStateControlData::kSelected, kTrue, kTrue);
      }
      break;
    case kAssignButtonWidgetID:
      if (change == kButtonPressedMessage && controller) Assign(controller.get(), held.get());
      break;
    case kDialogOKWidgetID:
      if (held && held->GetOpenSequence()) held->EndSequence();
      break;
    case kDialogCancelWidgetID:
      if (held && held->GetOpenSequence()) held->AbandonSequence();
      break;
    default:
      break;
  }
}

void AssignTrapStyleDialogObserver::Assign(IDialogController* controller,
                                           IDialogCommandSequence* held) {
  if (held && !held->GetOpenSequence()) {
    QdString name;
    controller->GetName(name);
    held->SetSequenceKind(kHeldSequenceKind);
    held->OpenSequence(name);
  }
  // A rejected range has been told to the user; the sequence stays open for the next press.
  if (controller->ValidateDialog() != kInvalidWidgetID) return;
  controller->ApplyDialog(kAssignButtonWidgetID);
  if (held) held->MarkStep();

  IDocument* document = TrapStylePanelUtils::FrontDocument();
  std::vector<QdString> names;
  TrapStylePanelUtils::GetPanelStyleNames(controller->GetOwner(), names, kFalse);
  QdString summary;
  TrapStylePanelUtils::BuildPageAssignmentText(document, names, summary);
  summary.SetTranslatable(kFalse);
  controller->SetTextControlData(kAssignSummaryWidgetID, summary, nullptr, kTrue, kTrue);
}
