// The Trap Styles panel's view: keeps its size in bounds and its list whole rows high.
#pragma once

#include <kestrum/Widgets.h>

class TrapStylePanel : public CKsErasablePanelView {
 public:
  explicit TrapStylePanel(IQdUnknown* boss);
  QdPoint ConstrainProposedSize(const QdPoint& proposed) override;
  ~TrapStylePanel() override;
};
