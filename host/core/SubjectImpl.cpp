/*
 * Keeps a subject's list of observer attachments and calls the matching ones, along with the
 * change data that lazy observers receive. Change walks the regular attachments at once, while
 * ModelChange only hands lists of UIDs to the running host's LazyNotifications; DeliverLazy later
 * walks the lazy attachments with such data. Both walks go through Notify, which lets observers
 * alter the list as they are called. Merge folds a later set of changes into an earlier one, so
 * that several can be told as one net result. The observer base at the end supplies callbacks that
 * do nothing.
 */
#include "core/SubjectImpl.h"

#include <algorithm>

#include "core/Host.h"

namespace kestrum::host {

LazyNotifications::~LazyNotifications() = default;

namespace {

// Null both when no host is running and when the host has no such subsystem, so callers must test
// the result.
LazyNotifications* RunningLazyNotifications() {
  Host* host = Host::Current();
  return host ? host->Find<LazyNotifications>() : nullptr;
}

}  // namespace

SubjectImpl::SubjectImpl(IQdUnknown* boss) : CQdUnknown(boss) {}

SubjectImpl::~SubjectImpl() {
  // ModelChange hands out this object's address, so it is withdrawn here before it goes stale. A
  // subject that outlives the host finds nothing to tell.
  if (LazyNotifications* lazy = RunningLazyNotifications()) lazy->ForgetSubject(this);
}

void SubjectImpl::AttachObserver(IObserver* observer, const QdIID& protocol,
                                 const QdIID& observerIID) {
  AttachObserver(kRegularAttachment, observer, protocol, observerIID);
}

namespace {

// Lazy attachments are a watcher following a document's data: the journal tells whose, so that
// a test sees which table a panel watches and which it has let go.
void RecordLazy(const SubjectImpl* subject, const char* call, int32 kind, const QdIID& protocol,
                bool changed) {
  if (kind != ISubject::kLazyAttachment) return;
  Host* host = Host::Current();
  if (!host) return;
  const LazyNotifications* lazy = host->Find<LazyNotifications>();
  // An entry is made even for a call without effect: "changed" is false for a repeated attach or
  // for a detach that found nothing.
  host->GetJournal().Record(
      call, {{"kind", kind},
             {"protocol", protocol},
             {"owner", lazy ? lazy->OwnerName(subject) : std::string("application")},
             {"changed", changed}});
}

}  // namespace

void SubjectImpl::AttachObserver(int32 kind, IObserver* observer, const QdIID& protocol,
                                 const QdIID& observerIID) {
  // Notify calls through the stored pointer without testing it, so a null must not enter the list.
  if (!observer) return;
  Attachment a{kind, observer, protocol, observerIID};
  // Attaching twice would make the observer hear every change twice.
  const bool fresh = std::find(attachments.begin(), attachments.end(), a) == attachments.end();
  if (fresh) attachments.push_back(a);
  RecordLazy(this, "ISubject::AttachObserver", kind, protocol, fresh);
}

void SubjectImpl::DetachObserver(IObserver* observer, const QdIID& protocol,
                                 const QdIID& observerIID) {
  DetachObserver(kRegularAttachment, observer, protocol, observerIID);
}

void SubjectImpl::DetachObserver(int32 kind, IObserver* observer, const QdIID& protocol,
                                 const QdIID& observerIID) {
  // Detaching an observer that is not attached does nothing.
  const bool found = std::erase(attachments, Attachment{kind, observer, protocol, observerIID}) > 0;
  RecordLazy(this, "ISubject::DetachObserver", kind, protocol, found);
}

bool16 SubjectImpl::IsObserverAttached(int32 kind, IObserver* observer, const QdIID& protocol,
                                       const QdIID& observerIID) const {
  return std::find(attachments.begin(), attachments.end(),
                   Attachment{kind, observer, protocol, observerIID}) != attachments.end();
}

void SubjectImpl::Notify(int32 kind, const QdIID& protocol,
                         const std::function<void(IObserver*)>& call) {
  // Observers attach and detach themselves and others while they are told, and the last
  // reference to this subject may go meanwhile: walk a copy, ask before each call whether the
  // observer is still attached, and hold the subject until the walk is over.
  QdRef<ISubject> hold = QdRef<ISubject>::Wrap(this);
  std::vector<Attachment> snapshot;
  for (const Attachment& a : attachments)
    if (a.kind == kind && a.protocol == protocol) snapshot.push_back(a);
  // With A, B and C attached, if A detaches B and attaches D during its call, this walk still
  // reaches C but neither B nor D; D hears the next notification.
  for (const Attachment& a : snapshot) {
    if (std::find(attachments.begin(), attachments.end(), a) == attachments.end()) continue;
    IObserver* observer = a.observer;
    // Asked only after the attachment is confirmed, as an observer that has gone must not be
    // called even for this. A disabled observer misses the notification; nothing is kept here for
    // later.
    if (!observer->IsEnabled()) continue;
    call(observer);
  }
}

void SubjectImpl::Change(ClassID change, const QdIID& protocol, void* changedBy) {
  Notify(kRegularAttachment, protocol,
         [&](IObserver* observer) { observer->Update(change, this, protocol, changedBy); });
}

void SubjectImpl::ModelChange(ClassID change, const QdIID& protocol, const std::vector<UID>* added,
                              const std::vector<UID>* deleted, const std::vector<UID>* changed) {
  LazyNotifications* lazy = RunningLazyNotifications();
  // Without the subsystem the change is dropped, not delivered at once.
  if (!lazy) return;
  // Stands in for a null list, which means no objects of that sort. The data's constructor takes
  // its vectors by value, so the caller's lists are copied and need not outlive the call.
  static const std::vector<UID> none;
  lazy->RecordLazy(this, change, protocol,
                   ListLazyNotificationData(added ? *added : none, deleted ? *deleted : none,
                                            changed ? *changed : none));
}

void SubjectImpl::DeliverLazy(const QdIID& protocol, const LazyNotificationData* data) {
  Notify(kLazyAttachment, protocol,
         [&](IObserver* observer) { observer->LazyUpdate(this, protocol, data); });
}

}  // namespace kestrum::host

