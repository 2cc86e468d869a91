#include "model/Model.h"

#include <kestrum/HostIDs.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <unordered_set>

#include "core/JsonText.h"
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

bool ChoicesInRange(const StyleSettings& s) {
  auto holds = [](int32 choice, int32 items) { return choice >= 0 && choice < items; };
  return holds(s.choice1, kChoice1Items) && holds(s.choice2, kChoice2Items) &&
         holds(s.choice3, kChoice3Items);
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

// ---- Workspaces ---------------------------------------------------------------------------------

WorkspaceModel::WorkspaceModel(Model& owningModel, Database& database,
                               DocumentModel* owningDocument)
    : model(owningModel), db(database), document(owningDocument) {}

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
  CountAll();
  return true;
}

void WorkspaceModel::Release() { boss = nullptr; }

ISubject* WorkspaceModel::Subject() const { return boss ? boss->Get<ISubject>() : nullptr; }

void WorkspaceModel::Record(WorkspaceChange change) {
  // Kept before it is made: a change the sequence cannot keep is not made, and one that is made
  // is always taken back with its sequence. Apply makes all of a change or none of it.
  WorkspaceChange* kept = model.Record(*this, std::move(change));
  try {
    Apply(kept ? *kept : change, true);
  } catch (...) {
    if (kept) model.Unrecord(*this);
    throw;
  }
}

void WorkspaceModel::SetSettings(int32 index, const StyleSettings& settings) {
  StyleRecord& style = state.styles[static_cast<size_t>(index)];
  if (style.settings == settings) return;
  Record(SettingsChange{index, style.uid, style.settings, settings});
}

void WorkspaceModel::AppendStyle(const StyleRecord& style) {
  StylesChange change{true, {}};
  change.styles.emplace_back(static_cast<int32>(state.styles.size()), style);
  Record(std::move(change));
}

void WorkspaceModel::EraseStyles(const std::function<bool(UID)>& doomed) {
  StylesChange change{false, {}};
  for (size_t i = 0; i < state.styles.size(); ++i)
    if (doomed(state.styles[i].uid))
      change.styles.emplace_back(static_cast<int32>(i), state.styles[i]);
  if (!change.styles.empty()) Record(std::move(change));
}

void WorkspaceModel::SetDefaultStyle(UID style) {
  if (state.defaultStyle != style) Record(DefaultChange{state.defaultStyle, style});
}

void WorkspaceModel::SetPageStyles(const std::vector<int32>& pages, UID style) {
  PagesChange change{{}, style};
  for (int32 page : pages) {
    UID had = state.pageStyles[static_cast<size_t>(page)];
    if (had != style) change.before.emplace_back(page, had);
  }
  if (!change.before.empty()) Record(std::move(change));
}

namespace {

// Styles join at their positions, given ascending in the table that then holds them.
void InsertStyles(std::vector<StyleRecord>& table, const StylesChange& change) {
  if (change.styles.size() == 1) {
    const auto& [at, style] = change.styles.front();
    table.insert(table.begin() + at, style);
    return;
  }
  // Everything that can fail comes first, so that a failure leaves the table whole.
  std::vector<StyleRecord> joining;
  joining.reserve(change.styles.size());
  for (const auto& entry : change.styles) joining.push_back(entry.second);
  std::vector<StyleRecord> merged;
  merged.reserve(table.size() + joining.size());
  size_t old = 0;
  for (size_t k = 0; k < joining.size(); ++k) {
    while (merged.size() < static_cast<size_t>(change.styles[k].first))
      merged.push_back(std::move(table[old++]));
    merged.push_back(std::move(joining[k]));
  }
  while (old < table.size()) merged.push_back(std::move(table[old++]));
  table = std::move(merged);
}

// Styles leave from their positions, given ascending in the table that holds them.
void EraseStyleRecords(std::vector<StyleRecord>& table, const StylesChange& change) {
  if (change.styles.size() == 1) {
    table.erase(table.begin() + change.styles.front().first);
    return;
  }
  size_t kept = 0, next = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (next < change.styles.size() && static_cast<size_t>(change.styles[next].first) == i) {
      ++next;
      continue;
    }
    if (kept != i) table[kept] = std::move(table[i]);
    ++kept;
  }
  table.resize(kept);
}

}  // namespace

