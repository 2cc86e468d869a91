/*
 * Keeps the panel's list showing the styles of the front document, or of the session when no
 * document is open in front. AutoAttach starts watching the active context, the style table's
 * owner and the list itself, and AutoDetach undoes this. Update handles a switch of document and
 * the list's own messages, while LazyUpdate handles changes of the table. Both rebuild the list
 * through RebuildList, which keeps rowUIDs in step with the rows, and pass news to the panel
 * through ForwardListChange.
 */
#include "TrapStyleListBoxObserver.h"

#include <kestrum/HostIDs.h>
#include <kestrum/Session.h>
#include <kestrum/TrapStyles.h>
#include <kestrum/Widgets.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace {

using TrapStylePanelUtils::FrontDocument;

enum AttachMode { kAttach, kDetach };

// Starts or stops watching the style table of the owner whose subject this is.
void WatchStyles(const IQdUnknown* owner, IObserver* observer, AttachMode mode) {
  auto subject = Query<ISubject>(owner);
  if (!subject) return;
  // Both branches name the same attachment kind and protocols, so a detach matches its attach. The
  // lazy kind is what brings table changes to LazyUpdate instead of Update.
  if (mode == kAttach)
    subject->AttachObserver(ISubject::kLazyAttachment, observer, ITrapStyleTable::kDefaultIID,
                            IObserver::kDefaultIID);
  else
    subject->DetachObserver(ISubject::kLazyAttachment, observer, ITrapStyleTable::kDefaultIID,
                            IObserver::kDefaultIID);
}

// The table's changes are watched on the document's workspace, not on the document. A missing
// document or a reference without a database leaves nothing to watch.
void WatchDocumentStyles(IDocument* document, IObserver* observer, AttachMode mode) {
  if (!document) return;
  UIDRef ref = document->GetWorkspaceRef();
  if (!ref.GetDataBase()) return;
  auto workspace = Instantiate<IDocumentWorkspace>(ref);
  if (workspace) WatchStyles(workspace.get(), observer, mode);
}

// Counterpart of WatchDocumentStyles for when no document is in front.
void WatchSessionStyles(IObserver* observer, AttachMode mode) {
  ISession* session = GetExecutionContextSession();
  if (!session) return;
  auto workspace = Adopt(session->QuerySessionWorkspace());
  if (workspace) WatchStyles(workspace.get(), observer, mode);
}

IActiveContext* ActiveContext() {
  ISession* session = GetExecutionContextSession();
  return session ? session->GetActiveContext() : nullptr;
}

}  // namespace

TrapStyleListBoxObserver::TrapStyleListBoxObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

TrapStyleListBoxObserver::~TrapStyleListBoxObserver() {
  rowUIDs.clear();
  rowUIDs.shrink_to_fit();
}

void TrapStyleListBoxObserver::Update(const ClassID& change, ISubject*, const QdIID& protocol,
                                      void* changedBy) {
  if (protocol == IActiveContext::kDefaultIID) {
    const auto* part = static_cast<const QdIID*>(changedBy);
    // For a context change, changedBy points to the ID of the part that changed; only a change of
    // document can bring another style table.
    if (!part || *part != IDocument::kDefaultIID) return;
    IDocument* front = FrontDocument();
    // The member document names the owner being watched, with null meaning the session. If it is
    // unchanged, the watch and the rows still hold.
    if (front == document) return;
    // The old owner goes before the new one comes, so two tables are never watched at once.
    if (document)
      DetachFromDocumentStyles(document);
    else
      DetachFromSessionStyles();
    if (front)
      AttachToDocumentStyles(front);
    else
      AttachToSessionStyles();
    // Has to follow the attach above: the next switch and AutoDetach both choose what to detach
    // from by this value.
    document = front;
    RebuildList();
    return;
  }
  if (protocol != IListBoxStrings::kDefaultIID) return;
  if (change == kListSelectionChangedMessage || change == kListStateChangedMessage) {
    ForwardListChange(change, IListBoxStrings::kDefaultIID);
  } else if (change == kListUserSelectionMessage) {
    // Only a choice made by the user goes on to the pages; the messages handled above merely
    // inform the panel.
    ForwardListChange(kListUserSelectionMessage, IListBoxStrings::kDefaultIID);
    TrapStylePanelUtils::ApplyStyleToSelectedPages();
  }
}

