// What the shell and the tests do with documents and styles that a plug-in cannot: make and
// open documents, choose the front one, select pages, undo and redo, deliver lazy
// notifications, read the global error and every field of the styles.
//
// Documents are named by their IDocument (not AddRef'd: the host holds every open document until
// it is closed). Where a function takes a document, null means the application's workspace.
#pragma once

#include <kestrum/TrapStyles.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Host.h"

namespace kestrum::host {

// What one document may hold, whether made, opened or loaded into: far beyond real documents,
// and small enough that a short file or line cannot make the host take gigabytes.
inline constexpr int32 kMaxDocumentPages = 1'000'000;
inline constexpr int32 kMaxTableStyles = 250'000;  // the two fixed styles among them
// The highest number a page may be labelled with; numbers are counted in int32.
inline constexpr int32 kMaxPageNumber = 2'147'483'647;

// How the document's file differs on disk from when it was opened or last saved.
struct DiskChange {
  std::string question;         // "PATH was changed by another program since ...", for asking
  std::string brief;            // "PATH was changed by another program", for a refusal
  bool leadsElsewhere = false;  // its path now leads to another file, through a new link
};
// One section of a new document: its pages are labelled prefix + start, prefix + start + 1, ...
struct SectionSpec {
  std::string prefix;
  int32 start = 1;
  int32 pages = 1;
};

// The fifteen settings of a style, and its name as stored.
struct StyleSettings {
  std::string name;
  int32 flag1 = 0, flag2 = 0, flag3 = 0, flag4 = 0;
  QdReal real1 = 0, real2 = 0, real3 = 0, real4 = 0, real5 = 0, real6 = 0, real7 = 0;
  int32 choice1 = 0, choice2 = 0, choice3 = 0;
  friend bool operator==(const StyleSettings&, const StyleSettings&) = default;
};

// How many items each choice of a style offers (join, end, placement); a stored choice is always
// one of them, so that every file the host writes opens again.
inline constexpr int32 kChoice1Items = 3, kChoice2Items = 2, kChoice3Items = 4;

// A style of a table, as the shell shows it.
struct StyleInfo {
  UID uid = kInvalidUID;
  std::string name;     // as stored (a fixed style's name is a translatable key)
  std::string display;  // as the user reads it in the current locale
  bool fixed = false;
  bool isDefault = false;
  bool canEdit = false;
  bool canDelete = false;
  bool nameLocked = false;
  bool used = false;  // some page of the document uses it
  StyleSettings settings;
};

struct PageInfo {
  UID uid = kInvalidUID;
  std::string label;                 // by the session's numbering preference
  std::optional<std::string> style;  // the stored name of the page's style; none for no style
  std::string styleDisplay;          // that style's name as the user reads it; empty for none
};

// Pages by position, first to last, both included.
struct PageRange {
  int32 first = 0;
  int32 last = 0;
  friend bool operator==(const PageRange&, const PageRange&) = default;
};

// Change counters, for a view to redraw what changed and nothing else: it keeps the counts it
// drew and compares. Each count comes from the host's one sequence when what it counts changes,
// by a command, an undo or redo, or a step taken back, so no count is ever given twice: equal
// counts, nothing changed; another document, another count.
struct DocumentVersions {
  uint64 pages = 0;          // its pages and sections
  uint64 pageStyles = 0;     // some page took another style (model::PagesRestyledSince: which)
  uint64 pageSelection = 0;  // the pages selected
  uint64 styles = 0;         // its table: a style added, removed, renamed or set, the default
  uint64 styleNames = 0;     // a style's stored name
};
struct SessionVersions {
  uint64 documents = 0;  // a document opened or closed
  uint64 front = 0;      // another document in front, or none
  uint64 labels = 0;     // the page numbering preference, which every page label follows
};

// A progress bar's life, as the journal records it and the shell draws it.
struct ProgressEvent {
  std::string kind;  // "begin", "task", "position", "end"
  std::string title;
  int32 position = 0;
  int32 minimum = 0;
  int32 maximum = 0;
  // The host's own long work ("open", "save", "assign", "delete"; empty for a plug-in's bar),
  // and what it works on (a document's name), for a front end to word in its own texts.
  std::string work;
  std::string subject;
};

// How many undo steps each document, and the application, keeps by default; the oldest go first.
inline constexpr size_t kDefaultUndoLimit = 100;
inline constexpr size_t kUnlimitedUndo = SIZE_MAX;

namespace model {

// ---- Documents ----------------------------------------------------------------------------------
// A new, unsaved document. The sections must hold at least one page; a prefix may not contain
// ',', '-' or '+' (page ranges would become ambiguous). Null (and error set) when they are
// unusable. With makeFront the document becomes the front document.
KESTRUM_API IDocument* CreateDocument(Host& host, const std::string& name,
                                      const std::vector<SectionSpec>& sections,
                                      bool makeFront = true, std::string* error = nullptr);
// Opens a document or template file; on failure null, a non-zero *errorCode and LastFileError.
KESTRUM_API IDocument* OpenDocumentFile(Host& host, const std::string& path, bool makeFront = true,
                                        ErrorCode* errorCode = nullptr);
// Saves to path (empty: the document's own file), through a symbolic link to the file it names.
// Refused: a folder, the file of another open document, and the document's own file when
// another program changed it since it was opened or last saved (unless replaceChanged). A
// failed save leaves the old file whole and the document modified; LastFileError tells why.
KESTRUM_API ErrorCode SaveDocument(Host& host, IDocument* document, const std::string& path = {},
                                   bool replaceChanged = false);
// Whether saving to path (empty: the document's own file) would replace that own file, which
// another program changed since it was opened or last saved, or write through a link put in
// its place: the question to ask first, and what it tells.
KESTRUM_API std::optional<DiskChange> FileChangeOnDisk(Host& host, IDocument* document,
                                                       const std::string& path = {});
KESTRUM_API bool FileChangedOnDisk(Host& host, IDocument* document, const std::string& path = {});
// What the user is told of a file, as the host's string tables word it in the user's locale:
// key's text with values filled in (^1 the file's path); and a system error as the user reads it.
KESTRUM_API std::string FileMessage(const char* key, const std::vector<std::string>& values = {});
KESTRUM_API std::string SystemErrorText(int error);
// Reads a document file as opening it would, opening nothing: why it would be refused, or
// nothing when it opens.
KESTRUM_API std::optional<std::string> DocumentFileProblem(Host& host, const std::string& path);
// Closes without asking.
KESTRUM_API ErrorCode CloseDocument(Host& host, IDocument* document);
// The message of the last failed open or save: names the file and what was wrong.
KESTRUM_API const std::string& LastFileError(Host& host);

// ---- Recovery copies ----------------------------------------------------------------------------
// What a copy of a document needs beside its text to open again as the document it was.
struct DocumentOrigin {
  std::string name;
  std::string path;   // the document's file; empty for an untitled one
  std::string stamp;  // that file as it was when opened or last saved, as text; empty for none
};
KESTRUM_API DocumentOrigin OriginOf(Host& host, IDocument* document);
// A number that changes with each change to the document's data; undo and redo give back the
// number the state had.
KESTRUM_API int64 ChangeMark(Host& host, IDocument* document);
// Writes the document's current state to path as a document file of the user's alone (0600),
// through a temporary and a rename as a save does; the document's file, stamp and saved state
// stay as they are. LastFileError tells why it failed.
KESTRUM_API ErrorCode WriteDocumentCopy(Host& host, IDocument* document, const std::string& path);
// Opens a copy written so as the document of origin: its name, its file (so that a save writes
// there and asks first when another program changed it since the stamp) and modified. Null on
// failure, with LastFileError telling why.
KESTRUM_API IDocument* OpenDocumentCopy(Host& host, const std::string& path,
                                        const DocumentOrigin& origin, bool makeFront = true);

// Open documents in the order they were opened.
KESTRUM_API std::vector<IDocument*> Documents(Host& host);
KESTRUM_API IDocument* FrontDocument(Host& host);
// Makes the document front (null: none); the active context tells its observers.
KESTRUM_API void MakeFront(Host& host, IDocument* document);

// ---- Pages --------------------------------------------------------------------------------------
KESTRUM_API std::vector<PageInfo> Pages(Host& host, IDocument* document);
// One page at a time, for documents whose pages are too many to list at once: a page's label
// is made when asked for. PageAt is for 0 <= index < PageCount.
KESTRUM_API int32 PageCount(Host& host, IDocument* document);
KESTRUM_API PageInfo PageAt(Host& host, IDocument* document, int32 index);
// The position of a page of the document, -1 for anything else.
KESTRUM_API int32 PageIndex(Host& host, IDocument* document, UID page);
// The document's sections in page order; their page counts add up to the pages.
KESTRUM_API std::vector<SectionSpec> Sections(Host& host, IDocument* document);
// Replaces the document's page selection (pages of another database are ignored).
KESTRUM_API void SelectPages(Host& host, IDocument* document, const UIDList& pages);
// Selects the pages a range text names; false with error (and the selection unchanged) for a
// text that names no valid range.
KESTRUM_API bool SelectPageRange(Host& host, IDocument* document, std::string_view text,
                                 std::string& error);
KESTRUM_API UIDList SelectedPages(Host& host, IDocument* document);
// The same by position, as a view holds them: one change for the lot, in page order; the parts
// of ranges past the pages are ignored.
KESTRUM_API void SelectPageRanges(Host& host, IDocument* document,
                                  const std::vector<PageRange>& ranges);
// The selected pages' positions as ascending ranges that neither touch nor overlap.
KESTRUM_API std::vector<PageRange> SelectedPageRanges(Host& host, IDocument* document);
// The page-range parser of the page range field: "3", "1-3", "1,4-5", "A1-A3", "+5". Appends
// the pages in the order named; false with a message for a text that names no valid range.
KESTRUM_API bool ParsePageRange(const IDocument* document, std::string_view text, UIDList& out,
                                std::string& error);

// ---- Styles -------------------------------------------------------------------------------------
// The table of the document's workspace (null: the application's), not AddRef'd.
KESTRUM_API ITrapStyleTable* StyleTable(Host& host, IDocument* document);
// Every style of that table, in table order.
KESTRUM_API std::vector<StyleInfo> Styles(Host& host, IDocument* document);
// The same, one at a time in the table's order: only one stands in memory.
KESTRUM_API void ForEachStyle(Host& host, IDocument* document,
                              const std::function<void(const StyleInfo&)>& each);
// Each style's UID and stored name, in table order, without the rest of Styles' work.
KESTRUM_API std::vector<std::pair<UID, std::string>> StyleNames(Host& host, IDocument* document);
// The pages that use one of the styles, as ascending ranges of positions: one pass over the
// pages, however many styles.
KESTRUM_API std::vector<PageRange> PagesWithStyles(Host& host, IDocument* document,
                                                   const std::vector<UID>& styles);

// ---- Change counters ----------------------------------------------------------------------------
// The document's counts (null: the application's table, which has no pages); all 0 for a
// document that is not open.
KESTRUM_API DocumentVersions VersionsOf(Host& host, IDocument* document);
KESTRUM_API SessionVersions SessionVersionsOf(Host& host);
// The positions of the pages that took another style after the pageStyles count `since`,
// ascending, each once; costs what changed since, not the document's size. None when the
// document no longer tells changes that far back page by page: then any page may have.
KESTRUM_API std::optional<std::vector<int32>> PagesRestyledSince(Host& host, IDocument* document,
                                                                 uint64 since);

// ---- Undo ---------------------------------------------------------------------------------------
// The names of the steps that Undo and Redo would take back or make again; nullopt when none.
KESTRUM_API std::optional<std::string> UndoName(Host& host, IDocument* document);
KESTRUM_API std::optional<std::string> RedoName(Host& host, IDocument* document);
// Every step undo could take back, oldest first; every step redo could make again, the one
// undone last at the end (so each list ends with what the next undo or redo would do).
KESTRUM_API std::vector<std::string> UndoNames(Host& host, IDocument* document);
KESTRUM_API std::vector<std::string> RedoNames(Host& host, IDocument* document);
// kSuccess, or kNotAllowedError when there is nothing to undo (redo) or a sequence is open.
KESTRUM_API ErrorCode Undo(Host& host, IDocument* document);
KESTRUM_API ErrorCode Redo(Host& host, IDocument* document);
// Whether a command sequence is open (a dialog may hold one).
KESTRUM_API bool IsSequenceOpen(Host& host);
// How many command sequences are open, and taking back those opened beyond a number of them:
// what a command that failed half-way (out of memory) had begun.
KESTRUM_API std::size_t SequenceDepth(Host& host);
KESTRUM_API void AbortSequencesFrom(Host& host, std::size_t depth);
// How many steps each history keeps (kUnlimitedUndo: every step). Setting a lower number drops
// the oldest steps of every history at once; the documents' data stays as it is. 0 counts as 1.
KESTRUM_API size_t UndoLimit(Host& host);
KESTRUM_API void SetUndoLimit(Host& host, size_t steps);

// ---- Notifications, errors, progress ------------------------------------------------------------
// Delivers the pending lazy notifications (the host also does it as an idle task); nothing while
// a command sequence is open.
KESTRUM_API void DeliverLazyNotifications(Host& host);
KESTRUM_API ErrorCode GlobalError(Host& host);
KESTRUM_API void ClearGlobalError(Host& host);
// Called for every step of every progress bar (null: none).
KESTRUM_API void SetProgressPrinter(Host& host, std::function<void(const ProgressEvent&)> printer);

}  // namespace model
}  // namespace kestrum::host
