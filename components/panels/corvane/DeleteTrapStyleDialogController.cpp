/*
 * Asks for a replacement style and then deletes the styles selected in the panel. Opening the
 * dialog splits the panel's rows: selected ones are recorded in deletedIndices, the others are
 * offered as replacements. Validation keeps the dialog open until a replacement is chosen, and
 * applying hands the recorded indices and the replacement to DeleteStyles in one call.
 * Initialisation must therefore run before applying.
 */
#include "DeleteTrapStyleDialogController.h"

#include <kestrum/HostIDs.h>
#include <kestrum/TrapStyles.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

DeleteTrapStyleDialogController::DeleteTrapStyleDialogController(IQdUnknown* boss)
    : CDialogController(boss) {}

DeleteTrapStyleDialogController::~DeleteTrapStyleDialogController() = default;

void DeleteTrapStyleDialogController::InitializeDialogFields(IActiveContext*) {
  // Without this, initialising again would add to the indices of the time before.
  deletedIndices.clear();
  auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable());
  auto items = Adopt(QueryListControlDataInterface(kReplacementStyleWidgetID));
  if (items) items->Clear(kFalse, kFalse);

  // The panel's list, searched from the owner: a dialog opened without one has none to read.
  IControlView* owner = GetOwner();
  if (table && owner) {
    auto list = Adopt(TrapStylePanelUtils::QueryPanelListController(owner));
    auto rows = Query<IListBoxStrings>(list);
    if (rows) {
      const int32 count = rows->GetCount();
      for (int32 row = 0; row < count; ++row) {
        const QdString name = rows->GetString(row);
        // Table indices are stored, found by name, not row numbers. With rows A, B and C and only
        // B selected, B's table index is recorded while A and C go into the drop-down.
        if (list->IsSelected(row))
          deletedIndices.push_back(table->FindStyleByName(name));
        else if (items)
          items->AddString(name, IListBoxStrings::kEnd, kFalse, kFalse);
      }
    }
  }

  // With every style being deleted there is no replacement to offer: only Cancel is left,
  // so that the dialog never closes as if it had deleted.
  const bool hasReplacement = items && items->Length() > 0;
  if (hasReplacement) {
    if (auto selection = Query<IDropDownSelection>(items)) selection->SelectIndex(0, kTrue, kTrue);
  }
  if (auto panel = Query<IPanelControlData>(this)) {
    if (IControlView* ok = panel->FindWidget(kDialogOKWidgetID)) {
      if (hasReplacement)
        ok->Enable(kTrue, kTrue);
      else
        ok->Disable(kTrue);
    }
  }
}

// Gives -1 for a missing list, no selection or a position past the end; with two items only 0 and
// 1 pass. Validation and applying both rely on it.
int32 DeleteTrapStyleDialogController::GetReplacementIndex() const {
  auto items = Adopt(QueryListControlDataInterface(kReplacementStyleWidgetID));
  auto selection = Query<IDropDownSelection>(items);
  if (!selection) return -1;
  const int32 index = selection->GetSelectedIndex();
  return index >= 0 && index < items->Length() ? index : -1;
}

WidgetID DeleteTrapStyleDialogController::ValidateDialogFields(IActiveContext* context) {
  const WidgetID fault = CDialogController::ValidateDialogFields(context);
  if (fault != kInvalidWidgetID) return fault;
  // No replacement chosen: nothing could be deleted, so the dialog stays open.
  return GetReplacementIndex() < 0 ? kReplacementStyleWidgetID : kInvalidWidgetID;
}

void DeleteTrapStyleDialogController::ApplyDialogFields(IActiveContext*, const WidgetID&) {
  const int32 index = GetReplacementIndex();
  if (index < 0) return;
  auto holder = Query<IUIDListHolder>(this);
  // Stays null when the boss has no list holder, and DeleteStyles is then called without a usage
  // list.
  const UIDList* usage = holder ? holder->GetList() : nullptr;
  auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable());
  auto styleUtils = UtilsBoss::Query<ITrapStyleUtils>();
  if (!table) return;
  KS_CHECK_OR_RETURN(styleUtils);

  auto items = Adopt(QueryListControlDataInterface(kReplacementStyleWidgetID));
  // The drop-down leaves out the styles being deleted, so its position is no table index: with B
  // gone from A, B and C, C is at 1. The name leads back to the right style.
  const UIDRef replacement = table->GetStyleRef(table->FindStyleByName(items->GetString(index)));
  styleUtils->DeleteStyles(table.get(), &deletedIndices, kTrue, usage, &replacement);
}
