// A document: its sections and pages, its file, its database and its workspace.
#pragma once

#include <kestrum/Files.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Database.h"
#include "model/WorkspaceModel.h"

namespace kestrum::host {

class Model;

struct SectionModel {
  std::string prefix;
  int32 start = 1;
  int32 pages = 0;
};

// What tells one version of a file from another: another program that writes it changes one.
struct DiskStamp {
  uint64_t device = 0, inode = 0;
  int64 size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
  friend bool operator==(const DiskStamp&, const DiskStamp&) = default;
};

class DocumentModel {
 public:
  DocumentModel(Model& model, std::string name, std::vector<SectionModel> sections);
  ~DocumentModel();

  // Makes the document's objects with the fixed styles; false (nothing left) when one fails.
  bool Create();
  void Release();

  IDocument* GetDocument() const;
  Boss* GetBoss() const { return boss; }
  Database& GetDB() { return *db; }
  WorkspaceModel& Workspace() { return *workspace; }
  const std::string& Name() const { return name; }
  void SetName(std::string n) { name = std::move(n); }
  const KsFile& File() const { return file; }
  void SetFile(KsFile f) { file = std::move(f); }
  bool IsModified() const { return workspace->CurrentMark() != savedMark; }
  void MarkSaved() { savedMark = workspace->CurrentMark(); }
  // Modified whatever it holds: no step has a negative mark.
  void MarkUnsaved() { savedMark = -1; }
  // The file as it was on disk when last opened or saved; none for a document without one.
  const std::optional<DiskStamp>& Stamp() const { return stamp; }
  void SetStamp(std::optional<DiskStamp> s) { stamp = s; }

  const std::vector<SectionModel>& Sections() const { return sections; }
  // Pages hold no object of their own until reached: their UIDs follow from their positions.
  int32 PageCount() const { return pageCount; }
  UID PageUID(int32 pageIndex) const { return firstPage + static_cast<UID>(pageIndex); }
  int32 PageIndex(UID page) const;
  int32 SectionOf(int32 pageIndex) const;
  // "A3": the section's prefix and the page's number in it.
  std::string SectionLabel(int32 pageIndex) const;
  std::string Label(int32 pageIndex, bool absolute) const;

  const UIDList& Selection() const { return selection; }
  void SetSelection(UIDList selected);

  // What the document's own counters say (see DocumentVersions); its table's are its
  // workspace's.
  uint64 PagesVersion() const { return pagesVersion; }
  uint64 SelectionVersion() const { return selectionVersion; }

 private:
  Model& model;
  std::string name;
  std::vector<SectionModel> sections;
  KsFile file;
  std::optional<DiskStamp> stamp;
  std::unique_ptr<Database> db;
  std::unique_ptr<WorkspaceModel> workspace;
  Boss* boss = nullptr;
  // The pages' UIDs are one run from firstPage, reserved in the database with the document.
  UID firstPage = kInvalidUID;
  int32 pageCount = 0;
  UIDList selection;
  int64 savedMark = 0;
  uint64 pagesVersion = 0, selectionVersion = 0;
};

}  // namespace kestrum::host
