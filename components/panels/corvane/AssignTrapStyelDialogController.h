// The Assign Trap Style dialog: gives a style to all pages or a range, and shows which pages
// use which style.
#pragma once

#include <kestrum/Dialogs.h>

class AssignTrapStyelDialogController : public CDialogController {
 public:
  explicit AssignTrapStyelDialogController(IQdUnknown* boss);
  ~AssignTrapStyelDialogController() override;
  void InitializeDialogFields(IActiveContext* context) override;
  WidgetID ValidateDialogFields(IActiveContext* context) override;
  void ApplyDialogFields(IActiveContext* context, const WidgetID& widget) override;

 private:
  WidgetID GetSelectedPageChoice();
  // An interface of the page range field, AddRef'd.
  template <class I>
  QdRef<I> QueryRangeField() const;
};
