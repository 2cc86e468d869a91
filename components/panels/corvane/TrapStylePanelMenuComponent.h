// The Trap Styles panel menu: enables its eight actions and runs them.
#pragma once

#include <kestrum/Actions.h>

class TrapStylePanelMenuComponent : public CActionComponent {
 public:
  explicit TrapStylePanelMenuComponent(IQdUnknown* boss);
  void UpdateActionStates(IActiveContext* context, IActionStateList* list, SysPoint mousePoint,
                          IQdUnknown* widget) override;
  void DoAction(IActiveContext* context, ActionID action, SysPoint mousePoint,
                IQdUnknown* widget) override;
  ~TrapStylePanelMenuComponent() override;
};
