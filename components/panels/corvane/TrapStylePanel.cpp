#include "TrapStylePanel.h"

#include "CorvaneID.h"

TrapStylePanel::TrapStylePanel(IQdUnknown* boss) : CKsErasablePanelView(boss) {}

TrapStylePanel::~TrapStylePanel() = default;

QdPoint TrapStylePanel::ConstrainProposedSize(const QdPoint& proposed) { return proposed; }
