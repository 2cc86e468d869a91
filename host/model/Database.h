// A database: a document's or the application's objects by UID, each held by an owner reference.
#pragma once

#include <kestrum/UID.h>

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
    Boss* boss = nullptr;
    bool isStyle = false;
  };
  Model& model;
  DocumentModel* document;
  WorkspaceModel* workspace = nullptr;
  // By UID: UIDs are handed out in turn from 1, and an object stays until the database closes.
  std::vector<Entry> objects;
  UID nextUID = 1;
};

}  // namespace kestrum::host
