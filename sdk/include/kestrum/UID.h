// Databases and the references to the objects in them.
#pragma once

#include <kestrum/QdUnknown.h>

#include <vector>

// A document's or the application's store of persistent objects.
class KESTRUM_API IDataBase {
 public:
  // The interface iid of the object named uid, AddRef'd; null when there is no such object or
  // it lacks the interface.
  virtual IQdUnknown* Instantiate(UID uid, QdIID iid) const = 0;
  virtual bool16 IsValidUID(UID uid) const = 0;

 protected:
  virtual ~IDataBase();
};

template <class I>
QdRef<I> Instantiate(const IDataBase* db, UID uid, QdIID iid = I::kDefaultIID) {
  return db ? QdRef<I>::AdoptUnknown(db->Instantiate(uid, iid)) : QdRef<I>();
}

class KESTRUM_API UIDRef {
 public:
  UIDRef() = default;
  UIDRef(IDataBase* database, UID objectUID) : db(database), uid(objectUID) {}
  IDataBase* GetDataBase() const { return db; }
  UID GetUID() const { return uid; }
  bool16 ExistsInDB() const { return db && db->IsValidUID(uid); }
  friend bool operator==(const UIDRef& a, const UIDRef& b) {
    return a.db == b.db && a.uid == b.uid;
  }
  friend bool operator!=(const UIDRef& a, const UIDRef& b) { return !(a == b); }

  static const UIDRef gNull;

 private:
  IDataBase* db = nullptr;
  UID uid = kInvalidUID;
};

template <class I>
QdRef<I> Instantiate(const UIDRef& ref, QdIID iid = I::kDefaultIID) {
  return Instantiate<I>(ref.GetDataBase(), ref.GetUID(), iid);
}

// UIDs of one database, in order.
class KESTRUM_API UIDList {
 public:
  UIDList() = default;
  explicit UIDList(IDataBase* database) : db(database) {}
  UIDList(IDataBase* database, std::vector<UID> list) : db(database), uids(std::move(list)) {}

  IDataBase* GetDataBase() const { return db; }
  void Append(UID uid) { uids.push_back(uid); }
  int32 Length() const { return static_cast<int32>(uids.size()); }
  bool16 IsEmpty() const { return uids.empty(); }
  // Position of uid, -1 when absent.
  int32 Location(UID uid) const;
  UID operator[](int32 index) const { return uids[static_cast<std::size_t>(index)]; }
  UID At(int32 index) const { return uids.at(static_cast<std::size_t>(index)); }
  UIDRef GetRef(int32 index) const { return UIDRef(db, At(index)); }
  void Remove(int32 index);
  void Clear() { uids.clear(); }
  const std::vector<UID>& UIDs() const { return uids; }
  friend bool operator==(const UIDList& a, const UIDList& b) {
    return a.db == b.db && a.uids == b.uids;
  }

 private:
  IDataBase* db = nullptr;
  std::vector<UID> uids;
};
