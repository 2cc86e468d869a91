// The host's object model: boss classes as data, bosses made of implementation objects that
// share one reference count, the implementation registry, and the reference ledger.
#pragma once

#include <kestrum/QdUnknown.h>
#include <kestrum/UID.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrum::host {

class Boss;

// The functions a registration hands the host.
struct ImplementationProcs {
  PluginID plugIn = 0;  // 0 for the host's own
  ImplementationID id = 0;
  ImplementationCreateProc create = nullptr;
  ImplementationDestroyProc destroy = nullptr;
  ImplementationSizeProc size = nullptr;
  ImplementationReadWriteProc readWrite = nullptr;
  ImplementationReservedProc fifth = nullptr;
  ImplementationReservedProc sixth = nullptr;
};

// One entry of a boss class: the interface iid is served by the implementation impl.
struct BossInterface {
  QdIID iid = 0;
  ImplementationID impl = 0;
};

struct BossClass {
  ClassID id = 0;
  ClassID parent = 0;  // 0: none
  std::string name;
  std::vector<BossInterface> interfaces;  // the class's own; a parent's entries come first
  PluginID plugIn = 0;                    // the module that defined it; 0 for the host
};

// Everything the object model knows: implementations, boss classes and the live bosses.
class KESTRUM_API ObjectModel {
 public:
  ObjectModel();
  ~ObjectModel();
  ObjectModel(const ObjectModel&) = delete;
  ObjectModel& operator=(const ObjectModel&) = delete;

  // kSuccess, or kNameInUseError for an ID registered already.
  ErrorCode RegisterImplementation(const ImplementationProcs& procs);
  const ImplementationProcs* FindImplementation(ImplementationID id) const;
  // Registers a host implementation class T (constructed from its boss).
  template <class T>
  ErrorCode RegisterHostImplementation(ImplementationID id) {
    ImplementationProcs procs;
    procs.id = id;
    procs.create = &CreateImplementation<T>;
    procs.destroy = &DestroyImplementation<T>;
    procs.size = &ImplementationSize<T>;
    return RegisterImplementation(procs);
  }
  // Drops the implementations of a plug-in (before its module is unloaded).
  void UnregisterPlugIn(PluginID plugIn);

  // A class redefined replaces the earlier definition.
  void DefineBossClass(BossClass bossClass);
  // Takes back a class of a module whose load failed.
  void UndefineBossClass(ClassID id);
  // Adds entries to a class defined already (an entry for an IID it has replaces it).
  void ExtendBossClass(ClassID id, const std::vector<BossInterface>& more);
  const BossClass* FindBossClass(ClassID id) const;
  // The class's interfaces with its parents' resolved: a child's entry for an IID replaces
  // the parent's.
  std::vector<BossInterface> ResolveInterfaces(ClassID id) const;

  // A new boss with one reference, held by the caller; null when the class is unknown, an
  // implementation is not registered, or one could not be made (nothing is left behind).
  Boss* CreateBoss(ClassID bossClass);

  // Every live boss, in no particular order.
  const std::vector<Boss*>& LiveBosses() const { return live; }

 private:
  friend class Boss;
  void Forget(Boss* boss);

  std::map<ImplementationID, ImplementationProcs> implementations;
  std::map<ClassID, BossClass> classes;
  std::vector<Boss*> live;
};

// A boss: implementation objects serving interfaces, one reference count for all of them.
// References the host keeps for itself (a database owning its objects, a widget tree owning
// its widgets) are "owner" references; the ledger counts only the others.
class KESTRUM_API Boss final : public IQdUnknown {
 public:
  IQdUnknown* QueryInterface(QdIID iid) const override;
  void AddRef() const override;
  void Release() const override;
  // A release through one of the boss's implementation objects (null: the boss itself), so
  // that a release too many can name the interface it came through.
  void ReleaseThrough(const IQdImplementation* part) const;
  // Destroyed, kept as a tombstone so that a late release is recognised.
  bool Destroyed() const { return state != kAlive; }

  ClassID GetClass() const { return classID; }
  int32 RefCount() const { return refs; }
  int32 OwnerRefs() const { return ownerRefs; }
  // Takes or gives back a reference the host keeps for itself.
  void AddOwnerRef();
  void ReleaseOwnerRef();

