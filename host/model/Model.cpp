#include "model/Model.h"

#include <kestrum/HostIDs.h>

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "model/ModelIDs.h"
#include "model/ModelSubsystem.h"
#include "model/SubjectImpl.h"

namespace kestrum::host {

namespace {

// A boss the model keeps for itself: its reference becomes an owner reference.
Boss* MakeHeld(ObjectModel& objects, ClassID bossClass) {
  Boss* boss = objects.CreateBoss(bossClass);
  if (!boss) return nullptr;
  boss->AddOwnerRef();
  boss->Release();
  return boss;
}

// Under protocol 290 changedBy points to the IID of the part of the context that changed.
const QdIID kFrontDocumentPart = IDocument::kDefaultIID;

}  // namespace

StyleSettings FactorySettings(const std::string& name) {
  StyleSettings s;
  s.name = name;
  if (name == kNoTrapStyleName) return s;  // no trapping: everything off
  s.flag1 = 1;
  s.flag2 = 1;
  s.real1 = 0.25;
  s.real2 = 0.125;
  s.real3 = 10;
  s.real4 = 100;
  s.real5 = 70;
  s.real6 = 1.6;
  s.real7 = 0.5;
  return s;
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

// ---- Database -----------------------------------------------------------------------------------

Database::Database(Model& model, DocumentModel* document) : model(model), document(document) {}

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

// ---- Workspaces ---------------------------------------------------------------------------------

WorkspaceModel::WorkspaceModel(Model& model, Database& db, DocumentModel* document)
    : model(model), db(db), document(document) {}

WorkspaceModel::~WorkspaceModel() = default;

bool WorkspaceModel::Create() {
  boss = db.NewObject(document ? kDocumentWorkspaceBoss : kApplicationWorkspaceBoss);
  if (!boss) return false;
  WorkspaceState s;
  for (const char* name : {kNoTrapStyleName, kDefaultTrapStyleName}) {
    UID uid = NewStyleObject();
    if (uid == kInvalidUID) return false;
    s.styles.push_back({uid, FactorySettings(name)});
  }
  s.defaultStyle = s.styles[1].uid;
  state = std::move(s);
  return true;
}

void WorkspaceModel::Release() { boss = nullptr; }

ISubject* WorkspaceModel::Subject() const { return boss ? boss->Get<ISubject>() : nullptr; }

WorkspaceState& WorkspaceModel::Mutable() {
  model.Touch(*this);
  return state;
}

void WorkspaceModel::Reindex() const {
  size_t capacity = 16;
  while (capacity < 2 * state.styles.size()) capacity *= 2;
  positionByName.assign(capacity, NameSlot{});
  positionByUID.clear();
  for (size_t i = 0; i < state.styles.size(); ++i) {
    const StyleRecord& r = state.styles[i];
    size_t hash = std::hash<std::string>{}(r.settings.name);
    size_t slot = hash & (capacity - 1);
    while (positionByName[slot].position >= 0) slot = (slot + 1) & (capacity - 1);
    positionByName[slot] = {hash, static_cast<int32>(i)};
    if (positionByUID.size() <= r.uid) positionByUID.resize(r.uid + 1, -1);
    positionByUID[r.uid] = static_cast<int32>(i);
  }
}

int32 WorkspaceModel::IndexOf(UID style) const {
  if (style < positionByUID.size()) {
    int32 at = positionByUID[style];
    if (at >= 0 && static_cast<size_t>(at) < state.styles.size() &&
        state.styles[static_cast<size_t>(at)].uid == style)
      return at;
  }
  for (size_t i = 0; i < state.styles.size(); ++i) {
    if (state.styles[i].uid == style) {
      Reindex();
      return static_cast<int32>(i);
    }
  }
  return -1;
}

const StyleRecord* WorkspaceModel::FindStyle(UID style) const {
  int32 i = IndexOf(style);
  return i < 0 ? nullptr : &state.styles[static_cast<size_t>(i)];
}

int32 WorkspaceModel::FindByName(const std::string& name) const {
  // Stored names are unique in a table, so a confirmed hit is the first style of that name.
  if (!positionByName.empty()) {
    const size_t mask = positionByName.size() - 1;
    const size_t hash = std::hash<std::string>{}(name);
    for (size_t slot = hash & mask; positionByName[slot].position >= 0; slot = (slot + 1) & mask) {
      const NameSlot& entry = positionByName[slot];
      if (entry.hash == hash && static_cast<size_t>(entry.position) < state.styles.size() &&
          state.styles[static_cast<size_t>(entry.position)].settings.name == name)
        return entry.position;
    }
  }
  for (size_t i = 0; i < state.styles.size(); ++i) {
    if (state.styles[i].settings.name == name) {
      Reindex();
      return static_cast<int32>(i);
    }
  }
  // A fixed style is also found by the name the user reads, so that no style can look like one.
  for (size_t i = 0; i < state.styles.size() && i < kFixedStyleCount; ++i)
    if (DisplayName(model.GetHost(), state.styles[i].settings.name, true) == name)
      return static_cast<int32>(i);
  return -1;
}

UID WorkspaceModel::NewStyleObject() {
  Boss* style = db.NewObject(kTrapStyleBoss, true);
  return style ? style->GetUID() : kInvalidUID;
}

// ---- Documents ----------------------------------------------------------------------------------

DocumentModel::DocumentModel(Model& model, std::string name, std::vector<SectionModel> sections)
    : model(model), name(std::move(name)), sections(std::move(sections)) {}

DocumentModel::~DocumentModel() { Release(); }

bool DocumentModel::Create() {
  db = std::make_unique<Database>(model, this);
  workspace = std::make_unique<WorkspaceModel>(model, *db, this);
  db->SetWorkspace(workspace.get());
  selection = UIDList(db.get());
  boss = db->NewObject(kDocumentBoss);
  if (!boss || !workspace->Create()) {
    Release();
    return false;
  }
  for (const SectionModel& section : sections) {
    for (int32 i = 0; i < section.pages; ++i) {
      Boss* page = db->NewObject(kPageBoss);
      if (!page) {
        Release();
        return false;
      }
      if (pagePositions.size() <= page->GetUID()) pagePositions.resize(page->GetUID() + 1, -1);
      pagePositions[page->GetUID()] = static_cast<int32>(pages.size());
      pages.push_back(page->GetUID());
    }
  }
  // New pages take the table's default style, as pages of a new document would.
  WorkspaceState s = workspace->State();
  s.pageStyles.assign(pages.size(), s.defaultStyle);
  workspace->Restore(s);
  return true;
}

void DocumentModel::Release() {
  if (db) db->Close();
  if (workspace) workspace->Release();
  boss = nullptr;
  pages.clear();
  pagePositions.clear();
  selection.Clear();
}

IDocument* DocumentModel::GetDocument() const { return boss ? boss->Get<IDocument>() : nullptr; }

int32 DocumentModel::PageIndex(UID page) const {
  return page < pagePositions.size() ? pagePositions[page] : -1;
}

int32 DocumentModel::SectionOf(int32 pageIndex) const {
  int32 first = 0;
  for (size_t s = 0; s < sections.size(); ++s) {
    if (pageIndex < first + sections[s].pages) return static_cast<int32>(s);
    first += sections[s].pages;
  }
  return -1;
}

std::string DocumentModel::SectionLabel(int32 pageIndex) const {
  int32 first = 0;
  for (const SectionModel& section : sections) {
    if (pageIndex < first + section.pages)
      return section.prefix + std::to_string(section.start + pageIndex - first);
    first += section.pages;
  }
  return {};
}

std::string DocumentModel::Label(int32 pageIndex, bool absolute) const {
  return absolute ? std::to_string(pageIndex + 1) : SectionLabel(pageIndex);
}

// ---- Command sequences --------------------------------------------------------------------------

void CommandSequence::SetName(const QdString& n) {
  name = n.GetUTF8String();
  if (Host* host = Host::Current())
    host->GetJournal().Record("ICommandSequence::SetName", {{"name", name}});
}

ChangeScope::ChangeScope(Model& model, const char* name)
    : model(model),
      sequence(model.BeginSequence({}, name)),
      exceptions(std::uncaught_exceptions()) {
  sequence->implicit = true;
}

ChangeScope::~ChangeScope() {
  // Left by an exception (out of memory half-way), the change is taken back, not kept in part.
  if (std::uncaught_exceptions() > exceptions) Abandon();
  if (sequence) model.EndSequence(sequence);
}

void ChangeScope::Abandon() {
  if (sequence) model.AbortSequence(std::exchange(sequence, nullptr));
}

// ---- The model ----------------------------------------------------------------------------------

Model::Model(Host& host) : host(host) {}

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
      error = "section " + std::to_string(s + 1) + " would number its last page " +
              std::to_string(last) + ", past the highest page number " +
              std::to_string(kMaxPageNumber);
      return nullptr;
    }
    total += std::max<int64>(section.pages, 0);
    if (total > kMaxDocumentPages) {
      error = "the sections hold more than " + std::to_string(kMaxDocumentPages) +
              " pages, the most a document holds";
      return nullptr;
    }
  }
  // One section's labels differ by their numbers; only several sections can share one.
  const bool checkLabels = sections.size() > 1;
  std::unordered_set<std::string> labels;
  for (const SectionModel& section : sections) {
    if (section.pages < 1) {
      error = "a section must hold at least one page";
      return nullptr;
    }
    if (section.start < 1) {
      error = "a section's pages are numbered from 1 or more";
      return nullptr;
    }
    if (section.prefix.find_first_of(",-+ \t\n") != std::string::npos ||
        !IsValidUTF8(section.prefix)) {
      error = "the section prefix \"" + section.prefix + "\" may not hold ',', '-', '+' or spaces";
      return nullptr;
    }
    for (int32 i = 0; checkLabels && i < section.pages; ++i) {
      std::string label = section.prefix + std::to_string(section.start + i);
      if (!labels.insert(label).second) {
        error = "two pages would be labelled " + label;
        return nullptr;
      }
    }
  }
  if (total == 0) {
    error = "a document needs at least one page";
    return nullptr;
  }
  if (!IsValidUTF8(name)) {
    error = "the document name is not valid UTF-8";
    return nullptr;
  }
  auto doc = std::make_unique<DocumentModel>(*this, name, std::move(sections));
  if (!doc->Create()) {
    error = "out of memory";
    return nullptr;
  }
  return doc;
}

