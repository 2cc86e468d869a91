#include "model/Model.h"

#include <kestrum/HostIDs.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <unordered_set>

#include "core/JsonText.h"
#include "core/SubjectImpl.h"
#include "model/DocumentFile.h"
#include "model/HeldBoss.h"
#include "model/ModelIDs.h"
#include "model/ModelSubsystem.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::host {

namespace {

// Under protocol 290 changedBy points to the IID of the part of the context that changed.
const QdIID kFrontDocumentPart = IDocument::kDefaultIID;

}  // namespace

bool ChoicesInRange(const StyleSettings& s) {
  for (const StyleSettingField& field : kStyleSettingFields)
    if (field.kind == SettingKind::kChoice && (s.*field.whole < 0 || s.*field.whole >= field.items))
      return false;
  return true;
}

bool IsValidUTF8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0 || (more == 1 && c < 0xC2) || i + more >= text.size() + (more ? 0 : 1))
      return false;
    char32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n >> 6) != 2) return false;
      cp = (cp << 6) | (n & 0x3F);
    }
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
        (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += more + 1;
  }
  return true;
}

std::string DisplayName(const Host& host, const std::string& stored, bool fixed) {
  if (!fixed) return stored;
  return host.Translate(stored).value_or(stored);
}

Model::Model(Host& owningHost) : host(owningHost) {
  // A save past the file-size limit must fail with an error it can report, not end the process
  // and every unsaved change with it; a handler the application set stays.
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    signal(SIGXFSZ, SIG_IGN);
}

Model::~Model() { Shutdown(); }

Model* Model::Current() {
  Host* host = Host::Current();
  auto* subsystem = host ? host->Find<ModelSubsystem>() : nullptr;
  return subsystem ? &subsystem->GetModel() : nullptr;
}

Boss* Model::ApplicationBoss() {
  if (!application && !shutDown) application = MakeHeld(host.Objects(), kApplicationBoss);
  return application;
}

Boss* Model::ActiveContextBoss() {
  if (!activeContext && !shutDown) activeContext = MakeHeld(host.Objects(), kActiveContextBoss);
  return activeContext;
}

WorkspaceModel& Model::AppWorkspace() {
  if (!appWorkspace) {
    appDB = std::make_unique<Database>(*this, nullptr);
    appWorkspace = std::make_unique<WorkspaceModel>(*this, *appDB, nullptr);
    appDB->SetWorkspace(appWorkspace.get());
    if (shutDown || !appWorkspace->Create()) appDB->Close();
  }
  return *appWorkspace;
}

void Model::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  sequences.clear();
  pending.clear();
  delivering.clear();
  front = nullptr;
  while (!documents.empty()) documents.pop_back();
  if (appDB) appDB->Close();
  if (appWorkspace) appWorkspace->Release();
  if (activeContext) std::exchange(activeContext, nullptr)->ReleaseOwnerRef();
  if (application) std::exchange(application, nullptr)->ReleaseOwnerRef();
  sessionData.reset();
}

