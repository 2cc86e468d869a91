// The panel list's events: a double click edits the selected style.
#pragma once

#include <kestrum/Widgets.h>

class TrapStyleListboxEventHandler : public HbListBoxEventHandler {
 public:
  explicit TrapStyleListboxEventHandler(IQdUnknown* boss);
  bool16 ButtonDblClk(IEvent* event) override;
  ~TrapStyleListboxEventHandler() override;
};
