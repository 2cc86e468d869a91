// CActionComponent: a component that serves no action until a plug-in's class overrides it.
#include <kestrum/Actions.h>

#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"

IActionStateList::~IActionStateList() = default;

CActionComponent::CActionComponent(IQdUnknown* boss) : CQdUnknown(boss) {}
CActionComponent::~CActionComponent() = default;
void CActionComponent::UpdateActionStates(IActiveContext*, IActionStateList*, SysPoint,
                                          IQdUnknown*) {}
void CActionComponent::DoAction(IActiveContext*, ActionID, SysPoint, IQdUnknown*) {}

namespace kestrum::host {

void RegisterActionImplementations(ObjectModel& objects) {
  objects.RegisterHostImplementation<CActionComponent>(kActionComponentImpl);
}

}  // namespace kestrum::host