std::unique_ptr<DocumentModel> Model::MakeDocument(const std::string& name,
                                                   std::vector<SectionModel> sections,
                                                   std::string& error) {
  // Counted wide and checked before anything is made: a few bytes of a file or a line name
  // any number of pages.
  int64 total = 0;
  for (size_t s = 0; s < sections.size(); ++s) {
    const SectionModel& section = sections[s];
    int64 last = int64{section.start} + section.pages - 1;
    if (section.pages >= 1 && last > kMaxPageNumber) {
      error = FileText("kDocLastPagePastHighest",
                       {FileText("kWhereSection", {std::to_string(s + 1)}), std::to_string(last),
                        std::to_string(kMaxPageNumber)});
      return nullptr;
    }
    total += std::max<int64>(section.pages, 0);
    if (total > kMaxDocumentPages) {
      error = FileText("kDocTooManyPages", {std::to_string(kMaxDocumentPages)});
      return nullptr;
    }
  }
  // One section's labels differ by their numbers; only several sections can share one.
  const bool checkLabels = sections.size() > 1;
  std::unordered_set<std::string> labels;
  for (const SectionModel& section : sections) {
    if (section.pages < 1) {
      error = FileText("kDocSectionNoPages");
      return nullptr;
    }
    if (section.start < 1) {
      error = FileText("kDocSectionStart");
      return nullptr;
    }
    if (!IsValidUTF8(section.prefix)) {
      error = FileText("kDocPrefixNotUTF8");
      return nullptr;
    }
    // A prefix may come from a file or a line of any length: the message shows its start.
    if (section.prefix.find_first_of(",-+ \t\n") != std::string::npos) {
      error = FileText("kDocPrefixBadCharacters", {"\"" + Excerpt(section.prefix) + "\""});
      return nullptr;
    }
    for (int32 i = 0; checkLabels && i < section.pages; ++i) {
      std::string label = section.prefix + std::to_string(section.start + i);
      if (!labels.insert(label).second) {
        error = FileText("kDocLabelTwice", {Excerpt(label)});
        return nullptr;
      }
    }
  }
  if (total == 0) {
    error = FileText("kDocNoPages");
    return nullptr;
  }
  if (!IsValidUTF8(name)) {
    error = FileText("kDocNameNotUTF8");
    return nullptr;
  }
  auto doc = std::make_unique<DocumentModel>(*this, name, std::move(sections));
  if (!doc->Create()) {
    error = FileText("kDocOutOfMemory");
    return nullptr;
  }
  return doc;
}

void Model::AddDocument(std::unique_ptr<DocumentModel> doc, bool makeFront) {
  DocumentModel* d = doc.get();
  documents.push_back(std::move(doc));
  documentsVersion = NextVersion();
  if (makeFront) SetFront(d);
}

void Model::CloseDocument(DocumentModel* doc) {
  auto it = std::find_if(documents.begin(), documents.end(),
                         [&](const auto& d) { return d.get() == doc; });
  if (it == documents.end()) return;
  ForgetWorkspace(doc->Workspace());
  if (front == doc) {
    // The observers move away from the document while it still stands.
    DocumentModel* next = nullptr;
    for (auto& d : documents)
      if (d.get() != doc) next = d.get();
    SetFront(next);
  }
  // An observer may have closed it meanwhile.
  auto again = std::find_if(documents.begin(), documents.end(),
                            [&](const auto& d) { return d.get() == doc; });
  if (again == documents.end()) return;
  std::unique_ptr<DocumentModel> closing = std::move(*again);
  documents.erase(again);
  documentsVersion = NextVersion();
  closing.reset();
}

void Model::SetFront(DocumentModel* doc) {
  if (doc == front) return;
  front = doc;
  frontVersion = NextVersion();
  Boss* context = ActiveContextBoss();
  if (auto* subject = context ? context->Get<ISubject>() : nullptr)
    subject->Change(kFrontDocumentChangedMessage, IActiveContext::kDefaultIID,
                    const_cast<QdIID*>(&kFrontDocumentPart));
}

DocumentModel* Model::FindDocument(const IDocument* document) const {
  if (!document) return nullptr;
  for (const auto& d : documents)
    if (d->GetDocument() == document) return d.get();
  return nullptr;
}

DocumentModel* Model::FindDocumentByDB(const IDataBase* db) const {
  if (!db) return nullptr;
  for (const auto& d : documents)
    if (&d->GetDB() == db) return d.get();
  return nullptr;
}

DocumentModel* Model::FindDocumentByFile(const std::string& path) const {
  if (path.empty()) return nullptr;
  for (const auto& d : documents)
    if (d->File().GetPath() == path) return d.get();
  return nullptr;
}

CommandSequence* Model::BeginSequence(std::string name) {
  auto seq = std::make_unique<CommandSequence>();
  seq->name = std::move(name);
  sequences.push_back(std::move(seq));
  return sequences.back().get();
}

