#include "model/Database.h"

#include "model/HeldBoss.h"
#include "model/Model.h"

namespace kestrum::host {

Database::Database(Model& owningModel, DocumentModel* owningDocument)
    : model(owningModel), document(owningDocument) {}

Database::~Database() { Close(); }

IQdUnknown* Database::Instantiate(UID uid, QdIID iid) const {
  if (!IsValidUID(uid)) return nullptr;
  return objects[uid].boss->QueryInterface(iid);
}

bool16 Database::IsValidUID(UID uid) const {
  if (uid >= objects.size() || !objects[uid].boss) return kFalse;
  // A deleted style keeps its object (undo brings it back) but is not in the database.
  if (objects[uid].isStyle) return workspace && workspace->IndexOf(uid) >= 0;
  return kTrue;
}

Boss* Database::NewObject(ClassID bossClass, bool isStyle) {
  Boss* boss = MakeHeld(model.GetHost().Objects(), bossClass);
  if (!boss) return nullptr;
  UID uid = nextUID++;
  boss->SetPersistence(this, uid);
  if (objects.size() <= uid) objects.resize(uid + 1);
  objects[uid] = {boss, isStyle};
  return boss;
}

Boss* Database::Find(UID uid) const { return uid < objects.size() ? objects[uid].boss : nullptr; }

void Database::Close() {
  auto all = std::move(objects);
  objects.clear();
  for (UID uid = static_cast<UID>(all.size()); uid-- > 0;) {
    if (!all[uid].boss) continue;
    all[uid].boss->SetPersistence(nullptr, uid);
    all[uid].boss->ReleaseOwnerRef();
  }
}

Database* Database::Of(const IQdUnknown* object) {
  Boss* boss = Boss::From(object);
  return boss ? Of(boss->GetDataBase()) : nullptr;
}

Database* Database::Of(const IDataBase* db) {
  return const_cast<Database*>(dynamic_cast<const Database*>(db));
}

}  // namespace kestrum::host
