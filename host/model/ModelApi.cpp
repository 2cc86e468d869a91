/*
 * Serves the model to the rest of the host as free functions that take a Host and, where one is
 * meant, an IDocument pointer. The pointer is looked up among the open documents before anything
 * is done with it, so one that is not open gives an empty result or an error code. A null document
 * stands for the application's workspace in the style and undo functions, and for no document in
 * the page and file ones. Saving and opening copies leave the reason for a failure in the model's
 * lastFileError, which LastFileError reads.
 */
#include "model/ModelApi.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "model/DocumentFile.h"
#include "model/Documents.h"
#include "model/Model.h"
#include "model/ModelSubsystem.h"

namespace kestrum::host::model {

namespace {

// The subsystem is looked up on each call and dereferenced without a test, so everything here
// needs a host that has the model subsystem installed.
Model& Of(Host& host) { return host.Find<ModelSubsystem>()->GetModel(); }

// Null stays null without a search. The caller's pointer is only handed to the lookup and not
// dereferenced here, so null is the one answer callers must test for.
DocumentModel* Doc(Host& host, IDocument* document) {
  return document ? Of(host).FindDocument(document) : nullptr;
}

// The workspace a call means: the document's, the application's for null; none for a document
// that is not open.
WorkspaceModel* Workspace(Host& host, IDocument* document) {
  if (!document) return &Of(host).AppWorkspace();
  DocumentModel* doc = Doc(host, document);
  return doc ? &doc->Workspace() : nullptr;
}

}  // namespace

IDocument* CreateDocument(Host& host, const std::string& name,
                          const std::vector<SectionSpec>& sections, bool makeFront,
                          std::string* error) {
  std::vector<SectionModel> s;
  for (const SectionSpec& spec : sections) s.push_back({spec.prefix, spec.start, spec.pages});
  std::string message;
  auto doc = Of(host).MakeDocument(name, std::move(s), message);
  if (!doc) {
    // error may be null; the reason is then dropped and the null result alone tells of the
    // failure.
    if (error) *error = message;
    return nullptr;
  }
  // Fetched before the move below, after which doc no longer holds the document. The list owns it
  // from then on, and the caller gets a plain pointer.
  IDocument* result = doc->GetDocument();
  Of(host).AddDocument(std::move(doc), makeFront);
  return result;
}

IDocument* OpenDocumentFile(Host& host, const std::string& path, bool makeFront,
                            ErrorCode* errorCode) {
  // Opens through the registered utility, not through ReadDocumentFile directly. If no utility is
  // found, the code becomes kFailure and the result null.
  auto utils = UtilsBoss::Query<IDocumentFileUtils>();
  UIDRef ref;
  ErrorCode code = utils ? utils->OpenDocument(ref, KsFile(path), 1, kFalse, 0, kFalse,
                                               makeFront ? kTrue : kFalse)
                         : kFailure;
  // Written on success too, so the caller can read it without looking at the result first.
  if (errorCode) *errorCode = code;
  if (code != kSuccess) return nullptr;
  // The utility hands back a UIDRef, so the document is found again by the database in it.
  DocumentModel* doc = Of(host).FindDocumentByDB(ref.GetDataBase());
  return doc ? doc->GetDocument() : nullptr;
}

namespace {

// The file a save of doc to path (empty: its own file) would write, or why it may not.
std::optional<std::string> SaveTargetOf(Model& model, DocumentModel& doc, const std::string& path,
                                        std::string& target) {
  // The text returned is the problem; nullopt means that the save may go ahead and that target is
  // filled in. With an empty path and a document that has no file there is nothing to aim at,
  // which is the first refusal.
  std::string requested = path.empty() ? doc.File().GetPath() : path;
  if (requested.empty()) return FileText("kFileNoFileYet", {doc.Name()});
  if (auto problem = SaveTarget(requested, doc.Name(), target)) return problem;
  // Two open documents never share a file: each save would replace the other's.
  if (DocumentModel* other = model.FindDocumentByFile(target); other && other != &doc)
    return FileText("kFileOfOpenDocument", {requested, other->Name()});
  return std::nullopt;
}

}  // namespace

// Works in three steps: settle the target, compare it with what is on disk, then write. A refusal
// in the first two returns before WriteDocumentFile is reached, and every refusal except that of
// an unknown document leaves its reason in lastFileError.
ErrorCode SaveDocument(Host& host, IDocument* document, const std::string& path,
                       bool replaceChanged) {
  DocumentModel* doc = Doc(host, document);
  if (!doc) return kInvalidParameterError;
  Model& model = Of(host);
  std::string target;
  if (auto problem = SaveTargetOf(model, *doc, path, target)) {
    model.lastFileError = *problem;
    // No path given and no file of its own means the caller asked for something impossible, hence
    // the parameter error. Any other problem with the target counts as a failed write.
    return doc->File().IsEmpty() && path.empty() ? kInvalidParameterError : kFileWriteError;
  }
  // SaveTargetOf keeps its own requested path to itself, so the same choice is made again here:
  // the path given, or the document's file.
  const std::string requested = path.empty() ? doc->File().GetPath() : path;
  if (std::optional<DiskChange> change = ChangeOnDisk(*doc, requested, target)) {
    if (!replaceChanged) {
      model.lastFileError = change->leadsElsewhere ? FileText("kFileNowLeadsElsewhere",
                                                              {doc->File().GetPath(), target})
                                                   : FileText("kFileChangedSinceOpened", {target});
      return kNotAllowedError;
    }
    // Replacing means the document's own file: the link that appeared goes, never what it
    // leads to.
    if (change->leadsElsewhere) target = doc->File().GetPath();
  }
  std::string message;
  ErrorCode code = WriteDocumentFile(*doc, target, message);
  // Set only on failure. A successful save leaves an older text standing, so the text means
  // something only right after a call that failed.
  if (code != kSuccess) model.lastFileError = message;
  return code;
}

// Asks what SaveDocument would ask, without writing. Nullopt covers three cases: nothing changed,
// the document is not open, or the target itself is refused. It is therefore no promise that a
// save will succeed.
std::optional<DiskChange> FileChangeOnDisk(Host& host, IDocument* document,
                                           const std::string& path) {
  DocumentModel* doc = Doc(host, document);
  std::string target;
  // The call does two things: a returned problem ends the function, and otherwise target has been
  // filled in for ChangeOnDisk below. The order of the two matters.
  if (!doc || SaveTargetOf(Of(host), *doc, path, target)) return std::nullopt;
  return ChangeOnDisk(*doc, path.empty() ? doc->File().GetPath() : path, target);
}

bool FileChangedOnDisk(Host& host, IDocument* document, const std::string& path) {
  return FileChangeOnDisk(host, document, path).has_value();
}

// Finds the problem by really reading the file and then dropping the document, so it costs as much
// as opening. The error code is needed for the call but not passed on.
std::optional<std::string> DocumentFileProblem(Host& host, const std::string& path) {
  ErrorCode code = kSuccess;
  std::string message;
  if (ReadDocumentFile(Of(host), path, code, message)) return std::nullopt;
  return message;
}

ErrorCode CloseDocument(Host& host, IDocument* document) {
  DocumentModel* doc = Doc(host, document);
  if (!doc) return kInvalidParameterError;
  Of(host).CloseDocument(doc);
  return kSuccess;
}

// Refers to the model's own string, which the next failed file call overwrites. Copy it to keep
// it.
const std::string& LastFileError(Host& host) { return Of(host).lastFileError; }

std::string FileMessage(const char* key, const std::vector<std::string>& values) {
  return FileText(key, values);
}

std::string SystemErrorText(int error) { return SystemReason(error); }

namespace {

// Joins the five fields with colons in the order StampFromText reads them: device 1, inode 2, size
// 300, seconds 40 and nanoseconds 5 give "1:2:300:40:5". No stamp gives an empty text, which reads
// back as no stamp. Change the two functions together.
std::string StampText(const std::optional<DiskStamp>& stamp) {
  if (!stamp) return {};
  return std::to_string(stamp->device) + ":" + std::to_string(stamp->inode) + ":" +
         std::to_string(stamp->size) + ":" + std::to_string(stamp->modifiedSeconds) + ":" +
         std::to_string(stamp->modifiedNanoseconds);
}

std::optional<DiskStamp> StampFromText(const std::string& text) {
  DiskStamp stamp;
  // sscanf writes through pointers of exactly the types its format names, so the numbers land in
  // these variables first and are then assigned to the stamp's fields.
  unsigned long long device = 0, inode = 0;
  long long size = 0, seconds = 0, nanoseconds = 0;
  // Catches anything after the fifth number. "1:2:300:40:5" converts five items and is accepted;
  // "1:2:300:40:5x" converts six and "1:2:300:40" four, and both are turned down.
  char end = 0;
  if (std::sscanf(text.c_str(), "%llu:%llu:%lld:%lld:%lld%c", &device, &inode, &size, &seconds,
                  &nanoseconds, &end) != 5)
    return std::nullopt;
  stamp.device = device;
  stamp.inode = inode;
  stamp.size = size;
  stamp.modifiedSeconds = seconds;
  stamp.modifiedNanoseconds = nanoseconds;
  return stamp;
}

}  // namespace

// Gathers the name, file path and stamp that OpenDocumentCopy later needs to give a copy its
// identity back. A document without a file has an empty path.
DocumentOrigin OriginOf(Host& host, IDocument* document) {
  DocumentModel* doc = Doc(host, document);
  if (!doc) return {};
  return {doc->Name(), doc->File().GetPath(), StampText(doc->Stamp())};
}

int64 ChangeMark(Host& host, IDocument* document) {
  DocumentModel* doc = Doc(host, document);
  return doc ? doc->Workspace().CurrentMark() : 0;
}

// Unlike SaveDocument, this goes straight to writing, with no check of the target against other
// open documents or against changes on disk.
ErrorCode WriteDocumentCopy(Host& host, IDocument* document, const std::string& path) {
  DocumentModel* doc = Doc(host, document);
  if (!doc) return kInvalidParameterError;
  std::string message;
  // Before :: only namespaces and types are looked up, so host here is the namespace and not the
  // parameter of the same name.
  ErrorCode code = host::WriteDocumentCopy(*doc, path, message);
  if (code != kSuccess) Of(host).lastFileError = message;
  return code;
}

// The content comes from path, while the name, file and stamp come from origin. The new document
// thus stands for the original file, although it was read from another one.
IDocument* OpenDocumentCopy(Host& host, const std::string& path, const DocumentOrigin& origin,
                            bool makeFront) {
  Model& model = Of(host);
  // Checked before anything is read: the copy will take over origin.path, and two open documents
  // must not have the same file. An origin without a path has nothing to clash with.
  if (!origin.path.empty()) {
    if (DocumentModel* other = model.FindDocumentByFile(origin.path)) {
      model.lastFileError = FileText("kFileNotRecovered", {origin.path, other->Name()});
      return nullptr;
    }
  }
  ErrorCode code = kSuccess;
  std::string message;
  auto doc = ReadDocumentFile(model, path, code, message);
  if (!doc) {
    model.lastFileError = message;
    return nullptr;
  }
  doc->SetName(origin.name);
  doc->SetFile(origin.path.empty() ? KsFile() : KsFile(origin.path));
  // A stamp text that does not parse leaves the document without a stamp; opening still succeeds.
  doc->SetStamp(StampFromText(origin.stamp));
  // What was read came from path, not from the file the document now names, so it counts as
  // unsaved. All of this is set before AddDocument, so the list receives a finished document.
  doc->MarkUnsaved();
  IDocument* result = doc->GetDocument();
  model.AddDocument(std::move(doc), makeFront);
  return result;
}

std::vector<IDocument*> Documents(Host& host) {
  std::vector<IDocument*> result;
  for (const auto& d : Of(host).DocumentList()) result.push_back(d->GetDocument());
  return result;
}

IDocument* FrontDocument(Host& host) {
  DocumentModel* doc = Of(host).Front();
  return doc ? doc->GetDocument() : nullptr;
}

void MakeFront(Host& host, IDocument* document) {
  DocumentModel* doc = Doc(host, document);
  // Null goes on to SetFront and leaves no document in front. A pointer that is not open is
  // ignored, so a stale one does not clear the front document.
  if (document && !doc) return;
  Of(host).SetFront(doc);
}

std::vector<PageInfo> Pages(Host& host, IDocument* document) {
  std::vector<PageInfo> result;
  for (int32 i = 0, count = PageCount(host, document); i < count; ++i)
    result.push_back(PageAt(host, document, i));
  return result;
}

int32 PageCount(Host& host, IDocument* document) {
  DocumentModel* doc = Doc(host, document);
  return doc ? doc->PageCount() : 0;
}

// An index out of range, or a document that is not open, gives a PageInfo with its default values.
PageInfo PageAt(Host& host, IDocument* document, int32 index) {
  PageInfo page;
  DocumentModel* doc = Doc(host, document);
  if (!doc || index < 0 || index >= doc->PageCount()) return page;
  const WorkspaceModel& ws = doc->Workspace();
  page.uid = doc->PageUID(index);
  page.label = doc->Label(index, AbsoluteNumbering());
  // pageStyles runs parallel to the pages: its entry at index is the UID of that page's style. If
  // the UID is not in the style list, both style names stay empty.
  if (int32 at = ws.IndexOf(ws.State().pageStyles[static_cast<size_t>(index)]); at >= 0) {
    const std::string& name = ws.State().styles[static_cast<size_t>(at)].settings.name;
    page.style = name;
    // Only the fixed styles' names are keys of the string tables.
    page.styleDisplay = at < kFixedStyleCount ? DisplayName(host, name, true) : name;
  }
  return page;
}

int32 PageIndex(Host& host, IDocument* document, UID page) {
  DocumentModel* doc = Doc(host, document);
  return doc ? doc->PageIndex(page) : -1;
}

std::vector<SectionSpec> Sections(Host& host, IDocument* document) {
  std::vector<SectionSpec> result;
  if (DocumentModel* doc = Doc(host, document))
    for (const SectionModel& section : doc->Sections())
      result.push_back({section.prefix, section.start, section.pages});
  return result;
}

// Replaces the selection, keeping the order in which pages first appear in the list. Pages unknown
// to the document and repeats are dropped: with pages 5 and 9 in the document, the list 5, 5, 9
// selects 5, 9.
void SelectPages(Host& host, IDocument* document, const UIDList& pages) {
  DocumentModel* doc = Doc(host, document);
  if (!doc) return;
  UIDList selection(&doc->GetDB());
  // Marked by position: looking each page up in the selection so far grows with its square.
  std::vector<bool> taken(static_cast<size_t>(doc->PageCount()));
  // A list without a database is taken to mean this document. One from another database selects
  // nothing, since its UIDs could match unrelated pages here; the old selection is cleared all the
  // same.
  if (pages.GetDataBase() == &doc->GetDB() || !pages.GetDataBase()) {
    for (UID page : pages.UIDs()) {
      int32 at = doc->PageIndex(page);
      if (at >= 0 && !taken[static_cast<size_t>(at)]) {
        taken[static_cast<size_t>(at)] = true;
        selection.Append(page);
      }
    }
  }
  doc->SetSelection(std::move(selection));
}

bool SelectPageRange(Host& host, IDocument* document, std::string_view text, std::string& error) {
  UIDList pages;
  // On a text that does not parse the selection stays as it was, and error holds the reason.
  if (!ParsePageRange(document, text, pages, error)) return false;
  SelectPages(host, document, pages);
  return true;
}

UIDList SelectedPages(Host& host, IDocument* document) {
  DocumentModel* doc = Doc(host, document);
  return doc ? doc->Selection() : UIDList();
}

// Takes zero-based positions, both ends included. In a document of 10 pages, {4,6}, {-2,1}, {5,12}
// are clamped and sorted to {0,1}, {4,6}, {5,9} and select 0, 1 and 4 to 9, each once and in page
// order.
void SelectPageRanges(Host& host, IDocument* document, const std::vector<PageRange>& ranges) {
  DocumentModel* doc = Doc(host, document);
  if (!doc) return;
  const int32 count = doc->PageCount();
  std::vector<PageRange> sorted;
  sorted.reserve(ranges.size());
  for (PageRange r : ranges) {
    r.first = std::max(r.first, 0);
    r.last = std::min(r.last, count - 1);
    // Clamping turns a range wholly outside the document around: {12,15} in 10 pages becomes
    // {12,9} and is dropped here, as is a range given backwards.
    if (r.first <= r.last) sorted.push_back(r);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
  std::vector<UID> selected;
  int32 next = 0;  // the first position not taken yet: overlapping ranges give each page once
  for (const PageRange& r : sorted) {
    for (int32 i = std::max(r.first, next); i <= r.last; ++i) selected.push_back(doc->PageUID(i));
    // The maximum keeps next from moving back after a range that lies inside an earlier one: after
    // {0,8} and {2,3} it is still 9.
    next = std::max(next, r.last + 1);
  }
  doc->SetSelection(UIDList(&doc->GetDB(), std::move(selected)));
}

// The reverse of SelectPageRanges: positions are sorted and joined into the fewest ranges, so
// selected positions 7, 2, 3 give {2,3}, {7,7}. The order in which the pages were selected is
// lost.
std::vector<PageRange> SelectedPageRanges(Host& host, IDocument* document) {
  std::vector<PageRange> ranges;
  DocumentModel* doc = Doc(host, document);
  if (!doc) return ranges;
  std::vector<int32> at;
  at.reserve(doc->Selection().UIDs().size());
  for (UID page : doc->Selection().UIDs())
    if (int32 i = doc->PageIndex(page); i >= 0) at.push_back(i);
  std::sort(at.begin(), at.end());
  for (int32 i : at) {
    // The + 1 joins direct neighbours as well as repeats. Without it, pages 2 and 3 would come out
    // as two ranges.
    if (!ranges.empty() && i <= ranges.back().last + 1)
      ranges.back().last = std::max(ranges.back().last, i);
    else
      ranges.push_back({i, i});
  }
  return ranges;
}

bool ParsePageRange(const IDocument* document, std::string_view text, UIDList& out,
                    std::string& error) {
  // Takes no Host, so the model is the current one. Having no model and having a document that is
  // not open end in the same error.
  Model* m = Model::Current();
  DocumentModel* doc = m ? m->FindDocument(document) : nullptr;
  if (!doc) {
    error = "No document is open";
    return false;
  }
  return ParsePageRangeText(*doc, AbsoluteNumbering(), text, out, error);
}

ITrapStyleTable* StyleTable(Host& host, IDocument* document) {
  WorkspaceModel* ws = Workspace(host, document);
  Boss* boss = ws ? ws->GetBoss() : nullptr;
  return boss ? boss->Get<ITrapStyleTable>() : nullptr;
}

std::vector<StyleInfo> Styles(Host& host, IDocument* document) {
  std::vector<StyleInfo> result;
  ForEachStyle(host, document, [&](const StyleInfo& info) { result.push_back(info); });
  return result;
}

// Visits the styles in table order. The info passed to each is built for that one call and gone
// afterwards, so a receiver that wants to keep it must copy it, as Styles does.
void ForEachStyle(Host& host, IDocument* document,
                  const std::function<void(const StyleInfo&)>& each) {
  WorkspaceModel* ws = Workspace(host, document);
  ITrapStyleTable* table = StyleTable(host, document);
  if (!ws || !table) return;
  const WorkspaceState& state = ws->State();
  // Built once before the loop: asking whether a style is used then takes one lookup instead of a
  // pass over all pages for each style.
  std::set<UID> used(state.pageStyles.begin(), state.pageStyles.end());
  for (size_t i = 0; i < state.styles.size(); ++i) {
    const StyleRecord& r = state.styles[i];
    int32 index = static_cast<int32>(i);
    StyleInfo info;
    info.uid = r.uid;
    info.name = r.settings.name;
    // Being fixed depends on position alone: the fixed styles hold the first kFixedStyleCount
    // places of the table.
    info.fixed = index < kFixedStyleCount;
    info.display = DisplayName(host, r.settings.name, info.fixed);
    info.isDefault = r.uid == state.defaultStyle;
    info.canEdit = table->CanEditStyle(index) != 0;
    info.canDelete = table->CanDeleteStyle(index) != 0;
    info.nameLocked = info.fixed;
    info.used = used.count(r.uid) != 0;
    info.settings = r.settings;
    each(info);
  }
}

// Gives the stored names, not the translated display names, and skips the checks and settings
// copies that ForEachStyle makes for each style.
std::vector<std::pair<UID, std::string>> StyleNames(Host& host, IDocument* document) {
  std::vector<std::pair<UID, std::string>> result;
  WorkspaceModel* ws = Workspace(host, document);
  if (!ws) return result;
  result.reserve(ws->State().styles.size());
  for (const StyleRecord& r : ws->State().styles) result.emplace_back(r.uid, r.settings.name);
  return result;
}

std::vector<PageRange> PagesWithStyles(Host& host, IDocument* document,
                                       const std::vector<UID>& styles) {
  std::vector<PageRange> ranges;
  DocumentModel* doc = Doc(host, document);
  if (!doc || styles.empty()) return ranges;
  std::vector<UID> wanted(styles);
  // Sorted because binary_search below needs it; done on a copy, so the caller may pass the styles
  // in any order.
  std::sort(wanted.begin(), wanted.end());
  const std::vector<UID>& pageStyles = doc->Workspace().State().pageStyles;
  for (size_t i = 0; i < pageStyles.size(); ++i) {
    UID style = pageStyles[i];
    bool hit = wanted.size() == 1 ? style == wanted.front()
                                  : std::binary_search(wanted.begin(), wanted.end(), style);
    if (!hit) continue;
    const int32 at = static_cast<int32>(i);
    // Extends the last range while hits follow each other. With page styles A, B, B, A, B and B
    // wanted, the result is {1,2}, {4,4}.
    if (!ranges.empty() && ranges.back().last + 1 == at)
      ranges.back().last = at;
    else
      ranges.push_back({at, at});
  }
  return ranges;
}

DocumentVersions VersionsOf(Host& host, IDocument* document) {
  DocumentVersions versions;
  WorkspaceModel* ws = Workspace(host, document);
  if (!ws) return versions;
  versions.styles = ws->StylesVersion();
  versions.styleNames = ws->StyleNamesVersion();
  // Null for the application's workspace, which has no pages: the three page versions then keep
  // their default values.
  if (DocumentModel* doc = Doc(host, document)) {
    versions.pages = doc->PagesVersion();
    versions.pageStyles = ws->PageStylesVersion();
    versions.pageSelection = doc->SelectionVersion();
  }
  return versions;
}

SessionVersions SessionVersionsOf(Host& host) {
  const Model& model = Of(host);
  return {model.DocumentsVersion(), model.FrontVersion(), model.LabelsVersion()};
}

std::optional<std::vector<int32>> PagesRestyledSince(Host& host, IDocument* document,
                                                     uint64 since) {
  DocumentModel* doc = Doc(host, document);
  if (!doc) return std::nullopt;
  return doc->Workspace().PagesRestyledSince(since);
}

std::optional<std::string> UndoName(Host& host, IDocument* document) {
  WorkspaceModel* ws = Workspace(host, document);
  // Position counts the steps done, so the last one done is at Position - 1 and the next to redo
  // at Position. With three steps and Position 2, undo names entry 1 and redo entry 2. The test
  // for zero keeps the unsigned index from wrapping around.
  if (!ws || ws->Position() == 0) return std::nullopt;
  return ws->History()[ws->Position() - 1].name;
}

std::optional<std::string> RedoName(Host& host, IDocument* document) {
  WorkspaceModel* ws = Workspace(host, document);
  if (!ws || ws->Position() >= ws->History().size()) return std::nullopt;
  return ws->History()[ws->Position()].name;
}

// Oldest first, so the last name is the one UndoName gives.
std::vector<std::string> UndoNames(Host& host, IDocument* document) {
  std::vector<std::string> names;
  if (WorkspaceModel* ws = Workspace(host, document))
    for (size_t i = 0; i < ws->Position(); ++i) names.push_back(ws->History()[i].name);
  return names;
}

// Runs from the end of the history back, so that here too the last name is the next step: history
// a, b, c, d at Position 1 gives d, c, b, and RedoName gives b.
std::vector<std::string> RedoNames(Host& host, IDocument* document) {
  std::vector<std::string> names;
  if (WorkspaceModel* ws = Workspace(host, document))
    for (size_t i = ws->History().size(); i > ws->Position(); --i)
      names.push_back(ws->History()[i - 1].name);
  return names;
}

ErrorCode Undo(Host& host, IDocument* document) {
  WorkspaceModel* ws = Workspace(host, document);
  return ws ? Of(host).Undo(*ws) : kInvalidParameterError;
}

ErrorCode Redo(Host& host, IDocument* document) {
  WorkspaceModel* ws = Workspace(host, document);
  return ws ? Of(host).Redo(*ws) : kInvalidParameterError;
}

bool IsSequenceOpen(Host& host) { return Of(host).SequenceOpen(); }

std::size_t SequenceDepth(Host& host) { return Of(host).SequenceDepth(); }

void AbortSequencesFrom(Host& host, std::size_t depth) { Of(host).AbortSequencesFrom(depth); }

size_t UndoLimit(Host& host) { return Of(host).UndoLimit(); }

void SetUndoLimit(Host& host, size_t steps) { Of(host).SetUndoLimit(steps); }

// Does at once what the idle task set up by ModelSubsystem::Install does when the host is idle.
void DeliverLazyNotifications(Host& host) { Of(host).DeliverLazy(); }

ErrorCode GlobalError(Host& host) { return host.GlobalError(); }

void ClearGlobalError(Host& host) { host.SetGlobalError(kSuccess); }

void SetProgressPrinter(Host& host, std::function<void(const ProgressEvent&)> printer) {
  Of(host).progressPrinter = std::move(printer);
}

}  // namespace kestrum::host::model