void TrapStyleListBoxObserver::AutoAttach() {
  auto view = Query<IControlView>(this);
  KS_CHECK_OR_RETURN(view);
  // A hidden list attaches nothing and leaves attached false, so the matching AutoDetach returns
  // at once.
  if (!view->IsVisible(kFalse)) return;

  if (IActiveContext* context = ActiveContext()) {
    auto contextSubject = Query<ISubject>(context);
    if (contextSubject)
      contextSubject->AttachObserver(ISubject::kRegularAttachment, this,
                                     IActiveContext::kDefaultIID, IObserver::kDefaultIID);
  }
  document = FrontDocument();
  if (document)
    AttachToDocumentStyles(document);
  else
    AttachToSessionStyles();
  auto listSubject = Query<ISubject>(this);
  if (listSubject)
    listSubject->AttachObserver(ISubject::kRegularAttachment, this, IListBoxStrings::kDefaultIID,
                                IObserver::kDefaultIID);
  // Table changes made while nothing was watched are picked up here, as the rows are read anew.
  RebuildList();
  attached = kTrue;
}

void TrapStyleListBoxObserver::AutoDetach() {
  if (!attached) return;
  if (IActiveContext* context = ActiveContext()) {
    auto contextSubject = Query<ISubject>(context);
    // Checked first, since the active context may no longer be the one that AutoAttach attached
    // to.
    if (contextSubject &&
        contextSubject->IsObserverAttached(ISubject::kRegularAttachment, this,
                                           IActiveContext::kDefaultIID, IObserver::kDefaultIID))
      contextSubject->DetachObserver(ISubject::kRegularAttachment, this,
                                     IActiveContext::kDefaultIID, IObserver::kDefaultIID);
  }
  if (document)
    DetachFromDocumentStyles(document);
  else
    DetachFromSessionStyles();
  document = nullptr;
  auto listSubject = Query<ISubject>(this);
  if (listSubject)
    listSubject->DetachObserver(ISubject::kRegularAttachment, this, IListBoxStrings::kDefaultIID,
                                IObserver::kDefaultIID);
  attached = kFalse;
}

void TrapStyleListBoxObserver::LazyUpdate(ISubject*, const QdIID& protocol,
                                          const LazyNotificationData* data) {
  if (protocol != ITrapStyleTable::kDefaultIID) return;
  const auto* changes = dynamic_cast<const ListLazyNotificationData*>(data);
  if (!changes) {
    // Without the list of changes nothing tells which styles to keep selected.
    RebuildList();
    return;
  }
  std::vector<UID> added, deleted, changed;
  changes->BreakoutChanges(&added, &deleted, &changed);
  // An empty change set leaves rows and selection alone.
  if (added.empty() && deleted.empty() && changed.empty()) return;

  auto controller = Query<IListBoxController>(this);
  // Rows move when names re-sort, so the selection is carried over by style, not by row.
  std::vector<UID> keep;
  // The styles must be collected before RebuildList, which empties rowUIDs. For example, with
  // rowUIDs 5, 7, 9 and row 1 selected, keep holds 7; if a rename sorts that style last, the rows
  // become 5, 9, 7 and row 2 is selected below. After a deletion nothing is carried over.
  if (deleted.empty() && controller) {
    std::vector<int32> selected;
    controller->GetSelected(selected);
    for (int32 row : selected) {
      if (row >= 0 && static_cast<std::size_t>(row) < rowUIDs.size())
        keep.push_back(rowUIDs[static_cast<std::size_t>(row)]);
    }
  }
  RebuildList();
  // A mere change, such as a rename, leaves the set of styles as it was and sends nothing from
  // here.
  if (!added.empty() || !deleted.empty())
    ForwardListChange(kListSelectionChangedMessage, ITrapStyleTable::kDefaultIID);
  if (!controller || keep.empty()) return;
  // Each style's first row, found once: with every row selected, a search per style would
  // grow with the square of the rows.
  std::unordered_map<UID, int32> firstRow;
  firstRow.reserve(rowUIDs.size());
  // emplace does not overwrite, so a UID that occurs twice keeps its lower row.
  for (std::size_t row = 0; row < rowUIDs.size(); ++row)
    firstRow.emplace(rowUIDs[row], static_cast<int32>(row));
  for (UID uid : keep) {
    auto found = firstRow.find(uid);
    if (found != firstRow.end()) controller->Select(found->second, kTrue, kTrue);
  }
}

