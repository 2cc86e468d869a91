/*
 * Hands out UIDs in rising order and maps each to its object, held by an owner reference until
 * Close. Ordinary objects are made at once; late styles and reserved pages get only a UID, and
 * Find makes their object on first use and keeps it. The reserved run takes no slots in the
 * vector, so its objects sit in a map of their own.
 */
#include "model/Database.h"

#include "model/HeldBoss.h"
#include "model/Model.h"

namespace kestrum::host {

Database::Database(Model& owningModel, DocumentModel* owningDocument)
    : model(owningModel), document(owningDocument) {}

Database::~Database() { Close(); }

IQdUnknown* Database::Instantiate(UID uid, QdIID iid) const {
  if (!IsValidUID(uid)) return nullptr;
  Boss* boss = Find(uid);
  return boss ? boss->QueryInterface(iid) : nullptr;
}

// Answers without making the object: a late style or a reserved page is valid before it has one.
bool16 Database::IsValidUID(UID uid) const {
  if (uid == kInvalidUID) return kFalse;
  if (Reserved(uid)) return kTrue;
  size_t slot = Slot(uid);
  if (slot >= objects.size() || !objects[slot].used) return kFalse;
  // A deleted style keeps its UID (undo brings it back) but is not in the database.
  if (objects[slot].styleClass != 0) return workspace && workspace->IndexOf(uid) >= 0;
  return kTrue;
}

Boss* Database::NewObject(ClassID bossClass, bool isStyle) {
  Boss* boss = MakeHeld(model.GetHost().Objects(), bossClass);
  if (!boss) return nullptr;
  const UID uid = nextUID;
  const size_t slot = Slot(uid);
  try {
    if (objects.size() <= slot) objects.resize(slot + 1);
  } catch (...) {
    boss->ReleaseOwnerRef();
    throw;
  }
  // Moved on only once the slot exists, so a failed resize uses up no UID.
  ++nextUID;
  boss->SetPersistence(this, uid);
  objects[slot] = {boss, isStyle ? bossClass : 0, true};
  return boss;
}

UID Database::NewStyleWhenReached(ClassID bossClass) {
  const UID uid = nextUID;
  const size_t slot = Slot(uid);
  if (objects.size() <= slot) objects.resize(slot + 1);
  ++nextUID;
  objects[slot] = {nullptr, bossClass, true};
  return uid;
}

Boss* Database::Made(ClassID bossClass, UID uid) const {
  Boss* boss = MakeHeld(model.GetHost().Objects(), bossClass);
  if (boss) boss->SetPersistence(const_cast<Database*>(this), uid);
  return boss;
}

UID Database::ReservePages(ClassID bossClass, int32 count) {
  // One run per database: a document reserves its pages once, as it is made.
  if (reserved != 0 || count <= 0) return kInvalidUID;
  firstReserved = nextUID;
  reserved = static_cast<UID>(count);
  reservedClass = bossClass;
  // Skips the whole run: with nextUID 3 and a count of 10, pages get 3 to 12 and the next object
  // 13, which Slot turns into 3, so the vector has no gap.
  nextUID += reserved;
  return firstReserved;
}

Boss* Database::Find(UID uid) const {
  if (uid == kInvalidUID) return nullptr;
  if (Reserved(uid)) {
    if (auto it = made.find(uid); it != made.end()) return it->second;
    Boss* boss = Made(reservedClass, uid);
    if (!boss) return nullptr;
    try {
      made.emplace(uid, boss);
    } catch (...) {
      // Close can't reach an object missing from the map, so it is unlinked and released here.
      boss->SetPersistence(nullptr, uid);
      boss->ReleaseOwnerRef();
      throw;
    }
    return boss;
  }
  size_t slot = Slot(uid);
  if (slot >= objects.size()) return nullptr;
  Entry& entry = objects[slot];
  // If making the object fails, the slot stays null and a later call tries again.
  if (!entry.boss && entry.used && entry.styleClass != 0) entry.boss = Made(entry.styleClass, uid);
  return entry.boss;
}

void Database::Close() {
  // Both tables are emptied before the first release, so a call back into this database finds no
  // half-released object, and a second Close does nothing.
  auto all = std::move(objects);
  objects.clear();
  auto pages = std::move(made);
  made.clear();
  reserved = 0;
  for (size_t slot = all.size(); slot-- > 0;) {
    if (!all[slot].boss) continue;
    all[slot].boss->SetPersistence(nullptr, all[slot].boss->GetUID());
    all[slot].boss->ReleaseOwnerRef();
  }
  for (auto& [uid, boss] : pages) {
    boss->SetPersistence(nullptr, uid);
    boss->ReleaseOwnerRef();
  }
}

Database* Database::Of(const IQdUnknown* object) {
  Boss* boss = Boss::From(object);
  return boss ? Of(boss->GetDataBase()) : nullptr;
}

Database* Database::Of(const IDataBase* db) {
  // The dynamic_cast gives null for another kind of IDataBase, as for null.
  return const_cast<Database*>(dynamic_cast<const Database*>(db));
}

}  // namespace kestrum::host
