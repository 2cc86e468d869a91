#include "model/WorkspaceModel.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/LocalTexts.h"
#include "model/Model.h"
#include "model/ModelIDs.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::host {

StyleSettings FactorySettings(const std::string& name) {
  StyleSettings s;
  s.name = name;
  if (name == kNoTrapStyleName) return s;  // no trapping: everything off
  ForEachSetting(s, [](const StyleSettingField& field, auto& value) {
    value = static_cast<std::remove_reference_t<decltype(value)>>(field.factory);
  });
  return s;
}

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
    positionByName[slot] = {NameSlot::Of(hash), static_cast<int32>(i)};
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
  positionByName[slot] = {NameSlot::Of(hash), static_cast<int32>(at)};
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
    if (entry.hash == NameSlot::Of(hash) &&
        static_cast<size_t>(entry.position) < state.styles.size() &&
        state.styles[static_cast<size_t>(entry.position)].settings.name == name)
      return entry.position;
  }
  // A fixed style is also found by the name the user reads, so that no style can look like one.
  for (size_t i = 0; i < state.styles.size() && i < kFixedStyleCount; ++i)
    if (DisplayName(model.GetHost(), state.styles[i].settings.name, true) == name)
      return static_cast<int32>(i);
  return -1;
}

namespace {

// A count as the user reads it: 250,000 (250.000 in German).
std::string Grouped(int32 count, char separator) {
  std::string digits = std::to_string(count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, separator);
  return digits;
}

}  // namespace

UID WorkspaceModel::NewStyleObject() {
  if (!RoomForStyle()) return kInvalidUID;
  Boss* style = db.NewObject(kTrapStyleBoss, true);
  return style ? style->GetUID() : kInvalidUID;
}

UID WorkspaceModel::NewStyleWhenReached() {
  return RoomForStyle() ? db.NewStyleWhenReached(kTrapStyleBoss) : kInvalidUID;
}

bool WorkspaceModel::RoomForStyle() const {
  // A table holds no more styles than a document may, or it would save a file that will not open.
  if (state.styles.size() >= static_cast<size_t>(kMaxTableStyles)) {
    // Told to the user when the action ends refused (the plug-in sees only an error code).
    Host& host = model.GetHost();
    host.SetErrorDetail(LocalText(host, "kErrorStyleLimit",
                                  {Grouped(kMaxTableStyles, NumberFormOf(host.Locale()).group)}));
    return false;
  }
  return true;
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
    for (int32 page : moved) diff.pages.push_back(doc->PageUID(page));
  return diff;
}

}  // namespace kestrum::host
