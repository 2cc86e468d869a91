// A database: a document's or the application's objects by UID, each held by an owner reference.
#pragma once

#include <kestrum/UID.h>

#include <unordered_map>
#include <vector>

#include "core/ObjectModel.h"

namespace kestrum::host {

class Model;
class WorkspaceModel;
class DocumentModel;

// A document's or the application's objects by UID. Holds an owner reference to each.
class Database final : public IDataBase {
 public:
  Database(Model& model, DocumentModel* document);
  ~Database() override;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  IQdUnknown* Instantiate(UID uid, QdIID iid) const override;
  bool16 IsValidUID(UID uid) const override;

  // A new object of the class in this database; null when it could not be made.
  Boss* NewObject(ClassID bossClass, bool isStyle = false);
  // The UID of a new style whose object is made only when first reached (a file's 250,000
  // styles are held as their records, not an object each, until something asks for one).
  UID NewStyleWhenReached(ClassID bossClass);
  // A run of count UIDs for objects of the class that are made only when first reached (a
  // document's pages: a million of them cost nothing until used); the first UID of the run.
  UID ReservePages(ClassID bossClass, int32 count);
  // The object of a UID, made now for a reserved one or a style not reached before; null when
  // there is none or it could not be made.
  Boss* Find(UID uid) const;
  // Gives back every object; they no longer answer for this database.
  void Close();

  Model& GetModel() const { return model; }
  DocumentModel* Document() const { return document; }
  WorkspaceModel* Workspace() const { return workspace; }
  void SetWorkspace(WorkspaceModel* ws) { workspace = ws; }

  // The database of an object made by the model, null for anything else.
  static Database* Of(const IQdUnknown* object);
  static Database* Of(const IDataBase* db);

 private:
  struct Entry {
    Boss* boss = nullptr;    // null for a style not reached yet
    ClassID styleClass = 0;  // 0: not a style
    bool used = false;
  };
  Boss* Made(ClassID bossClass, UID uid) const;
  Model& model;
  DocumentModel* document;
  WorkspaceModel* workspace = nullptr;
  bool Reserved(UID uid) const { return uid >= firstReserved && uid - firstReserved < reserved; }
  // By UID, the reserved run left out: UIDs are handed out in turn from 1, and an object stays
  // until the database closes.
  mutable std::vector<Entry> objects;
  size_t Slot(UID uid) const { return uid >= firstReserved + reserved ? uid - reserved : uid; }
  UID nextUID = 1;
  UID firstReserved = 0;
  UID reserved = 0;
  ClassID reservedClass = 0;
  // The reserved objects reached so far, by UID.
  mutable std::unordered_map<UID, Boss*> made;
};

}  // namespace kestrum::host
