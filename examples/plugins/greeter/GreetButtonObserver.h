// The panel's Greet button: each press greets the user, counting the greetings.
#pragma once

#include <kestrum/Subject.h>

class GreetButtonObserver : public CObserver {
 public:
  explicit GreetButtonObserver(IQdUnknown* boss);
  void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
              void* changedBy) override;
  void AutoAttach() override;
  void AutoDetach() override;
  ~GreetButtonObserver() override;

 private:
  int32 greetings = 0;
};
