#include "TrapStylePanelMenuComponent.h"

#include "CorvaneID.h"

TrapStylePanelMenuComponent::TrapStylePanelMenuComponent(IQdUnknown* boss)
    : CActionComponent(boss) {}

TrapStylePanelMenuComponent::~TrapStylePanelMenuComponent() = default;

void TrapStylePanelMenuComponent::UpdateActionStates(IActiveContext*, IActionStateList*, SysPoint,
                                                     IQdUnknown*) {}

void TrapStylePanelMenuComponent::DoAction(IActiveContext*, ActionID, SysPoint, IQdUnknown*) {}
