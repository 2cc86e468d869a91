// CControlView and CKsErasablePanelView: a widget's view over the host's widget node.
#include <kestrum/Files.h>
#include <platform/Regions.h>

#include <cmath>

#include "ui/UIPrivate.h"
#include "ui/WidgetNode.h"

using kestrum::host::NodeOf;
using kestrum::host::RecordCall;
using kestrum::host::WidgetNode;

// A view whose boss has no node yet (it is being built, or was made outside a tree) keeps its
// state here.
struct CControlView::Private {
  explicit Private(IQdUnknown* viewBoss) : boss(viewBoss) {}
  // Looks the node up on every call instead of caching it, so the view starts using the tree's
  // node once NodeOf finds one. Nothing here copies what loose holds into that node.
  WidgetNode& Node() {
    WidgetNode* node = NodeOf(boss);
    return node ? *node : loose;
  }
  IQdUnknown* boss;
  // Used while NodeOf(boss) gives null. It has to be a whole WidgetNode so that callers can treat
  // it like a node in the tree.
  WidgetNode loose;
};

CControlView::CControlView(IQdUnknown* boss) : CQdUnknown(boss), d(new Private(boss)) {}
CControlView::~CControlView() { delete d; }

// Without checkAncestors the answer is this widget's own flag. With it, one hidden ancestor is
// enough for kFalse: a visible button in a hidden panel gives kTrue for the first question and
// kFalse for the second.
bool16 CControlView::IsVisible(bool16 checkAncestors) const {
  const WidgetNode& node = d->Node();
  if (!node.visible) return kFalse;
  if (checkAncestors)
    for (const WidgetNode* up = node.parent; up; up = up->parent)
      if (!up->visible) return kFalse;
  return kTrue;
}

void CControlView::Show(bool16 doShow) { d->Node().visible = doShow != 0; }
void CControlView::Hide() { d->Node().visible = false; }

void CControlView::Enable(bool16, bool16) { d->Node().enabled = true; }
void CControlView::Disable(bool16) { d->Node().enabled = false; }

// Walks from this node up to the root, so a widget whose own flag is set still answers kFalse
// under a disabled parent. GetEnableState reads the own flag alone.
bool16 CControlView::IsEnabled() const {
  for (const WidgetNode* node = &d->Node(); node; node = node->parent)
    if (!node->enabled) return kFalse;
  return kTrue;
}

bool16 CControlView::GetEnableState() const { return d->Node().enabled ? kTrue : kFalse; }
WidgetID CControlView::GetWidgetID() const { return d->Node().id; }
void CControlView::SetWidgetID(WidgetID id) { d->Node().id = id; }
QdRect CControlView::GetFrame() const { return d->Node().frame; }
// A container that changes size takes its children along as their resources bind them.
void CControlView::SetFrame(const QdRect& frame) {
  WidgetNode& node = d->Node();
  // The old size must be taken before the frame is overwritten, because LayOutChildren is given it
  // to set against the new one.
  QdPoint before(node.frame.Width(), node.frame.Height());
  node.frame = frame;
  // A plain move does not count as a new size: going from (0, 0, 100, 50) to (10, 10, 110, 60)
  // keeps 100 by 50, so sizeVersion stays as it is.
  if (before != QdPoint(frame.Width(), frame.Height())) ++node.sizeVersion;
  kestrum::host::LayOutChildren(&node, before);
}

// Gives the box in window coordinates: the parent's offset in the window plus this frame. The
// frame of a top widget holds its global place instead, so it is moved to a zero origin first and
// keeps just its size.
SysRect CControlView::GetBBox() const {
  const WidgetNode& node = d->Node();
  QdPoint at = kestrum::host::WindowOffset(node.parent);
  QdRect frame = node.frame;
  if (!node.parent) frame = QdRect(0, 0, frame.Width(), frame.Height());
  // Rounds down on both sides of zero, where a bare cast would round toward it: -0.5 becomes -1,
  // not 0.
  auto px = [](QdReal v) { return static_cast<int32>(std::floor(v)); };
  return SysRect{px(at.x + frame.left), px(at.y + frame.top), px(at.x + frame.right),
                 px(at.y + frame.bottom)};
}