  // The implementation object serving iid, not AddRef'd; null when none.
  IQdImplementation* FindImplementation(QdIID iid) const;
  // The interface iid without a reference, for host code that holds the boss anyway.
  IQdUnknown* GetInterface(QdIID iid) const;
  template <class I>
  I* Get(QdIID iid = I::kDefaultIID) const {
    return static_cast<I*>(GetInterface(iid));
  }

  // Where a persistent boss lives.
  IDataBase* GetDataBase() const { return db; }
  UID GetUID() const { return uid; }
  void SetPersistence(IDataBase* database, UID id) {
    db = database;
    uid = id;
  }

  // Host data attached to the boss (a widget's node, a document's model), by the key of
  // whoever attached it; destroyed with the boss after its implementations.
  void SetHostData(const void* key, std::shared_ptr<void> data);
  void* GetHostData(const void* key) const;

  // Runs when the last reference goes, before the implementations are destroyed.
  void OnDestroy(std::function<void(Boss*)> hook) { destroyHooks.push_back(std::move(hook)); }

  ObjectModel* GetModel() const { return model; }
  // The boss an interface of a host-made boss belongs to; null for anything else.
  static Boss* From(const IQdUnknown* object);

 private:
  friend class ObjectModel;
  Boss(ObjectModel* model, ClassID classID);
  ~Boss();
  void Destroy();
  void CheckAlive(const IQdImplementation* part, const char* what) const;
  // "kFooBoss (0x...)", for a message.
  static std::string Name(const Boss* boss);
  // The IIDs the part serves on this boss, for a message.
  std::string DescribeThrough(const IQdImplementation* part) const;

  struct Part {
    QdIID iid;
    ImplementationID impl;
    IQdImplementation* object;
    ImplementationDestroyProc destroy;
  };

  static constexpr uint32 kAlive = 0xB055A11E;
  static constexpr uint32 kTomb = 0xDEADB055;
  uint32 state = kAlive;
  ObjectModel* model;
  ClassID classID;
  mutable int32 refs = 1;
  int32 ownerRefs = 0;
  std::vector<Part> parts;
  IDataBase* db = nullptr;
  UID uid = kInvalidUID;
  size_t livePosition = 0;  // in ObjectModel's list of live bosses
  std::map<const void*, std::shared_ptr<void>> hostData;
  std::vector<std::function<void(Boss*)>> destroyHooks;
  // The implementation objects' memory, freed when the tombstone goes.
  std::vector<void*> remains;
};

// The boss's private IID under which QueryInterface answers the boss itself (unreferenced use
// only: Boss::From). Plug-ins never see it.
constexpr QdIID kBossSelfIID = 0x7FFF0001;

// The reference ledger: references to live bosses held by anyone but their owners.
//
// A release that would leave a boss fewer references than its owners hold, or that reaches a
// destroyed boss, stops the program at once (status 70) with the boss's class, the interface
// released through and the caller's stack, after flushing what the session printed: left to run,
// it would crash later somewhere unrelated. The last kTombstones destroyed bosses are kept,
// their implementations' memory too, so that a late release is recognised.
//
// With KESTRUM_LEDGER=trace each counted reference keeps the stack where it was taken, and
// Describe() prints those of every reference outstanding. A release drops the record that shares
// the longest run of outer frames with the release's own stack (the reference taken nearest to
// the caller), the most recent one among equals.
struct LedgerEntry {
  const Boss* boss;
  ClassID bossClass;
  int32 outstanding;
};
class KESTRUM_API Ledger {
 public:
  static int64 Outstanding(const ObjectModel& model);
  // The bosses with references outstanding, for a message when the ledger does not balance.
  static std::vector<LedgerEntry> Unbalanced(const ObjectModel& model);
  static std::string Describe(const ObjectModel& model);
  // KESTRUM_LEDGER=trace, read at start-up.
  static bool Tracing();
  static constexpr size_t kTombstones = 1024;
};

// The host allocator's failure injection: the next `count` allocations after `skip` good ones
// fail.
class KESTRUM_API Allocator {
 public:
  static void FailAfter(int64 skip, int64 count = 1);
  static void Reset();
  static int64 Allocations();  // made so far
  static int64 LiveBlocks();
};

}  // namespace kestrum::host
