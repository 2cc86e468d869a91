// The delete replacement dialog: deletes the selected styles and gives their pages the
// chosen replacement.
#pragma once

#include <kestrum/Dialogs.h>

#include <vector>

class DeleteTrapStyleDialogController : public CDialogController {
 public:
  explicit DeleteTrapStyleDialogController(IQdUnknown* boss);
  ~DeleteTrapStyleDialogController() override;
  void InitializeDialogFields(IActiveContext* context) override;
  WidgetID ValidateDialogFields(IActiveContext* context) override;
  void ApplyDialogFields(IActiveContext* context, const WidgetID& widget) override;

 private:
  // The drop-down's selected item, -1 when it has none.
  int32 GetReplacementIndex() const;

  // Table indices of the styles being deleted, in panel row order.
  std::vector<int32> deletedIndices;
};