// A window sits in global space at its top widget's frame origin.
QdPoint CControlView::GlobalToWindow(const QdPoint& global) const {
  // With the top frame at (200, 100), the global point (250, 130) becomes (50, 30) in the window.
  // WindowToGlobal adds the same origin back, so the two undo each other while the top frame stays
  // put.
  const WidgetNode* top = kestrum::host::TopOf(&d->Node());
  return QdPoint(global.x - top->frame.left, global.y - top->frame.top);
}

QdPoint CControlView::WindowToGlobal(const QdPoint& window) const {
  const WidgetNode* top = kestrum::host::TopOf(&d->Node());
  return QdPoint(window.x + top->frame.left, window.y + top->frame.top);
}

void CControlView::ForceRedraw(SysRgn region, bool16 immediate) {
  // Stays null in the record when no region is given or its bounds cannot be read. Nothing is
  // painted here.
  nlohmann::json bounds = nullptr;
  int32_t out[4];
  if (region && KsRegionBounds(static_cast<HRGN>(region), out))
    bounds = {out[0], out[1], out[2], out[3]};
  RecordCall("IControlView::ForceRedraw",
             {{"widget", d->Node().id}, {"region", bounds}, {"immediate", immediate != 0}});
}

void CControlView::Invalidate() {}
void CControlView::AdaptToChildsGeometry() {}
QdPoint CControlView::ConstrainProposedSize(const QdPoint& proposed) { return proposed; }
SysRgn CControlView::GetDrawRegion() { return nullptr; }

void CControlView::DoAutoAttach() {
  // The bosses are gathered first and the observers called after the walk has ended, so an
  // AutoAttach that adds or moves widgets does not change the tree under the walk.
  std::vector<IQdUnknown*> bosses;
  kestrum::host::Walk(&d->Node(), [&](WidgetNode* node) { bosses.push_back(node->boss); });
  for (IQdUnknown* boss : bosses)
    if (auto observer = Query<IObserver>(boss)) observer->AutoAttach();
}

void CControlView::DoAutoDetach() {
  std::vector<IQdUnknown*> bosses;
  kestrum::host::Walk(&d->Node(), [&](WidgetNode* node) { bosses.push_back(node->boss); });
  // Runs backwards, so in an unchanged tree the widget that was attached last is detached first.
  for (auto it = bosses.rbegin(); it != bosses.rend(); ++it)
    if (auto observer = Query<IObserver>(*it)) observer->AutoDetach();
}

void CControlView::ReadWrite(IQdStream*, ImplementationID) {}

CKsErasablePanelView::CKsErasablePanelView(IQdUnknown* boss) : CControlView(boss) {}
CKsErasablePanelView::~CKsErasablePanelView() = default;

// Persisted as: version, width, height, small rows.
void CKsErasablePanelView::ReadWrite(IQdStream* stream, ImplementationID) {
  if (!stream) return;
  QdRect frame = GetFrame();
  // May be empty. The flag is then written as kFalse, and on reading it is still taken from the
  // stream, to keep the position right, but applied to nothing.
  auto rowMode = Query<IPanelRowMode>(this);
  int32 version = 1;
  QdReal width = frame.Width();
  QdReal height = frame.Height();
  bool16 small = rowMode ? rowMode->IsSmallRowMode() : kFalse;
  // The same four calls serve both directions: the variables hold the current state for writing
  // and are overwritten when the stream is reading. Their order is the stored format, so changing
  // it breaks data already saved.
  stream->XferInt32(version);
  stream->XferReal(width);
  stream->XferReal(height);
  stream->XferBool(small);
  if (stream->IsReading()) {
    // The stream carries a size and no position, so left and top stay. A frame at (20, 30) that
    // reads 200 by 80 becomes (20, 30, 220, 110). Going through SetFrame also lays out the
    // children.
    SetFrame(QdRect(frame.left, frame.top, frame.left + width, frame.top + height));
    // Both values are reduced to plain true or false before they are compared, so two different
    // nonzero values count as equal. The mode is set only when it really differs.
    if (rowMode && (rowMode->IsSmallRowMode() != 0) != (small != 0))
      rowMode->SetSmallRowMode(small);
    // Saved preferences are what the panel starts from: its reference row mode.
    if (rowMode) kestrum::host::SetReferenceRowMode(rowMode.get(), small);
  }
}