void WorkspaceModel::Apply(const WorkspaceChange& change, bool forward) {
  if (const auto* settings = std::get_if<SettingsChange>(&change)) {
    const size_t at = static_cast<size_t>(settings->index);
    StyleSettings& now = state.styles[at].settings;
    const bool renamed = settings->before.name != settings->after.name;
    now = forward ? settings->after : settings->before;
    if (renamed) IndexStyle(at);
  } else if (const auto* styles = std::get_if<StylesChange>(&change)) {
    // Only a style that joins or leaves at the end keeps the other positions as they were.
    const bool atEnd =
        styles->styles.size() == 1 && static_cast<size_t>(styles->styles.front().first) ==
                                          state.styles.size() - (styles->insert == forward ? 0 : 1);
    if (styles->insert == forward) {
      InsertStyles(state.styles, *styles);
      if (atEnd)
        IndexStyle(state.styles.size() - 1);
      else
        indexed = false;
    } else {
      EraseStyleRecords(state.styles, *styles);
      if (!atEnd) indexed = false;
    }
  } else if (const auto* byDefault = std::get_if<DefaultChange>(&change)) {
    state.defaultStyle = forward ? byDefault->after : byDefault->before;
  } else if (const auto* pages = std::get_if<PagesChange>(&change)) {
    for (const auto& [page, had] : pages->before)
      state.pageStyles[static_cast<size_t>(page)] = forward ? pages->after : had;
  }
  Count(change);
}

const UndoStep* WorkspaceModel::StepBack() {
  if (position == 0) return nullptr;
  const UndoStep& step = history[position - 1];
  size_t i = step.changes.size();
  try {
    for (; i > 0; --i) Apply(step.changes[i - 1], false);
  } catch (...) {
    // What was taken back is made again: the step stays whole, where it was.
    for (; i < step.changes.size(); ++i) Apply(step.changes[i], true);
    throw;
  }
  --position;
  return &step;
}

const UndoStep* WorkspaceModel::StepForward() {
  if (position >= history.size()) return nullptr;
  const UndoStep& step = history[position];
  size_t i = 0;
  try {
    for (; i < step.changes.size(); ++i) Apply(step.changes[i], true);
  } catch (...) {
    for (; i > 0; --i) Apply(step.changes[i - 1], false);
    throw;
  }
  ++position;
  return &step;
}

void WorkspaceModel::ReserveStep() {
  if (position + 1 > history.capacity())
    history.reserve(std::max<size_t>(position + 1, 2 * history.capacity()));
}

void WorkspaceModel::AddStep(UndoStep step, size_t limit) {
  history.resize(position);
  history.push_back(std::move(step));
  position = history.size();
  Trim(limit);
}

void WorkspaceModel::Trim(size_t limit) {
  limit = std::max<size_t>(limit, 1);
  if (history.size() <= limit) return;
  size_t excess = history.size() - limit;
  // The oldest steps go first: the start then stands after the newest of them.
  size_t oldest = std::min(excess, position);
  if (oldest > 0) {
    baseMark = history[oldest - 1].id;
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(oldest));
    position -= oldest;
  }
  // Then what redo would make last.
  history.resize(limit);
}

