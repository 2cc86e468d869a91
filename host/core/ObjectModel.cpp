/*
 * Assembles bosses from implementation objects, counts the references to them and stops the
 * process when one is released too often. Implementations and classes have to be in place before
 * CreateBoss, which resolves a class through its parents and makes its parts. When the count
 * reaches zero, Destroy runs the hooks, destroys the parts and keeps the boss as a tombstone, so
 * that a late call is reported with the boss's name. The ledger functions read the live list of a
 * model, while tombstones and allocation counters are shared by all models.
 */
#include "core/ObjectModel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <typeinfo>

#include "LedgerTrace.h"

namespace kestrum::host {

namespace {

// The object models alive, so that a tombstone names its class only while its model is there.
std::vector<const ObjectModel*>& LiveModels() {
  // Left allocated like the tombstones below, because naming a boss during exit still searches
  // this list.
  static auto* models = new std::vector<const ObjectModel*>;
  return *models;
}

// Destroyed bosses, oldest first. Never destroyed itself: a module's static destructor may still
// release at exit.
std::deque<Boss*>& Tombstones() {
  static auto* tombs = new std::deque<Boss*>;
  return *tombs;
}

// Where the implementation objects' memory goes while a boss is being destroyed.
thread_local std::vector<void*>* gRemains = nullptr;

std::string Hex(uint32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

ObjectModel::ObjectModel() { LiveModels().push_back(this); }

ObjectModel::~ObjectModel() {
  // Whatever is still alive now was leaked by someone; free it so the process stays clean,
  // without running destroy hooks that would reach subsystems already gone, nor the destroy
  // functions of a module unloaded already (its objects are left as they are).
  while (!live.empty()) {
    // Destroy takes the boss off the live list through Forget, and that is what ends this loop.
    Boss* boss = live.back();
    boss->destroyHooks.clear();
    for (Boss::Part& part : boss->parts)
      if (!FindImplementation(part.impl)) part.destroy = nullptr;
    boss->Destroy();
  }
  // Tombstones outlive the model and keep a bare pointer to it. Once the model is off this list,
  // Name no longer follows that pointer.
  std::erase(LiveModels(), this);
}

ErrorCode ObjectModel::RegisterImplementation(const ImplementationProcs& procs) {
  // A part with a null destroy function means a shared object to Destroy, so a registered
  // implementation must bring both functions.
  if (!procs.create || !procs.destroy) return kInvalidParameterError;
  if (implementations.count(procs.id)) return kNameInUseError;
  implementations.emplace(procs.id, procs);
  return kSuccess;
}

const ImplementationProcs* ObjectModel::FindImplementation(ImplementationID id) const {
  auto it = implementations.find(id);
  return it == implementations.end() ? nullptr : &it->second;
}

void ObjectModel::UnregisterPlugIn(PluginID plugIn) {
  if (ledger::Tracing()) ledger::PrintBeforeUnload();
  // Plug-in 0 removes nothing. Classes that name a removed implementation stay defined, but
  // CreateBoss returns null for them from then on.
  std::erase_if(implementations, [plugIn](const auto& entry) {
    return entry.second.plugIn == plugIn && plugIn != 0;
  });
}

void ObjectModel::DefineBossClass(BossClass bossClass) {
  ClassID id = bossClass.id;
  // Defining an ID again replaces the whole class, including interfaces that ExtendBossClass
  // added.
  classes[id] = std::move(bossClass);
}

void ObjectModel::UndefineBossClass(ClassID id) { classes.erase(id); }

// Changes only bosses created afterwards, since a boss gets its parts at creation. An unknown
// class is passed over silently, so the class must be defined first.
void ObjectModel::ExtendBossClass(ClassID id, const std::vector<BossInterface>& more) {
  auto it = classes.find(id);
  if (it == classes.end()) return;
  auto& own = it->second.interfaces;
  for (const BossInterface& entry : more) {
    auto same = std::find_if(own.begin(), own.end(),
                             [&](const BossInterface& e) { return e.iid == entry.iid; });
    if (same != own.end())
      *same = entry;
    else
      own.push_back(entry);
  }
}

const BossClass* ObjectModel::FindBossClass(ClassID id) const {
  auto it = classes.find(id);
  return it == classes.end() ? nullptr : &it->second;
}

std::vector<BossInterface> ObjectModel::ResolveInterfaces(ClassID id) const {
  std::vector<const BossClass*> chain;
  for (const BossClass* c = FindBossClass(id); c;
       c = c->parent ? FindBossClass(c->parent) : nullptr) {
    if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;  // a cycle in resources
    chain.push_back(c);
  }
  std::vector<BossInterface> result;
  // Applied from the outermost parent down, so that a derived class wins. If the parent maps IID 1
  // to A and 2 to B, and the child 2 to C and 3 to D, the result is 1 to A, 2 to C, 3 to D. A
  // replaced entry keeps its place in the order.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const BossInterface& entry : (*it)->interfaces) {
      auto same = std::find_if(result.begin(), result.end(),
                               [&](const BossInterface& e) { return e.iid == entry.iid; });
      if (same != result.end())
        *same = entry;
      else
        result.push_back(entry);
    }
  }
  return result;
}

Boss* ObjectModel::CreateBoss(ClassID bossClass) {
  if (!FindBossClass(bossClass)) return nullptr;
  std::vector<BossInterface> entries = ResolveInterfaces(bossClass);
  // Checked before anything is made, so that an unregistered implementation leaves no half-built
  // boss to undo.
  for (const BossInterface& entry : entries)
    if (!FindImplementation(entry.impl)) return nullptr;

  Boss* boss = new Boss(this, bossClass);
  boss->livePosition = live.size();
  live.push_back(boss);
  if (ledger::Tracing()) ledger::Took(boss);
  // One object per implementation ID: several IIDs may be served by the same object.
  for (const BossInterface& entry : entries) {
    auto shared = std::find_if(boss->parts.begin(), boss->parts.end(),
                               [&](const Boss::Part& p) { return p.impl == entry.impl; });
    if (shared != boss->parts.end()) {
      // The null destroy function marks a borrowed object: Destroy skips this part, and the first
      // part with the same implementation destroys the object once.
      boss->parts.push_back({entry.iid, entry.impl, shared->object, nullptr});
      continue;
    }
    const ImplementationProcs* procs = FindImplementation(entry.impl);
    // The new object is not among the parts yet, so a query made from its create function finds
    // only the parts made before it.
    IQdImplementation* object = procs->create(boss);
    if (!object) {
      // The count is set to zero as if the last reference had gone; Destroy then takes down the
      // parts made so far.
      boss->refs = 0;
      boss->Destroy();
      return nullptr;
    }
    boss->parts.push_back({entry.iid, entry.impl, object, procs->destroy});
  }
  return boss;
}

void ObjectModel::Forget(Boss* boss) {
  // Closing a document forgets every page and style in turn: no search of all the bosses each.
  size_t at = boss->livePosition;
  if (at >= live.size() || live[at] != boss) return;
  // The last boss fills the gap: removing B from A, B, C leaves A, C, and C's position becomes 1.
  // This keeps live[livePosition] equal to the boss for each entry.
  live[at] = live.back();
  live[at]->livePosition = at;
  live.pop_back();
}

Boss::Boss(ObjectModel* objects, ClassID bossClass) : model(objects), classID(bossClass) {}

Boss::~Boss() {
  for (void* memory : remains) std::free(memory);
}

// A found interface comes with one reference on the whole boss, which the caller must release; a
// null result adds none.
IQdUnknown* Boss::QueryInterface(QdIID iid) const {
  CheckAlive(nullptr, "query of");
  if (iid == kBossSelfIID) {
    AddRef();
    return const_cast<Boss*>(this);
  }
  for (const Part& part : parts) {
    if (part.iid == iid) {
      IQdUnknown* found = part.object->InterfaceFor(iid);
      if (found) AddRef();
      return found;
    }
  }
  return nullptr;
}

void Boss::AddRef() const {
  CheckAlive(nullptr, "reference taken to");
  ++refs;
  if (ledger::Tracing()) ledger::Took(this);
}

void Boss::Release() const { ReleaseThrough(nullptr); }

void Boss::ReleaseThrough(const IQdImplementation* part) const {
  CheckAlive(part, "over-release of");
  // With refs 3 and ownerRefs 2, one release passes and leaves 2; the next finds 2 - 2 = 0 and
  // stops the process. Ordinary releases can therefore never use up the owner's references.
  if (refs - ownerRefs <= 0) {
    std::string owners =
        ownerRefs == 0 ? "no reference is left"
                       : "only its owner's " + std::to_string(ownerRefs) + " reference(s) are left";
    ledger::Stop("ledger: over-release of " + Name(this) + " through " + DescribeThrough(part) +
                 ": " + owners);
  }
  if (ledger::Tracing()) ledger::Gave(this);
  if (--refs == 0) const_cast<Boss*>(this)->Destroy();
}

void Boss::AddOwnerRef() {
  CheckAlive(nullptr, "owner reference taken to");
  // Raised together with refs, so that refs - ownerRefs stays the number of references held by
  // others.
  ++ownerRefs;
  ++refs;
}

void Boss::ReleaseOwnerRef() {
  CheckAlive(nullptr, "over-release of");
  --ownerRefs;
  // The boss outlives its owner while others still hold references; the last of their releases
  // then destroys it.
  if (--refs == 0) Destroy();
}

void Boss::CheckAlive(const IQdImplementation* part, const char* what) const {
  // The state turns to kTomb only at the end of Destroy, so hooks and part destructors can still
  // query the boss and take references.
  if (state == kAlive) return;
  ledger::Stop(std::string("ledger: ") + what + " " + Name(this) + " through " +
               DescribeThrough(part) + ": the boss was destroyed already");
}

std::string Boss::Name(const Boss* boss) {
  const auto& models = LiveModels();
  const BossClass* c = nullptr;
  if (std::find(models.begin(), models.end(), boss->model) != models.end())
    c = boss->model->FindBossClass(boss->classID);
  return (c && !c->name.empty() ? c->name : std::string("boss")) + " (" + Hex(boss->classID) + ")";
}

std::string Boss::DescribeThrough(const IQdImplementation* part) const {
  if (!part) return "the boss itself";
  std::string iids;
  for (const Part& p : parts) {
    // An object serving several IIDs is named by all of them, as in "IID 5 (0x5) or IID 6 (0x6)".
    // Only addresses are compared, so this works after the parts are destroyed.
    if (p.object != part) continue;
    iids += (iids.empty() ? "IID " : " or IID ") + std::to_string(p.iid) + " (" + Hex(p.iid) + ")";
  }
  return iids.empty() ? "an object not of this boss" : iids;
}

IQdImplementation* Boss::FindImplementation(QdIID iid) const {
  for (const Part& part : parts)
    if (part.iid == iid) return part.object;
  return nullptr;
}

// Adds no reference, unlike QueryInterface: the result is good only while the caller keeps the
// boss alive by other means.
IQdUnknown* Boss::GetInterface(QdIID iid) const {
  IQdImplementation* object = FindImplementation(iid);
  return object ? object->InterfaceFor(iid) : nullptr;
}

void Boss::SetHostData(const void* key, std::shared_ptr<void> data) {
  if (data)
    hostData[key] = std::move(data);
  else
    hostData.erase(key);
}

void* Boss::GetHostData(const void* key) const {
  auto it = hostData.find(key);
  return it == hostData.end() ? nullptr : it->second.get();
}

void Boss::Destroy() {
  // Hooks may take and drop references while they run; keep the boss alive through them.
  ++refs;
  // Moved out first, so that a hook adding another hook does not change the list being walked.
  auto hooks = std::move(destroyHooks);
  for (auto& hook : hooks) hook(this);
  // Destroy in reverse order of creation, each object once; their memory stays with the
  // tombstone, so that a late release through one of them still reaches the boss. The parts
  // stay too, to name the interface.
  remains.reserve(parts.size());
  // Destroying a part may drop the last reference to another boss, whose Destroy then runs inside
  // this one. Saving and restoring the outer list keeps each boss's memory with its own tombstone.
  std::vector<void*>* outer = std::exchange(gRemains, &remains);
  for (auto it = parts.rbegin(); it != parts.rend(); ++it)
    if (it->destroy) it->destroy(it->object);
  gRemains = outer;
  hostData.clear();
  model->Forget(this);
  if (ledger::Tracing()) ledger::Forget(this);
  refs = 0;
  state = kTomb;
  std::deque<Boss*>& tombs = Tombstones();
  tombs.push_back(this);
  // Deleting the oldest tombstone frees its parts' memory, so only the latest kTombstones
  // destroyed bosses can still report a late call.
  if (tombs.size() > Ledger::kTombstones) {
    Boss* oldest = tombs.front();
    tombs.pop_front();
    delete oldest;
  }
}

Boss* Boss::From(const IQdUnknown* object) {
  if (!object) return nullptr;
  IQdUnknown* self = object->QueryInterface(kBossSelfIID);
  if (!self) return nullptr;
  Boss* boss = static_cast<Boss*>(self);
  // A bare decrement undoes the query's reference without the over-release check or a possible
  // Destroy. The result is borrowed and must not be released.
  --boss->refs;  // the caller holds the object, so the boss stays alive
  if (ledger::Tracing()) ledger::GaveLatest(boss);
  return boss;
}

int64 Ledger::Outstanding(const ObjectModel& model) {
  int64 total = 0;
  for (const Boss* boss : model.LiveBosses()) total += boss->RefCount() - boss->OwnerRefs();
  return total;
}

std::vector<LedgerEntry> Ledger::Unbalanced(const ObjectModel& model) {
  std::vector<LedgerEntry> result;
  for (const Boss* boss : model.LiveBosses()) {
    int32 outstanding = boss->RefCount() - boss->OwnerRefs();
    if (outstanding != 0) result.push_back({boss, boss->GetClass(), outstanding});
  }
  return result;
}

std::string Ledger::Describe(const ObjectModel& model) {
  std::ostringstream out;
  for (const LedgerEntry& entry : Unbalanced(model)) {
    // The class may have been undefined while its bosses live on; such a boss is listed with "?"
    // as its name.
    const BossClass* c = model.FindBossClass(entry.bossClass);
    out << "boss " << entry.bossClass << " (" << (c ? c->name : "?") << "): " << entry.outstanding
        << " reference(s) outstanding\n";
    if (Tracing()) out << ledger::Taken(entry.boss);
  }
  return out.str();
}

bool Ledger::Tracing() { return ledger::Tracing(); }

namespace {
std::atomic<int64> allocations{0};
std::atomic<int64> liveBlocks{0};
std::atomic<int64> failSkip{-1};
std::atomic<int64> failCount{0};
}  // namespace

// FailAfter(2, 1) lets two allocations through, fails the third and then switches itself off. A
// negative skip means no failures are planned.
void Allocator::FailAfter(int64 skip, int64 count) {
  failSkip = skip;
  failCount = count;
}

void Allocator::Reset() {
  failSkip = -1;
  failCount = 0;
}

int64 Allocator::Allocations() { return allocations; }
int64 Allocator::LiveBlocks() { return liveBlocks; }

}  // namespace kestrum::host

