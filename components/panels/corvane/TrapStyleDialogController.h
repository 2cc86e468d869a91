// The trap style dialog: new, edit and duplicate a style.
#pragma once

#include <kestrum/Dialogs.h>
#include <kestrum/UID.h>

#include "TrapStylePanelUtils.h"

class TrapStyleDialogController : public CDialogController {
 public:
  explicit TrapStyleDialogController(IQdUnknown* boss);
  ~TrapStyleDialogController() override;
  void InitializeDialogFields(IActiveContext* context) override;
  WidgetID ValidateDialogFields(IActiveContext* context) override;
  void ApplyDialogFields(IActiveContext* context, const WidgetID& widget) override;

 private:
  TrapStylePanelUtils::TrapStyleDialogMode GetMode() const;

  // The existing style worked on in Edit and Duplicate modes.
  UIDRef styleRef;
};