// ---- Lazy notification data and the observer base
// ------------------------------------------------

LazyNotificationData::~LazyNotificationData() = default;

ListLazyNotificationData::ListLazyNotificationData(std::vector<UID> addedUIDs,
                                                   std::vector<UID> deletedUIDs,
                                                   std::vector<UID> changedUIDs)
    : added(std::move(addedUIDs)),
      deleted(std::move(deletedUIDs)),
      changed(std::move(changedUIDs)) {}

ListLazyNotificationData::~ListLazyNotificationData() = default;

void ListLazyNotificationData::BreakoutChanges(std::vector<UID>* addedOut,
                                               std::vector<UID>* deletedOut,
                                               std::vector<UID>* changedOut) const {
  // A null pointer skips a list the caller does not want; the others are overwritten, not appended
  // to.
  if (addedOut) *addedOut = added;
  if (deletedOut) *deletedOut = deleted;
  if (changedOut) *changedOut = changed;
}

// Deletions are applied before additions, so a UID in both of the later lists counts as deleted
// and then restored: with nothing recorded before, deleted {3} and added {3} end as changed {3}.
void ListLazyNotificationData::Merge(const ListLazyNotificationData& later) {
  auto addAll = [](std::vector<UID>& into, const std::vector<UID>& from) {
    for (UID uid : from)
      if (std::find(into.begin(), into.end(), uid) == into.end()) into.push_back(uid);
  };
  // An object added and deleted again before anyone heard of it was never there.
  for (UID uid : later.deleted) {
    auto it = std::find(added.begin(), added.end(), uid);
    if (it != added.end()) {
      added.erase(it);
      std::erase(changed, uid);
    } else if (std::find(deleted.begin(), deleted.end(), uid) == deleted.end()) {
      // A deletion replaces an earlier change: changed {4} followed by deleted {4} leaves only
      // deleted {4}.
      deleted.push_back(uid);
      std::erase(changed, uid);
    }
  }
  for (UID uid : later.added) {
    // Deleted, then back (undo, redo): observers see it as changed.
    auto it = std::find(deleted.begin(), deleted.end(), uid);
    if (it != deleted.end()) {
      deleted.erase(it);
      addAll(changed, {uid});
    } else {
      addAll(added, {uid});
    }
  }
  // Runs last, against the settled lists: added {8} followed by changed {8} stays added {8}, since
  // the addition already announces the object.
  for (UID uid : later.changed)
    if (std::find(added.begin(), added.end(), uid) == added.end() &&
        std::find(deleted.begin(), deleted.end(), uid) == deleted.end())
      addAll(changed, {uid});
}

// Can become true again through Merge, as when added {5} is followed by deleted {5}.
bool ListLazyNotificationData::IsEmpty() const {
  return added.empty() && deleted.empty() && changed.empty();
}

CObserver::CObserver(IQdUnknown* boss, QdIID observerIID)
    : CQdUnknown(boss), attachIID(observerIID) {}
CObserver::~CObserver() = default;
void CObserver::Update(const ClassID&, ISubject*, const QdIID&, void*) {}
void CObserver::AutoAttach() {}
void CObserver::AutoDetach() {}
// Only stores the IID; attachments already made keep the one they were made with.
void CObserver::SetAttachIID(const QdIID& iid) { attachIID = iid; }
QdIID CObserver::GetAttachIID() const { return attachIID; }
void CObserver::SetEnabled(bool16 value) { enabled = value; }
// Notify asks this before each call, so switching an observer off during a walk takes effect if
// its turn has not yet come.
bool16 CObserver::IsEnabled() const { return enabled; }
void CObserver::LazyUpdate(ISubject*, const QdIID&, const LazyNotificationData*) {}
