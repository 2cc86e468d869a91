// The document model behind the host's interfaces: databases, workspaces with their style
// tables and page assignments, documents, command sequences with their undo histories, and the
// pending lazy notifications. One Model per Host, owned by the ModelSubsystem.
//
// Interfaces are thin views: every implementation finds its data through the database of its
// boss. Every change of a workspace is recorded as what it changed, enough to make it again and
// to take it back, so that a step back restores styles, their order, their settings and the
// pages' assignments exactly and a step costs what it changed, not the size of the document.
#pragma once

#include <kestrum/Commands.h>
#include <kestrum/SessionData.h>
#include <kestrum/TrapStyles.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/Host.h"
#include "model/ModelApi.h"

namespace kestrum::host {

class Model;
class WorkspaceModel;
class DocumentModel;

// The fixed styles: first in every table, named by translatable keys.
inline constexpr const char* kNoTrapStyleName = "[No Trap Style]";
inline constexpr const char* kDefaultTrapStyleName = "[Default]";
inline constexpr int32 kFixedStyleCount = 2;
// The settings a table starts with and CreateStyle gives a new style.
StyleSettings FactorySettings(const std::string& name);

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

// One style in a table.
struct StyleRecord {
  UID uid = kInvalidUID;
  StyleSettings settings;
  friend bool operator==(const StyleRecord&, const StyleRecord&) = default;
};

// Everything undo restores.
struct WorkspaceState {
  std::vector<StyleRecord> styles;  // table order; the first kFixedStyleCount are fixed
  UID defaultStyle = kInvalidUID;
  std::vector<UID> pageStyles;  // by page position; documents only
  friend bool operator==(const WorkspaceState&, const WorkspaceState&) = default;
};

// The changes a workspace records, each enough to make it again and to take it back.
// One style's settings, at its position in the table.
struct SettingsChange {
  int32 index = 0;
  UID uid = kInvalidUID;
  StyleSettings before, after;
};
// Styles that join the table (insert) or leave it, by ascending position in the table that holds
// them: after joining, before leaving.
struct StylesChange {
  bool insert = true;
  std::vector<std::pair<int32, StyleRecord>> styles;
};
struct DefaultChange {
  UID before = kInvalidUID, after = kInvalidUID;
};
// Pages that take one style, with the style each had.
struct PagesChange {
  std::vector<std::pair<int32, UID>> before;
  UID after = kInvalidUID;
};
using WorkspaceChange = std::variant<SettingsChange, StylesChange, DefaultChange, PagesChange>;
using ChangeLog = std::vector<WorkspaceChange>;

struct UndoStep {
  std::string name;
  ChangeLog changes;  // in the order they were made
  int64 id = 0;
};

// What a change told its observers: the UIDs of styles added, deleted and changed (settings or
// whether it is the default) and of pages that took another style.
struct StateDiff {
  std::vector<UID> added, deleted, changed, pages;
  bool Empty() const {
    return added.empty() && deleted.empty() && changed.empty() && pages.empty();
  }
};

// A workspace: the application's or a document's. Owns the state and the undo history.
class WorkspaceModel {
 public:
  WorkspaceModel(Model& model, Database& db, DocumentModel* document);
  ~WorkspaceModel();

  // Makes the workspace boss and the fixed styles; false when an object could not be made.
  bool Create();
  void Release();

  Model& GetModel() const { return model; }
  Database& GetDB() const { return db; }
  DocumentModel* Document() const { return document; }
  Boss* GetBoss() const { return boss; }
  ISubject* Subject() const;

  const WorkspaceState& State() const { return state; }
  // Every change goes through these, each recorded in the innermost open sequence.
  void SetSettings(int32 index, const StyleSettings& settings);
  void AppendStyle(const StyleRecord& style);
  // Removes the styles for which doomed is true.
  void EraseStyles(const std::function<bool(UID)>& doomed);
  void SetDefaultStyle(UID style);
  void SetPageStyles(const std::vector<int32>& pages, UID style);
  // Makes a recorded change again (forward) or takes it back, recording nothing.
  void Apply(const WorkspaceChange& change, bool forward);
  // Puts the state a workspace starts with in place, recording nothing (making, loading).
  void Restore(const WorkspaceState& s) {
    state = s;
    indexed = false;
  }

  int32 IndexOf(UID style) const;
  const StyleRecord* FindStyle(UID style) const;
  // Stored name first, then a fixed style's name as the user reads it.
  int32 FindByName(const std::string& name) const;
  // Makes a style boss; kInvalidUID when it could not be made.
  UID NewStyleObject();

