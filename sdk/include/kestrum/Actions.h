// Menu actions and the components that run them.
#pragma once

#include <kestrum/QdString.h>
#include <kestrum/QdUnknown.h>

class IActiveContext;

// The actions a menu is about to show; the component sets the state of those it serves.
class KESTRUM_API IActionStateList {
 public:
  // The values are separate bits and states are passed as int16, so an item both enabled and
  // checked can be expressed as 1 | 2 = 3.
  enum State : int16 { kDisabled = 0, kEnabled = 1, kChecked = 2 };
  virtual int32 Length() const = 0;
  virtual ActionID GetNthAction(int32 index) const = 0;
  virtual int16 GetNthActionState(int32 index) const = 0;
  // Takes a position in the list, not an action ID: find the position whose GetNthAction matches,
  // then set the state there.
  virtual void SetNthActionState(int32 index, int16 state) = 0;

 protected:
  // Protected, so a component handed the list cannot delete it through this interface.
  virtual ~IActionStateList();
};

class KESTRUM_API IActionComponent : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1702;
  virtual void UpdateActionStates(IActiveContext* context, IActionStateList* list,
                                  SysPoint mousePoint, IQdUnknown* widget) = 0;
  virtual void DoAction(IActiveContext* context, ActionID action, SysPoint mousePoint,
                        IQdUnknown* widget) = 0;
  virtual ~IActionComponent();
};

// Overrides both pure virtual methods, so a derived component need only override those it wants to
// change.
class KESTRUM_API CActionComponent : public CQdUnknown<IActionComponent> {
 public:
  explicit CActionComponent(IQdUnknown* boss);
  ~CActionComponent() override;
  void UpdateActionStates(IActiveContext* context, IActionStateList* list, SysPoint mousePoint,
                          IQdUnknown* widget) override;
  void DoAction(IActiveContext* context, ActionID action, SysPoint mousePoint,
                IQdUnknown* widget) override;
};
