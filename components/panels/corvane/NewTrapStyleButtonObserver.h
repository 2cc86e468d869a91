// The panel's New button: adds a style with a fresh name, or opens the dialog with Alt held.
#pragma once

#include <kestrum/Subject.h>

class NewTrapStyleButtonObserver : public CObserver {
 public:
  explicit NewTrapStyleButtonObserver(IQdUnknown* boss);
  void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
              void* changedBy) override;
  void AutoAttach() override;
  void AutoDetach() override;
  ~NewTrapStyleButtonObserver() override;
};
