// The document model behind the host's interfaces: databases, workspaces with their style
// tables and page assignments, documents, command sequences with their undo histories, and the
// pending lazy notifications. One Model per Host, owned by the ModelSubsystem.
//
// Interfaces are thin views: every implementation finds its data through the database of its
// boss. The model's parts have headers of their own; this one brings them all.
#pragma once

#include <kestrum/Commands.h>
#include <kestrum/SessionData.h>
#include <kestrum/Subject.h>
#include <kestrum/TrapStyles.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/Host.h"
#include "model/ChangeScope.h"
#include "model/CommandSequence.h"
#include "model/Database.h"
#include "model/DocumentModel.h"
#include "model/ModelApi.h"
#include "model/WorkspaceModel.h"

namespace kestrum::host {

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
  CommandSequence* BeginSequence(std::string name = {});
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

  // Change counters (see SessionVersions): every count the model gives out is a new one.
  uint64 NextVersion() { return ++lastVersion; }
  uint64 DocumentsVersion() const { return documentsVersion; }
  uint64 FrontVersion() const { return frontVersion; }
  uint64 LabelsVersion() const { return labelsVersion; }
  void CountLabels() { labelsVersion = NextVersion(); }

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
  uint64 lastVersion = 0, documentsVersion = 0, frontVersion = 0, labelsVersion = 0;
};

// The progress of the host's own long work: a begin once the work is known to be of many steps,
// a position at each hundredth of the way, and an end on every way out. Work of few steps tells
// nothing, so small documents journal no progress.
class WorkProgress {
 public:
  static constexpr int64 kManySteps = 20'000;
  WorkProgress(const char* work, std::string subject, int64 steps = 0);
  ~WorkProgress();
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;
  // The number of steps, once known (a file tells its page count only as it is read).
  void Steps(int64 steps);
  bool HasSteps() const { return total > 0; }
  void Step(int64 done) {
    if (begun && done >= next) Tell(done);
  }

 private:
  void Tell(int64 done);
  ProgressEvent Event(const char* kind, int32 position) const;

  Model* model;
  const char* work;
  std::string subject;
  int64 total = 0;
  int64 next = INT64_MAX;
  int32 shown = 0;
  bool begun = false;
};

bool IsValidUTF8(const std::string& text);
// Whether every choice holds one of its items.
bool ChoicesInRange(const StyleSettings& s);
// A fixed style's name as the user reads it now.
std::string DisplayName(const Host& host, const std::string& stored, bool fixed);

}  // namespace kestrum::host
