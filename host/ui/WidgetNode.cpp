#include "ui/WidgetNode.h"

#include <kestrum/Subject.h>

#include "core/Host.h"

namespace kestrum::host {

namespace {
const char kNodeKey = 0;
}

WidgetNode* NodeOf(const IQdUnknown* object) {
  Boss* boss = Boss::From(object);
  return boss ? static_cast<WidgetNode*>(boss->GetHostData(&kNodeKey)) : nullptr;
}

void AttachNode(Boss* boss, std::shared_ptr<WidgetNode> node) {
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

void TellChange(const IQdUnknown* widget, ClassID change, QdIID protocol, void* changedBy) {
  if (auto subject = Query<ISubject>(widget)) subject->Change(change, protocol, changedBy);
}

void RecordCall(const std::string& call, nlohmann::json args) {
  if (Host* host = Host::Current()) host->GetJournal().Record(call, std::move(args));
}

}  // namespace kestrum::host
