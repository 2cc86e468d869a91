// The host's state of one widget, attached to its boss: where it sits in its tree, its frame,
// visibility and enable state, and the resource entry it was built from.
#pragma once

#include <kestrum/Widgets.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/ObjectModel.h"
#include "ui/UISubsystem.h"

namespace kestrum::host {

struct DialogRecord;

struct WidgetNode {
  Boss* boss = nullptr;          // the boss the node is attached to
  WidgetNode* parent = nullptr;  // null at the top of a tree
  std::vector<Boss*> children;   // each held by an owner reference of this node
  PluginID plugIn = 0;
  WidgetID id = kInvalidWidgetID;
  WidgetKind kind = WidgetKind::kGroup;
  std::string name;           // the short name the shell uses
  std::string group, choice;  // a radio button's GROUP-CHOICE name, read once
  nlohmann::json spec;
  QdRect frame;
  bool visible = true;
  bool enabled = true;
  DialogRecord* dialog = nullptr;  // set on the top of a dialog's tree
  // Lists: the row shown at the top (kept across refills, clamped where it is read), and counts
  // of the changes of the rows and of the selection, so that a front end redraws only on news.
  int32 firstRow = 0;
  uint64 rowsVersion = 0;
  uint64 selectionVersion = 0;
  // Counts of the changes of the frame's size and, for a panel, of its row mode.
  uint64 sizeVersion = 0;
};

// The node of the widget an interface belongs to; null for anything that is not a widget.
WidgetNode* NodeOf(const IQdUnknown* object);
void AttachNode(Boss* boss, std::shared_ptr<WidgetNode> node);
WidgetNode* TopOf(WidgetNode* node);
// Every node of the tree below and including node, parents before children.
void Walk(WidgetNode* node, const std::function<void(WidgetNode*)>& visit);
// The widget's offset from its window's origin.
QdPoint WindowOffset(const WidgetNode* node);
// Moves and stretches the children of a widget whose size changed from oldSize, each as its
// resource's "bind" says: a side bound to the parent keeps its distance from the parent's side.
void LayOutChildren(WidgetNode* node, const QdPoint& oldSize);

// Tells the widget's subject's regular observers of protocol.
void TellChange(const IQdUnknown* widget, ClassID change, QdIID protocol,
                void* changedBy = nullptr);
// Records a host call in the running host's journal.
void RecordCall(const std::string& call, nlohmann::json args = nlohmann::json::object());

}  // namespace kestrum::host