ErrorCode Model::EndSequence(ICommandSequence* sequence) {
  auto it = std::find_if(sequences.begin(), sequences.end(),
                         [&](const auto& s) { return s.get() == sequence; });
  if (it == sequences.end()) return kInvalidParameterError;
  // Sequences left open inside this one end with it.
  while (sequences.back().get() != sequence) EndSequence(sequences.back().get());
  std::unique_ptr<CommandSequence> seq = std::move(sequences.back());
  sequences.pop_back();
  ErrorCode error = seq->implicit ? kSuccess : host.GlobalError();
  if (error != kSuccess) {
    // A failed step leaves nothing half-changed: the whole sequence is taken back.
    Rollback(*seq);
    return error;
  }
  try {
    if (sequences.empty()) {
      Commit(*seq);
    } else {
      CommandSequence& outer = *sequences.back();
      for (auto& [ws, log] : seq->changes) {
        ChangeLog& into = outer.changes[ws];
        into.insert(into.end(), std::make_move_iterator(log.begin()),
                    std::make_move_iterator(log.end()));
        log.clear();
      }
    }
  } catch (...) {
    // Out of memory while ending: what was neither kept in a step nor handed on goes back.
    Rollback(*seq);
    throw;
  }
  return kSuccess;
}

void Model::AbortSequence(ICommandSequence* sequence) {
  auto it = std::find_if(sequences.begin(), sequences.end(),
                         [&](const auto& s) { return s.get() == sequence; });
  if (it == sequences.end()) return;
  // Everything since the sequence began goes, the inner sequences' changes (the newest) first.
  for (auto inner = sequences.end(); inner != it;) Rollback(**--inner);
  sequences.erase(it, sequences.end());
}

WorkspaceChange* Model::Record(WorkspaceModel& ws, WorkspaceChange&& change) {
  // Outside a sequence nothing is recorded: only making and loading a workspace do that.
  if (sequences.empty()) return nullptr;
  ChangeLog& log = sequences.back()->changes[&ws];
  log.push_back(std::move(change));
  return &log.back();
}

void Model::Unrecord(WorkspaceModel& ws) {
  if (sequences.empty()) return;
  ChangeLog& log = sequences.back()->changes[&ws];
  if (!log.empty()) log.pop_back();
}

void Model::Rollback(CommandSequence& seq) {
  for (auto& [ws, log] : seq.changes)
    for (size_t i = log.size(); i > 0; --i) ws->Apply(log[i - 1], false);
  seq.changes.clear();
}

void Model::Commit(CommandSequence& seq) {
  // A step nobody named is shown as such, never under a name guessed from the calls inside it:
  // a real host's Edit menu would show its generic text, and a missing name must stand out.
  std::string name = !seq.name.empty() ? seq.name : std::string(kUnnamedStepName);
  for (auto& [ws, log] : seq.changes) {
    StateDiff diff = Summarize(*ws, log, true);
    if (diff.Empty()) continue;  // a sequence that changed nothing makes no step
    ws->ReserveStep();           // nothing fails once the log is taken
    ws->AddStep({name, std::move(log), nextStepID++}, undoLimit);
    Announce(*ws, diff);
  }
}

ErrorCode Model::Undo(WorkspaceModel& ws) {
  if (SequenceOpen()) return kNotAllowedError;
  const UndoStep* step = ws.StepBack();
  if (!step) return kNotAllowedError;
  Announce(ws, Summarize(ws, step->changes, false));
  return kSuccess;
}

ErrorCode Model::Redo(WorkspaceModel& ws) {
  if (SequenceOpen()) return kNotAllowedError;
  const UndoStep* step = ws.StepForward();
  if (!step) return kNotAllowedError;
  Announce(ws, Summarize(ws, step->changes, true));
  return kSuccess;
}

void Model::SetUndoLimit(size_t steps) {
  undoLimit = std::max<size_t>(steps, 1);
  AppWorkspace().Trim(undoLimit);
  for (auto& doc : documents) doc->Workspace().Trim(undoLimit);
}

