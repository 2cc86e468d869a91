/*
 * Hangs a WidgetNode on a boss as host data and does the tree work on top of it: climbing,
 * walking, summing offsets and laying out after a resize. Steps up follow the parent pointer;
 * steps down go through the child's boss, whose node is looked up again. Frames are relative to
 * the parent, which both the offsets and the layout rely on.
 */
#include "ui/WidgetNode.h"

#include <kestrum/Subject.h>

#include <algorithm>

#include "core/Host.h"

namespace kestrum::host {

namespace {
// Only its address matters, as the key of the host data.
const char kNodeKey = 0;
}

WidgetNode* NodeOf(const IQdUnknown* object) {
  Boss* boss = Boss::From(object);
  return boss ? static_cast<WidgetNode*>(boss->GetHostData(&kNodeKey)) : nullptr;
}

void AttachNode(Boss* boss, std::shared_ptr<WidgetNode> node) {
  // Must come before the move below, which leaves node empty.
  node->boss = boss;
  boss->SetHostData(&kNodeKey, std::move(node));
}

WidgetNode* TopOf(WidgetNode* node) {
  while (node && node->parent) node = node->parent;
  return node;
}

void Walk(WidgetNode* node, const std::function<void(WidgetNode*)>& visit) {
  if (!node) return;
  visit(node);
  // Copied: a visit may not change the tree, but a child's node is looked up afresh.
  std::vector<Boss*> children = node->children;
  for (Boss* child : children) Walk(static_cast<WidgetNode*>(child->GetHostData(&kNodeKey)), visit);
}

QdPoint WindowOffset(const WidgetNode* node) {
  QdPoint offset;
  // The top widget is the window: its own frame does not move its contents.
  for (; node && node->parent; node = node->parent) {
    offset.x += node->frame.left;
    offset.y += node->frame.top;
  }
  return offset;
}

void LayOutChildren(WidgetNode* node, const QdPoint& oldSize) {
  if (!node) return;
  QdReal dw = node->frame.Width() - oldSize.x;
  QdReal dh = node->frame.Height() - oldSize.y;
  if (dw == 0 && dh == 0) return;
  for (Boss* child : node->children) {
    auto* widget = static_cast<WidgetNode*>(child->GetHostData(&kNodeKey));
    if (!widget) continue;
    // Without a "bind" array a child keeps its place and size; an array replaces both defaults.
    bool left = true, top = true, right = false, bottom = false;
    if (const auto& bind = widget->spec.is_object() ? widget->spec.value("bind", nlohmann::json())
                                                    : nlohmann::json();
        bind.is_array()) {
      auto has = [&](const char* side) {
        return std::find(bind.begin(), bind.end(), side) != bind.end();
      };
      left = has("left"), top = has("top"), right = has("right"), bottom = has("bottom");
    }
    // Taken before the frame changes, so that the recursion sees the child's own growth.
    QdPoint before(widget->frame.Width(), widget->frame.Height());
    QdRect& f = widget->frame;
    // With dw 50, a child at 10..60 becomes 60..110 if bound right only, 10..110 if bound left
    // too.
    if (right) {
      f.right += dw;
      if (!left) f.left += dw;
    }
    if (bottom) {
      f.bottom += dh;
      if (!top) f.top += dh;
    }
    LayOutChildren(widget, before);
  }
}

void TellChange(const IQdUnknown* widget, ClassID change, QdIID protocol, void* changedBy) {
  if (auto subject = Query<ISubject>(widget)) subject->Change(change, protocol, changedBy);
}

void RecordCall(const std::string& call, nlohmann::json args) {
  if (Host* host = Host::Current()) host->GetJournal().Record(call, std::move(args));
}

}  // namespace kestrum::host
