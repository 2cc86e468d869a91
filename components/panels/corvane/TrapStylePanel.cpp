#include "TrapStylePanel.h"

#include <kestrum/Session.h>

#include <algorithm>
#include <cmath>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace {
constexpr QdReal kMinimumWidth = 240;
constexpr QdReal kMaximumWidth = 4000;
constexpr QdReal kMinimumHeight = 68;
constexpr QdReal kMaximumHeight = 3000;
}  // namespace

TrapStylePanel::TrapStylePanel(IQdUnknown* boss) : CKsErasablePanelView(boss) {}

TrapStylePanel::~TrapStylePanel() = default;

QdPoint TrapStylePanel::ConstrainProposedSize(const QdPoint& proposed) {
  QdPoint result = proposed;
  result.ConstrainTo(QdRect(kMinimumWidth, kMinimumHeight, kMaximumWidth, kMaximumHeight));

  // The sizing widget spans what is not list rows: the buttons below the list.
  QdReal fixed = 0;
  if (auto children = Query<IPanelControlData>(this)) {
    if (IControlView* sizing =
            children->FindWidget(kTrapStylePanelSizingWidgetID, IPanelControlData::kMaxSearchDepth))
      fixed = sizing->GetFrame().Height();
  }

  QdReal row = IPanelRowMode::kNormalRowHeight;
  auto rowMode = Query<IPanelRowMode>(TrapStylePanelUtils::QueryTrapStylePanel());
  if (rowMode && rowMode->IsSmallRowMode()) row = IPanelRowMode::kSmallRowHeight;

  // Never fewer than no rows: a panel lower than its buttons would cut them off.
  QdReal rows = std::max<QdReal>(0, std::floor((result.Y() - fixed) / row));
  result.Y(rows * row + fixed);
  return result;
}
