/*
 * Decides which panel menu actions are available and carries them out. UpdateActionStates puts
 * each listed action to ActionState, which judges some by the panel's selection, one by the row
 * size and one by the front document. DoAction passes the chosen action to the shared panel
 * utilities or to a helper here, without testing its state again. Nothing is kept between calls:
 * the panel and the document are looked up anew.
 */
#include "TrapStylePanelMenuComponent.h"

#include <kestrum/Dialogs.h>
#include <kestrum/HostIDs.h>

#include <vector>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace {

using TrapStylePanelUtils::QueryTrapStylePanel;
using TrapStylePanelUtils::TrapStyleDialogMode;

constexpr int16 kActionEnabled = IActionStateList::kEnabled;
constexpr int16 kActionEnabledChecked = IActionStateList::kEnabled | IActionStateList::kChecked;

// The check mark says the panel runs in the other row size than its preferences start with.
int16 RowSizeState(const IPanelControlData* panel) {
  auto rowMode = Query<IPanelRowMode>(panel);
  if (!rowMode) return kActionEnabled;
  // With small rows now and normal rows as the reference the two differ, so the action is checked;
  // with small rows in both it is not.
  return rowMode->IsSmallRowMode() != rowMode->GetReferenceRowMode() ? kActionEnabledChecked
                                                                     : kActionEnabled;
}

// 0 leaves the action as the list held it.
int16 ActionState(ActionID action, IPanelControlData* panel, const IDocument* document) {
  using namespace TrapStylePanelUtils;
  switch (action) {
    case kNewTrapStyleActionID:
    case kLoadTrapStylesActionID:
    case kSelectUnusedTrapStylesActionID:
      return kActionEnabled;
    case kDuplicateTrapStyleActionID:
      return IsSingleStyleSelected(panel) ? kActionEnabled : 0;
    case kDeleteTrapStyleActionID:
      // Several styles may go at once, but one that cannot be deleted disables the action for the
      // whole selection, and so does an empty selection.
      return CanDeleteSelectedStyles(panel) ? kActionEnabled : 0;
    case kEditTrapStyleActionID:
      // Both tests are needed: two editable styles would pass the second alone.
      return IsSingleStyleSelected(panel) && CanEditSelectedStyles(panel) ? kActionEnabled : 0;
    case kPanelRowSizeActionID:
      return RowSizeState(panel);
    case kAssignTrapStyleActionID:
      return document ? kActionEnabled : 0;
    default:
      return 0;
  }
}

// Switching the row size rebuilds the rows, so the selection is taken before and put back after.
void SwitchRowSize() {
  auto panel = QueryTrapStylePanel();
  if (!panel) return;
  std::vector<int32> selection;
  // Holds row numbers, not names, so putting the selection back relies on the rebuilt list keeping
  // its row order.
  TrapStylePanelUtils::GetPanelSelection(selection, nullptr);
  auto rowMode = Query<IPanelRowMode>(
      panel->FindWidget(kTrapStylePanelWidgetID, IPanelControlData::kMaxSearchDepth));
  if (!rowMode) return;
  rowMode->ToggleRowMode();
  // Looked up only after the toggle, so no controller is held across the rebuild.
  auto controller = Adopt(TrapStylePanelUtils::QueryPanelListController(nullptr));
  if (!controller) return;
  for (int32 row : selection) controller->Select(row, kTrue, kTrue);
}

// Without a panel the dialog opens with no owner; its controller then finds no list to read.
void OpenAssignDialog() {
  auto panel = QueryTrapStylePanel();
  IDialog* dialog = TrapStylePanelUtils::CreatePlugInDialog(kAssignTrapStyleDialogRsrcID);
  if (!dialog) return;
  auto owner = Query<IControlView>(panel);
  dialog->Open(owner.get(), kTrue);
}

}  // namespace

TrapStylePanelMenuComponent::TrapStylePanelMenuComponent(IQdUnknown* boss)
    : CActionComponent(boss) {}

TrapStylePanelMenuComponent::~TrapStylePanelMenuComponent() = default;

void TrapStylePanelMenuComponent::UpdateActionStates(IActiveContext*, IActionStateList* list,
                                                     SysPoint, IQdUnknown*) {
  if (!list) return;
  const int32 count = list->Length();
  const IDocument* document = TrapStylePanelUtils::FrontDocument();
  auto panel = QueryTrapStylePanel();
  // Without the panel no state is set, not even for the actions that need no selection.
  if (!panel || count == 0) return;
  for (int32 index = 0; index < count; ++index) {
    const int16 state = ActionState(list->GetNthAction(index), panel.get(), document);
    if (state != 0) list->SetNthActionState(index, state);
  }
}

void TrapStylePanelMenuComponent::DoAction(IActiveContext*, ActionID action, SysPoint,
                                           IQdUnknown*) {
  using namespace TrapStylePanelUtils;
  switch (action) {
    case kNewTrapStyleActionID:
      OpenTrapStyleDialog(TrapStyleDialogMode::kNew);
      break;
    case kDuplicateTrapStyleActionID:
      OpenTrapStyleDialog(TrapStyleDialogMode::kDuplicate);
      break;
    case kDeleteTrapStyleActionID:
      DeleteSelectedStyles(kTrue);
      break;
    case kEditTrapStyleActionID:
      OpenTrapStyleDialog(TrapStyleDialogMode::kEdit);
      break;
    case kLoadTrapStylesActionID:
      LoadTrapStyles();
      break;
    case kSelectUnusedTrapStylesActionID:
      SelectUnusedStyles();
      break;
    case kPanelRowSizeActionID:
      SwitchRowSize();
      break;
    case kAssignTrapStyleActionID:
      OpenAssignDialog();
      break;
    default:
      break;
  }
}