  // Undo history: the steps undo can take back, then those redo can make again.
  const std::vector<UndoStep>& History() const { return history; }
  size_t Position() const { return position; }
  // Takes the next step back (undo) or forward (redo) in the history; the step or null.
  const UndoStep* StepBack();
  const UndoStep* StepForward();
  // Adds a step after the current position, dropping what redo could make again, then drops
  // the oldest steps beyond limit.
  void AddStep(UndoStep step, size_t limit);
  // Makes room for one more step, so that AddStep cannot fail.
  void ReserveStep();
  // Drops steps until at most limit remain: the oldest first, then those furthest ahead for
  // redo. The data stays as it is.
  void Trim(size_t limit);
  // The id of the step the state stands after (0: the start). When the oldest steps are
  // dropped, the start becomes the state after the newest of them.
  int64 CurrentMark() const { return position == 0 ? baseMark : history[position - 1].id; }

 private:
  void Reindex() const;
  // Keeps the index up to date with a style now at position at (a new one or a new name); when
  // that fails, the index is made again at the next lookup.
  void IndexStyle(size_t at) noexcept;
  void AddToIndex(size_t at);

  Model& model;
  Database& db;
  DocumentModel* document;
  Boss* boss = nullptr;
  void Record(WorkspaceChange change);

  WorkspaceState state;
  std::vector<UndoStep> history;
  size_t position = 0;
  int64 baseMark = 0;
  // Table positions by stored name and by UID. Styles that join at the end and new names are
  // added as they come; anything that moves styles within the table leaves the index to be
  // made again at the next lookup. Entries left by a rename or a style gone from the end stay,
  // so a hit counts only once the state confirms it. Names go by their hash in an open table
  // of at least twice the entries (position -1: a free slot), which a long table's lookups can
  // afford where a node per name costs a cache miss more; UIDs, the database's small numbers,
  // index a vector (-1: none).
  struct NameSlot {
    size_t hash = 0;
    int32 position = -1;
  };
  mutable std::vector<NameSlot> positionByName;
  mutable std::vector<int32> positionByUID;
  mutable size_t namesUsed = 0;  // the slots taken
  mutable bool indexed = false;  // false: the index must be made again before it is used
};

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
  // The file as it was on disk when last opened or saved; none for a document without one.
  const std::optional<DiskStamp>& Stamp() const { return stamp; }
  void SetStamp(std::optional<DiskStamp> s) { stamp = s; }

  const std::vector<SectionModel>& Sections() const { return sections; }
  const std::vector<UID>& PageUIDs() const { return pages; }
  int32 PageIndex(UID page) const;
  int32 SectionOf(int32 pageIndex) const;
  // "A3": the section's prefix and the page's number in it.
  std::string SectionLabel(int32 pageIndex) const;
  std::string Label(int32 pageIndex, bool absolute) const;

  UIDList& Selection() { return selection; }

 private:
  Model& model;
  std::string name;
  std::vector<SectionModel> sections;
  KsFile file;
  std::optional<DiskStamp> stamp;
  std::unique_ptr<Database> db;
  std::unique_ptr<WorkspaceModel> workspace;
  Boss* boss = nullptr;
  std::vector<UID> pages;
  // The position of each page by UID, -1 for other objects: pages are made once, with the
  // document, and their UIDs are the database's own small numbers.
  std::vector<int32> pagePositions;
  UIDList selection;
  int64 savedMark = 0;
};

// What history shows for a step whose sequence was given no name.
inline constexpr const char* kUnnamedStepName = "<unnamed step>";

// An open command sequence.
class CommandSequence final : public ICommandSequence {
 public:
  void SetName(const QdString& n) override;
  QdString GetName() const override { return QdString(name); }

  std::string name;
  std::string label;
  // A table or utility call's own step: it never looks at the global error, which may be left
  // from an earlier step.
  bool implicit = false;
  // What the sequence changed in each workspace, in order; an inner sequence's changes join its
  // outer one's when it ends.
  std::map<WorkspaceModel*, ChangeLog> changes;
};

// A pending lazy notification of one subject and protocol.
struct PendingNotification {
  ISubject* subject;
  QdIID protocol;
  ClassID change;
  ListLazyNotificationData data;
};

class Model {
 public:
  explicit Model(Host& host);
  ~Model();

  Host& GetHost() const { return host; }
  // The running host's model; null when no host runs.
  static Model* Current();

  // Session-level objects, made on first use (after every subsystem extended the classes).
  Boss* ApplicationBoss();
  Boss* ActiveContextBoss();
  WorkspaceModel& AppWorkspace();
  void Shutdown();

