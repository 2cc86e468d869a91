#include "DeleteTrapStyleButtonObserver.h"

#include <kestrum/Alerts.h>
#include <kestrum/HostIDs.h>
#include <kestrum/Session.h>
#include <kestrum/Widgets.h>
#include <platform/Regions.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace {

using TrapStylePanelUtils::QueryWidget;

}  // namespace

DeleteTrapStyleButtonObserver::DeleteTrapStyleButtonObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

DeleteTrapStyleButtonObserver::~DeleteTrapStyleButtonObserver() = default;

// Called when the button is pressed, and when the panel list's selection changes.
void DeleteTrapStyleButtonObserver::Update(const ClassID& change, ISubject*, const QdIID&, void*) {
  switch (change) {
    case kButtonPressedMessage:
      // The button is enabled only while the selection may be deleted, so it is not tested again.
      TrapStylePanelUtils::DeleteSelectedStyles(IsOptionAltKeyPressed() ? kFalse : kTrue);
      break;
    case kListSelectionChangedMessage:
    case kListUserSelectionMessage:
    case kListStateChangedMessage:
      UpdateDeleteButtonState();
      break;
    default:
      break;
  }
}

// A panel shown with a selection already present gets the right state here.
void DeleteTrapStyleButtonObserver::AutoAttach() {
  if (auto subject = Query<ISubject>(this)) {
    subject->AttachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
    if (auto panelSubject = QueryWidget<ISubject>(this, kTrapStylePanelWidgetID))
      panelSubject->AttachObserver(this, IListBoxStrings::kDefaultIID, IObserver::kDefaultIID);
  }
  UpdateDeleteButtonState();
}

// The panel first, then the button itself.
void DeleteTrapStyleButtonObserver::AutoDetach() {
  if (auto subject = Query<ISubject>(this)) {
    if (auto panelSubject = QueryWidget<ISubject>(this, kTrapStylePanelWidgetID))
      panelSubject->DetachObserver(this, IListBoxStrings::kDefaultIID, IObserver::kDefaultIID);
    subject->DetachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
  }
}

// Redraws only when the state changes: most selection changes leave it as it is.
void DeleteTrapStyleButtonObserver::UpdateDeleteButtonState() {
  auto panel = TrapStylePanelUtils::QueryTrapStylePanel();
  if (!panel) return;
  auto view = Query<IControlView>(this);
  KS_CHECK_OR_RETURN(view);

  const bool allowed = TrapStylePanelUtils::CanDeleteSelectedStyles(panel.get());
  const bool isEnabled = view->GetEnableState() != kFalse;
  if (isEnabled && !allowed)
    view->Disable(kTrue);
  else if (!isEnabled && allowed)
    view->Enable(kTrue, kTrue);
  else
    return;

  const SysRect box = view->GetBBox();
  HRGN region = CreateRectRgn(box.left, box.top, box.right, box.bottom);
  view->ForceRedraw(region, kTrue);
  if (region) DeleteObject(region);
}