void WorkspaceModel::Reindex() const {
  size_t capacity = 16;
  while (capacity < 4 * state.styles.size()) capacity *= 2;
  positionByName.assign(capacity, NameSlot{});
  positionByUID.clear();
  namesUsed = state.styles.size();
  for (size_t i = 0; i < state.styles.size(); ++i) {
    const StyleRecord& r = state.styles[i];
    size_t hash = std::hash<std::string>{}(r.settings.name);
    size_t slot = hash & (capacity - 1);
    while (positionByName[slot].position >= 0) slot = (slot + 1) & (capacity - 1);
    positionByName[slot] = {hash, static_cast<int32>(i)};
    if (positionByUID.size() <= r.uid) positionByUID.resize(r.uid + 1, -1);
    positionByUID[r.uid] = static_cast<int32>(i);
  }
  indexed = true;
}

void WorkspaceModel::IndexStyle(size_t at) noexcept {
  if (!indexed) return;  // made whole at the next lookup
  try {
    AddToIndex(at);
  } catch (...) {
    indexed = false;  // the index is only a help: made again at the next lookup
  }
}

void WorkspaceModel::AddToIndex(size_t at) {
  if (2 * (namesUsed + 1) > positionByName.size()) {
    Reindex();
    return;
  }
  const StyleRecord& r = state.styles[at];
  const size_t mask = positionByName.size() - 1;
  size_t hash = std::hash<std::string>{}(r.settings.name);
  size_t slot = hash & mask;
  while (positionByName[slot].position >= 0) slot = (slot + 1) & mask;
  positionByName[slot] = {hash, static_cast<int32>(at)};
  ++namesUsed;
  if (positionByUID.size() <= r.uid) positionByUID.resize(r.uid + 1, -1);
  positionByUID[r.uid] = static_cast<int32>(at);
}

int32 WorkspaceModel::IndexOf(UID style) const {
  if (!indexed) Reindex();
  if (style < positionByUID.size()) {
    int32 at = positionByUID[style];
    if (at >= 0 && static_cast<size_t>(at) < state.styles.size() &&
        state.styles[static_cast<size_t>(at)].uid == style)
      return at;
  }
  return -1;
}

const StyleRecord* WorkspaceModel::FindStyle(UID style) const {
  int32 i = IndexOf(style);
  return i < 0 ? nullptr : &state.styles[static_cast<size_t>(i)];
}

int32 WorkspaceModel::FindByName(const std::string& name) const {
  // Stored names are unique in a table, so a confirmed hit is the first style of that name.
  if (!indexed) Reindex();
  const size_t mask = positionByName.size() - 1;
  const size_t hash = std::hash<std::string>{}(name);
  for (size_t slot = hash & mask; positionByName[slot].position >= 0; slot = (slot + 1) & mask) {
    const NameSlot& entry = positionByName[slot];
    if (entry.hash == hash && static_cast<size_t>(entry.position) < state.styles.size() &&
        state.styles[static_cast<size_t>(entry.position)].settings.name == name)
      return entry.position;
  }
  // A fixed style is also found by the name the user reads, so that no style can look like one.
  for (size_t i = 0; i < state.styles.size() && i < kFixedStyleCount; ++i)
    if (DisplayName(model.GetHost(), state.styles[i].settings.name, true) == name)
      return static_cast<int32>(i);
  return -1;
}

UID WorkspaceModel::NewStyleObject() {
  // A table holds no more styles than a document may, or it would save a file that will not open.
  if (state.styles.size() >= static_cast<size_t>(kMaxTableStyles)) return kInvalidUID;
  Boss* style = db.NewObject(kTrapStyleBoss, true);
  return style ? style->GetUID() : kInvalidUID;
}

// ---- Documents ----------------------------------------------------------------------------------

DocumentModel::DocumentModel(Model& owningModel, std::string documentName,
                             std::vector<SectionModel> documentSections)
    : model(owningModel), name(std::move(documentName)), sections(std::move(documentSections)) {}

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
  pagesVersion = selectionVersion = model.NextVersion();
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

