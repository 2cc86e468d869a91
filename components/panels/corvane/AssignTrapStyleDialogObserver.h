// The Assign Trap Style dialog's observer: exclusive page choices, Assign presses held in one
// sequence that OK keeps and Cancel takes back.
#pragma once

#include <kestrum/Dialogs.h>

class AssignTrapStyleDialogObserver : public CDialogObserver {
 public:
  explicit AssignTrapStyleDialogObserver(IQdUnknown* boss);
  void AutoAttach() override;
  void AutoDetach() override;
  void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
              void* changedBy) override;
  ~AssignTrapStyleDialogObserver() override;

 private:
  // One press of Assign: opens the held sequence at the first, assigns, refreshes the summary.
  // Without a held sequence (null) each press assigns on its own.
  void Assign(IDialogController* controller, IDialogCommandSequence* held);
};