using kestrum::host::allocations;

void* QdAllocate(std::size_t size) noexcept {
  using namespace kestrum::host;
  if (failSkip >= 0) {
    if (failSkip > 0) {
      --failSkip;
    } else if (failCount > 0) {
      if (--failCount == 0) failSkip = -1;
      return nullptr;
    }
  }
  // Zero bytes become one, so that a null result means failure and nothing else.
  void* memory = std::malloc(size ? size : 1);
  if (memory) {
    ++allocations;
    ++liveBlocks;
  }
  return memory;
}

void QdFree(void* memory) noexcept {
  if (!memory) return;
  // Counted as freed at once, although during a boss's destruction the memory itself is held until
  // its tombstone is deleted.
  --kestrum::host::liveBlocks;
  if (kestrum::host::gRemains)
    kestrum::host::gRemains->push_back(memory);
  else
    std::free(memory);
}

void QdReleaseThrough(const IQdUnknown* boss, const IQdImplementation* part) noexcept {
  using kestrum::host::Boss;
  // A boss made by anyone but the host (a test's stand-in) has no ledger of its own.
  if (typeid(*boss) == typeid(Boss))
    static_cast<const Boss*>(boss)->ReleaseThrough(part);
  else
    boss->Release();
}

IQdImplementation::~IQdImplementation() = default;