void Model::AddDocument(std::unique_ptr<DocumentModel> doc, bool makeFront) {
  DocumentModel* d = doc.get();
  documents.push_back(std::move(doc));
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
  closing.reset();
}

void Model::SetFront(DocumentModel* doc) {
  if (doc == front) return;
  front = doc;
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

CommandSequence* Model::BeginSequence(std::string label, std::string name) {
  auto seq = std::make_unique<CommandSequence>();
  seq->label = std::move(label);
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
  if (sequences.empty()) Commit(*seq);
  return kSuccess;
}

void Model::AbortSequence(ICommandSequence* sequence) {
  auto it = std::find_if(sequences.begin(), sequences.end(),
                         [&](const auto& s) { return s.get() == sequence; });
  if (it == sequences.end()) return;
  // Everything since the sequence began goes, inner sequences included: the outermost before
  // state of each workspace lies in the aborted sequence itself.
  Rollback(**it);
  sequences.erase(it, sequences.end());
}

void Model::Touch(WorkspaceModel& ws) {
  for (auto& seq : sequences) seq->before.try_emplace(&ws, ws.State());
}

void Model::Rollback(CommandSequence& seq) {
  for (auto& [ws, before] : seq.before) ws->Restore(before);
}

void Model::Commit(CommandSequence& seq) {
  // A step nobody named is shown as such, never under a name guessed from the calls inside it:
  // a real host's Edit menu would show its generic text, and a missing name must stand out.
  std::string name = !seq.name.empty() ? seq.name : std::string(kUnnamedStepName);
  for (auto& [ws, before] : seq.before) {
    if (before == ws->State()) continue;  // a sequence that changed nothing makes no step
    auto& history = ws->History();
    history.resize(ws->Position());
    history.push_back({name, before, ws->State(), nextStepID++});
    ws->Position() = history.size();
    Announce(*ws, before, ws->State());
  }
}

ErrorCode Model::Undo(WorkspaceModel& ws) {
  if (SequenceOpen() || ws.Position() == 0) return kNotAllowedError;
  const UndoStep& step = ws.History()[--ws.Position()];
  WorkspaceState now = ws.State();
  ws.Restore(step.before);
  Announce(ws, now, step.before);
  return kSuccess;
}

ErrorCode Model::Redo(WorkspaceModel& ws) {
  if (SequenceOpen() || ws.Position() >= ws.History().size()) return kNotAllowedError;
  const UndoStep& step = ws.History()[ws.Position()++];
  WorkspaceState now = ws.State();
  ws.Restore(step.after);
  Announce(ws, now, step.after);
  return kSuccess;
}

StateDiff Diff(const WorkspaceState& from, const WorkspaceState& to,
               const std::vector<UID>& pageUIDs) {
  StateDiff diff;
  // Every command diffs whole tables, so each side is looked up by UID, not scanned.
  std::unordered_map<UID, const StyleRecord*> before, after;
  for (const StyleRecord& r : from.styles) before.emplace(r.uid, &r);
  for (const StyleRecord& r : to.styles) after.emplace(r.uid, &r);
  for (const StyleRecord& r : to.styles) {
    auto old = before.find(r.uid);
    if (old == before.end())
      diff.added.push_back(r.uid);
    else if (old->second->settings != r.settings ||
             (from.defaultStyle == r.uid) != (to.defaultStyle == r.uid))
      diff.changed.push_back(r.uid);
  }
  for (const StyleRecord& r : from.styles)
    if (!after.count(r.uid)) diff.deleted.push_back(r.uid);
  for (size_t i = 0; i < pageUIDs.size() && i < from.pageStyles.size() && i < to.pageStyles.size();
       ++i)
    if (from.pageStyles[i] != to.pageStyles[i]) diff.pages.push_back(pageUIDs[i]);
  return diff;
}

void Model::Announce(WorkspaceModel& ws, const WorkspaceState& from, const WorkspaceState& to) {
  ISubject* subject = ws.Subject();
  if (!subject) return;
  static const std::vector<UID> none;
  StateDiff diff = Diff(from, to, ws.Document() ? ws.Document()->PageUIDs() : none);
  if (!diff.added.empty() || !diff.deleted.empty() || !diff.changed.empty())
    subject->ModelChange(kTrapStyleTableChangedMessage, ITrapStyleTable::kDefaultIID, &diff.added,
                         &diff.deleted, &diff.changed);
  // Page assignments travel under the pages' own protocol: the style list need not rebuild.
  if (!diff.pages.empty())
    subject->ModelChange(kTrapStyleTableChangedMessage, IPageTrapStyle::kDefaultIID, nullptr,
                         nullptr, &diff.pages);
}

void Model::ForgetWorkspace(WorkspaceModel& ws) {
  for (auto& seq : sequences) seq->before.erase(&ws);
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
  host.GetJournal().Record("Progress", {{"kind", event.kind},
                                        {"title", event.title},
                                        {"position", event.position},
                                        {"minimum", event.minimum},
                                        {"maximum", event.maximum}});
  if (progressPrinter) progressPrinter(event);
}

}  // namespace kestrum::host
