// A workspace, the application's or a document's: its style table, its pages' assignments and its
// undo history.
//
// Every change of a workspace is recorded as what it changed, enough to make it again and to take
// it back, so that a step back restores styles, their order, their settings and the pages'
// assignments exactly and a step costs what it changed, not the size of the document.
#pragma once

#include <kestrum/Subject.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/ModelApi.h"

namespace kestrum::host {

class Model;
class Database;
class DocumentModel;

// The fixed styles: first in every table, named by translatable keys.
inline constexpr const char* kNoTrapStyleName = "[No Trap Style]";
inline constexpr const char* kDefaultTrapStyleName = "[Default]";
inline constexpr int32 kFixedStyleCount = 2;
// The settings a table starts with and CreateStyle gives a new style.
StyleSettings FactorySettings(const std::string& name);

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
    CountAll();
  }
  // The same, taking the state over: a document's styles and pages are not held twice.
  void Restore(WorkspaceState&& s) {
    state = std::move(s);
    indexed = false;
    CountAll();
  }

  // What the workspace's counters say (see DocumentVersions), and which pages took another
  // style after a pageStyles count.
  uint64 StylesVersion() const { return stylesVersion; }
  uint64 StyleNamesVersion() const { return styleNamesVersion; }
  uint64 PageStylesVersion() const { return pageStylesVersion; }
  std::optional<std::vector<int32>> PagesRestyledSince(uint64 since) const;

  int32 IndexOf(UID style) const;
  const StyleRecord* FindStyle(UID style) const;
  // Stored name first, then a fixed style's name as the user reads it.
  int32 FindByName(const std::string& name) const;
  // Makes a style boss; kInvalidUID when it could not be made.
  UID NewStyleObject();
  // The same for a style read from a file, whose boss is made when something first reaches it.
  UID NewStyleWhenReached();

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
  // Whether the table may hold one more style; when not, the host's error detail says why.
  bool RoomForStyle() const;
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

  // Moves the counters for a change Apply made (in either direction), or for a whole new state.
  // Neither throws: the log of restyled pages is only a help, and one that cannot grow forgets.
  void Count(const WorkspaceChange& change) noexcept;
  void CountAll() noexcept;
  void ForgetRestyledBefore(uint64 version) noexcept;
  uint64 stylesVersion = 0, styleNamesVersion = 0, pageStylesVersion = 0;
  // The pages each change of page styles named, in count order: the pages of restyles[i] are
  // restyledPages[restyles[i - 1].end, restyles[i].end). Changes at or before restyledFrom are
  // no longer told page by page.
  struct Restyle {
    uint64 version = 0;
    size_t end = 0;
  };
  std::vector<Restyle> restyles;
  std::vector<int32> restyledPages;
  uint64 restyledFrom = 0;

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
  // A slot keeps the hash's high half (the low bits pick the slot): eight bytes, not sixteen.
  struct NameSlot {
    uint32_t hash = 0;
    int32 position = -1;
    static uint32_t Of(size_t hash) { return static_cast<uint32_t>(uint64_t{hash} >> 32); }
  };
  mutable std::vector<NameSlot> positionByName;
  mutable std::vector<int32> positionByUID;
  mutable size_t namesUsed = 0;  // the slots taken
  mutable bool indexed = false;  // false: the index must be made again before it is used
};

// What a log of changes did to ws, which stands after the log was applied (forward) or taken
// back: the notifications the change raises.
StateDiff Summarize(const WorkspaceModel& ws, const ChangeLog& log, bool forward);

}  // namespace kestrum::host