// Without a table the list ends up empty. Row n of the list always belongs to rowUIDs[n], so the
// two are cleared and filled together; LazyUpdate relies on this to turn rows into styles and
// back.
void TrapStyleListBoxObserver::RebuildList() {
  auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable());
  auto strings = Query<IListBoxStrings>(this);
  KS_CHECK_OR_RETURN(strings);
  strings->Clear(kTrue, kTrue);
  rowUIDs.clear();
  if (table) {
    // Each name sorts with its style's UID: finding 100,000 names again after the sort cost a
    // look-up each, scattered over the table.
    std::vector<std::pair<QdString, UID>> rows;
    // A negative count is taken as 0 below, as the cast to size_t would turn it into a huge
    // reservation.
    const int32 count = table->GetStyleCount();
    // Growing these by doubling copies and frees large blocks, a long table's rebuild over again.
    rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    rowUIDs.reserve(rows.capacity());
    const int32 fixed = table->GetFixedStyleCount();
    for (int32 index = 0; index < count; ++index) {
      QdString name;
      table->GetStyleName(index, name);
      // A user's name is shown as typed, never taken for a key of the string tables.
      if (index >= fixed) name.SetTranslatable(kFalse);
      rows.emplace_back(std::move(name), table->GetStyleRef(index).GetUID());
    }
    // The fixed styles stay first, in their order.
    const auto users = rows.begin() + std::min<std::ptrdiff_t>(std::max(fixed, 0), rows.size());
    // The start is clamped to the rows present: with 5 rows and 2 fixed styles, rows 2 to 4 are
    // sorted, and with more fixed styles than rows nothing is.
    std::sort(users, rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, uid] : rows) {
      strings->AddString(name, IListBoxStrings::kEnd, kTrue, kTrue);
      rowUIDs.push_back(uid);
    }
  }
  auto root = Query<IListRootNode>(this);
  auto display = Query<IListNodeDisplay>(this);
  // Redisplayed from the root once the rows are complete.
  if (root && display) display->RedisplayFromNode(root->GetRootNode(), kTrue);
}

void TrapStyleListBoxObserver::AttachToDocumentStyles(IDocument* doc) {
  WatchDocumentStyles(doc, this, kAttach);
}

void TrapStyleListBoxObserver::AttachToSessionStyles() { WatchSessionStyles(this, kAttach); }

void TrapStyleListBoxObserver::DetachFromDocumentStyles(IDocument* doc) {
  WatchDocumentStyles(doc, this, kDetach);
}

void TrapStyleListBoxObserver::DetachFromSessionStyles() { WatchSessionStyles(this, kDetach); }

// Tells the panel's observers about a change. Whatever the source, the message goes out under the
// list's protocol, so they need to watch only that one.
void TrapStyleListBoxObserver::ForwardListChange(ClassID change, QdIID protocol) {
  auto panelSubject = TrapStylePanelUtils::QueryWidget<ISubject>(this, kTrapStylePanelWidgetID);
  if (!panelSubject) return;
  // A change of the table reaches the panel as a change of the list.
  ClassID sent = protocol == ITrapStyleTable::kDefaultIID ? kListSelectionChangedMessage : change;
  panelSubject->Change(sent, IListBoxStrings::kDefaultIID, nullptr);
}
