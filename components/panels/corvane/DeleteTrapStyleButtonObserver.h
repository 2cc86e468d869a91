// The panel's Delete button: deletes the selected styles and stays enabled exactly while they
// may be deleted.
#pragma once

#include <kestrum/Subject.h>

class DeleteTrapStyleButtonObserver : public CObserver {
 public:
  explicit DeleteTrapStyleButtonObserver(IQdUnknown* boss);
  void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
              void* changedBy) override;
  void AutoAttach() override;
  void AutoDetach() override;
  ~DeleteTrapStyleButtonObserver() override;

 private:
  void UpdateDeleteButtonState();
};
