// The data-exchange handler of the trap-style-list flavor.
#pragma once

#include <kestrum/DragDrop.h>

class TrapStyleListDEHandler : public CDataExchangeHandlerFor {
 public:
  explicit TrapStyleListDEHandler(IQdUnknown* boss);
  uint16 GetFlavor() const override;
  ~TrapStyleListDEHandler() override;
};