void Model::Announce(WorkspaceModel& ws, const StateDiff& diff) {
  ISubject* subject = ws.Subject();
  if (!subject) return;
  if (!diff.added.empty() || !diff.deleted.empty() || !diff.changed.empty())
    subject->ModelChange(kTrapStyleTableChangedMessage, ITrapStyleTable::kDefaultIID, &diff.added,
                         &diff.deleted, &diff.changed);
  // Page assignments travel under the pages' own protocol: the style list need not rebuild.
  if (!diff.pages.empty())
    subject->ModelChange(kTrapStyleTableChangedMessage, IPageTrapStyle::kDefaultIID, nullptr,
                         nullptr, &diff.pages);
}

void Model::ForgetWorkspace(WorkspaceModel& ws) {
  for (auto& seq : sequences) seq->changes.erase(&ws);
  if (ISubject* subject = ws.Subject()) ForgetSubject(subject);
}

void Model::RecordLazy(ISubject* subject, ClassID change, QdIID protocol,
                       const ListLazyNotificationData& data) {
  for (PendingNotification& p : pending) {
    if (p.subject == subject && p.protocol == protocol) {
      p.data.Merge(data);
      p.change = change;
      return;
    }
  }
  pending.push_back({subject, protocol, change, data});
}

void Model::ForgetSubject(ISubject* subject) {
  std::erase_if(pending, [&](const PendingNotification& p) { return p.subject == subject; });
  for (PendingNotification& p : delivering)
    if (p.subject == subject) p.subject = nullptr;
}

void Model::DeliverLazy() {
  // Observers hear a change only once the command that made it is over.
  if (SequenceOpen() || inDelivery) return;
  inDelivery = true;
  delivering = std::move(pending);
  pending.clear();
  // Widget news raised by the observers is told once they all have run.
  struct Delivery {
    Host& host;
    explicit Delivery(Host& h) : host(h) { host.BeginLazyDelivery(); }
    ~Delivery() { host.EndLazyDelivery(); }
  } delivery(host);
  for (size_t i = 0; i < delivering.size(); ++i) {
    ISubject* subject = delivering[i].subject;
    if (!subject) continue;  // destroyed by an earlier observer of this round
    auto* impl = static_cast<SubjectImpl*>(subject);
    // Keep the subject alive while its observers run.
    QdRef<ISubject> hold = QdRef<ISubject>::Wrap(subject);
    ListLazyNotificationData data = delivering[i].data;
    impl->DeliverLazy(delivering[i].protocol, &data);
  }
  delivering.clear();
  inDelivery = false;
}

void Model::Progress(const ProgressEvent& event) {
  nlohmann::json args = {{"kind", event.kind},
                         {"title", event.title},
                         {"position", event.position},
                         {"minimum", event.minimum},
                         {"maximum", event.maximum}};
  if (!event.work.empty()) args["work"] = event.work;
  host.GetJournal().Record("Progress", std::move(args));
  if (progressPrinter) progressPrinter(event);
}

namespace {

// What the shell prints for the host's own work; the window words it in its own texts.
std::string WorkTitle(const std::string& work, const std::string& subject) {
  if (work == "open") return "Opening " + subject;
  if (work == "save") return "Saving " + subject;
  if (work == "assign") return "Assigning the trap style";
  if (work == "delete") return "Deleting trap styles";
  return work;
}

}  // namespace

WorkProgress::WorkProgress(const char* workName, std::string on, int64 steps)
    : model(Model::Current()), work(workName), subject(std::move(on)) {
  if (steps > 0) Steps(steps);
}

WorkProgress::~WorkProgress() {
  if (begun) model->Progress(Event("end", shown));
}

void WorkProgress::Steps(int64 steps) {
  if (begun || total > 0 || steps <= 0) return;
  total = steps;
  if (!model || steps < kManySteps) return;
  begun = true;
  next = (total + 99) / 100;
  model->Progress(Event("begin", 0));
}

void WorkProgress::Tell(int64 done) {
  int32 now = static_cast<int32>(std::min<int64>(100, done * 100 / total));
  next = ((static_cast<int64>(now) + 1) * total + 99) / 100;
  if (now == shown) return;
  shown = now;
  model->Progress(Event("position", now));
}

ProgressEvent WorkProgress::Event(const char* kind, int32 position) const {
  return {kind, WorkTitle(work, subject), position, 0, 100, work, subject};
}

}  // namespace kestrum::host