ChangeScope::ChangeScope(Model& owningModel, const char* name)
    : model(owningModel),
      sequence(owningModel.BeginSequence({}, name)),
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
    if (!IsValidUTF8(section.prefix)) {
      error = "a section prefix must be valid UTF-8";
      return nullptr;
    }
    // A prefix may come from a file or a line of any length: the message shows its start.
    if (section.prefix.find_first_of(",-+ \t\n") != std::string::npos) {
      error = "the section prefix \"" + Excerpt(section.prefix) +
              "\" may not hold ',', '-', '+' or spaces";
      return nullptr;
    }
    for (int32 i = 0; checkLabels && i < section.pages; ++i) {
      std::string label = section.prefix + std::to_string(section.start + i);
      if (!labels.insert(label).second) {
        error = "two pages would be labelled " + Excerpt(label);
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

StateDiff Summarize(const WorkspaceModel& ws, const ChangeLog& log, bool forward) {
  // What each style and page was before the first change that touched it, in the order the
  // changes were applied; compared with what it is now.
  struct Was {
    bool known = false;  // false: only the default moved, presence and settings are as now
    bool present = false;
    StyleSettings settings;
  };
  std::unordered_map<UID, Was> styles;
  std::unordered_map<int32, UID> pages;
  std::optional<UID> defaultWas;
  auto first = [&](UID uid, bool present, const StyleSettings* settings) {
    Was& was = styles[uid];
    if (was.known) return;
    was = {true, present, settings ? *settings : StyleSettings{}};
  };
  const size_t count = log.size();
  for (size_t k = 0; k < count; ++k) {
    const WorkspaceChange& change = log[forward ? k : count - 1 - k];
    if (const auto* edit = std::get_if<SettingsChange>(&change)) {
      first(edit->uid, true, forward ? &edit->before : &edit->after);
    } else if (const auto* moved = std::get_if<StylesChange>(&change)) {
      const bool joining = moved->insert == forward;
      for (const auto& [at, style] : moved->styles)
        first(style.uid, !joining, joining ? nullptr : &style.settings);
    } else if (const auto* byDefault = std::get_if<DefaultChange>(&change)) {
      if (!defaultWas) defaultWas = forward ? byDefault->before : byDefault->after;
      styles.try_emplace(byDefault->before);
      styles.try_emplace(byDefault->after);
    } else if (const auto* assigned = std::get_if<PagesChange>(&change)) {
      for (const auto& [page, had] : assigned->before)
        pages.try_emplace(page, forward ? had : assigned->after);
    }
  }
  const WorkspaceState& now = ws.State();
  const UID defaultBefore = defaultWas.value_or(now.defaultStyle);
  StateDiff diff;
  for (const auto& [uid, was] : styles) {
    const StyleRecord* is = ws.FindStyle(uid);
    const bool wasPresent = was.known ? was.present : is != nullptr;
    if (!wasPresent && is) {
      diff.added.push_back(uid);
    } else if (wasPresent && !is) {
      diff.deleted.push_back(uid);
    } else if (is && ((was.known && was.settings != is->settings) ||
                      (defaultBefore == uid) != (now.defaultStyle == uid))) {
      diff.changed.push_back(uid);
    }
  }
  // Styles join a table at its end with ever larger UIDs and keep their order, so UID order is
  // table order.
  std::sort(diff.added.begin(), diff.added.end());
  std::sort(diff.deleted.begin(), diff.deleted.end());
  std::sort(diff.changed.begin(), diff.changed.end());
  std::vector<int32> moved;
  for (const auto& [page, had] : pages)
    if (now.pageStyles[static_cast<size_t>(page)] != had) moved.push_back(page);
  std::sort(moved.begin(), moved.end());
  if (const DocumentModel* doc = ws.Document())
    for (int32 page : moved) diff.pages.push_back(doc->PageUIDs()[static_cast<size_t>(page)]);
  return diff;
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
  host.GetJournal().Record("Progress", {{"kind", event.kind},
                                        {"title", event.title},
                                        {"position", event.position},
                                        {"minimum", event.minimum},
                                        {"maximum", event.maximum}});
  if (progressPrinter) progressPrinter(event);
}

}  // namespace kestrum::host