  // Documents.
  // A document that is not open yet (AddDocument opens it); null with error when the sections
  // are unusable.
  std::unique_ptr<DocumentModel> MakeDocument(const std::string& name,
                                              std::vector<SectionModel> sections,
                                              std::string& error);
  void AddDocument(std::unique_ptr<DocumentModel> doc, bool makeFront);
  void CloseDocument(DocumentModel* doc);
  const std::vector<std::unique_ptr<DocumentModel>>& DocumentList() const { return documents; }
  DocumentModel* Front() const { return front; }
  void SetFront(DocumentModel* doc);
  DocumentModel* FindDocument(const IDocument* document) const;
  DocumentModel* FindDocumentByDB(const IDataBase* db) const;
  DocumentModel* FindDocumentByFile(const std::string& path) const;
  WorkspaceModel& WorkspaceFor(DocumentModel* doc) {
    return doc ? doc->Workspace() : AppWorkspace();
  }

  // Command sequences.
  CommandSequence* BeginSequence(std::string label, std::string name = {});
  ErrorCode EndSequence(ICommandSequence* sequence);
  void AbortSequence(ICommandSequence* sequence);
  bool SequenceOpen() const { return !sequences.empty(); }
  std::size_t SequenceDepth() const { return sequences.size(); }
  // Takes back the sequences opened beyond the first depth ones, inner ones included.
  void AbortSequencesFrom(std::size_t depth) {
    if (sequences.size() > depth) AbortSequence(sequences[depth].get());
  }
  // Keeps a change to ws in the innermost open sequence, before WorkspaceModel makes it: the
  // change as kept, or null (nothing taken) when no sequence is open. Unrecord drops the change
  // kept last, when it could not be made.
  WorkspaceChange* Record(WorkspaceModel& ws, WorkspaceChange&& change);
  void Unrecord(WorkspaceModel& ws);
  ErrorCode Undo(WorkspaceModel& ws);
  ErrorCode Redo(WorkspaceModel& ws);
  // How many steps each workspace's history keeps (kUnlimitedUndo: all); lowering it drops the
  // oldest steps at once.
  size_t UndoLimit() const { return undoLimit; }
  void SetUndoLimit(size_t steps);

  // Lazy notifications.
  void RecordLazy(ISubject* subject, ClassID change, QdIID protocol,
                  const ListLazyNotificationData& data);
  void ForgetSubject(ISubject* subject);
  void DeliverLazy();

  // Files, progress, session data.
  std::string lastFileError;
  std::function<void(const ProgressEvent&)> progressPrinter;
  void Progress(const ProgressEvent& event);
  KestrumSessionDataManager& SessionData();

 private:
  void Commit(CommandSequence& seq);
  void Rollback(CommandSequence& seq);
  // Tells the workspace's observers what a change did.
  void Announce(WorkspaceModel& ws, const StateDiff& diff);
  void ForgetWorkspace(WorkspaceModel& ws);

  Host& host;
  Boss* application = nullptr;
  Boss* activeContext = nullptr;
  std::unique_ptr<Database> appDB;
  std::unique_ptr<WorkspaceModel> appWorkspace;
  std::vector<std::unique_ptr<DocumentModel>> documents;
  DocumentModel* front = nullptr;
  std::vector<std::unique_ptr<CommandSequence>> sequences;
  std::vector<PendingNotification> pending;
  std::vector<PendingNotification> delivering;
  bool inDelivery = false;
  int64 nextStepID = 1;
  size_t undoLimit = kDefaultUndoLimit;
  std::shared_ptr<KestrumSessionDataManager> sessionData;  // its destructor is protected
  bool shutDown = false;
};

// One change made by a table or utility call: joins the open sequence, or is a step of its own.
class ChangeScope {
 public:
  ChangeScope(Model& model, const char* name);
  ~ChangeScope();
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;
  // Takes back what the scope changed (a call that fails half-way).
  void Abandon();

 private:
  Model& model;
  CommandSequence* sequence;
  int exceptions;
};

// What a log of changes did to ws, which stands after the log was applied (forward) or taken
// back: the notifications the change raises.
StateDiff Summarize(const WorkspaceModel& ws, const ChangeLog& log, bool forward);

bool IsValidUTF8(const std::string& text);
// Whether every choice holds one of its items.
bool ChoicesInRange(const StyleSettings& s);
// A fixed style's name as the user reads it now.
std::string DisplayName(const Host& host, const std::string& stored, bool fixed);

}  // namespace kestrum::host
