#include "model/TrapStyleTable.h"

#include <kestrum/Alerts.h>

#include <optional>
#include <set>
#include <string>

#include "core/LocalTexts.h"
#include "model/Model.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::host {

namespace {

// A name that is not UTF-8 comes only from a plug-in's bytes; the user is told why it was
// refused, as the plug-in sees only an error code.
bool ValidName(WorkspaceModel& ws, const std::string& name) {
  if (name.empty()) return false;
  if (IsValidUTF8(name)) return true;
  ws.GetModel().GetHost().SetErrorDetail(
      ws.GetModel().GetHost().Translate("kErrorNameNotUtf8").value_or(""));
  return false;
}

// Step names a user reads in the Edit menu for a call that is a step of its own.
constexpr const char* kNewStyleStep = "New Trap Style";
constexpr const char* kEditStyleStep = "Edit Trap Style";
constexpr const char* kLoadStylesStep = "Load Trap Styles";

bool InRange(const WorkspaceModel& ws, int32 index) {
  return index >= 0 && index < static_cast<int32>(ws.State().styles.size());
}

StyleSettings Read(const ITrapStyleData& d) {
  StyleSettings s;
  s.name = d.GetName().GetUTF8String();
  ForEachSetting(s, [&](const StyleSettingField& field, auto& value) {
    if constexpr (kIsRealSetting<decltype(value)>)
      value = (d.*field.getReal)();
    else
      value = (d.*field.getWhole)();
  });
  return s;
}

nlohmann::json NameArg(const QdString& name) {
  // Names arrive from plug-ins unchecked; the journal must stay writable.
  return IsValidUTF8(name.GetUTF8String()) ? nlohmann::json(name.GetUTF8String())
                                           : nlohmann::json("<invalid UTF-8>");
}

}  // namespace

// ---- Style settings -----------------------------------------------------------------------------

StyleSettings SettingsOf(const ITrapStyleData* data) {
  return data ? Read(*data) : StyleSettings{};
}

void ScratchTrapStyleData::CopyFrom(const ITrapStyleData* other) {
  if (other) s = Read(*other);
}

WorkspaceModel* StoredTrapStyleData::Workspace() const {
  Database* db = Database::Of(static_cast<const IQdUnknown*>(this));
  return db ? db->Workspace() : nullptr;
}

StyleSettings StoredTrapStyleData::Settings() const {
  WorkspaceModel* ws = Workspace();
  const StyleRecord* r = ws ? ws->FindStyle(GetUID(this)) : nullptr;
  return r ? r->settings : StyleSettings{};
}

QdString StoredTrapStyleData::GetName() const {
  WorkspaceModel* ws = Workspace();
  UID uid = GetUID(this);
  const StyleRecord* r = ws ? ws->FindStyle(uid) : nullptr;
  if (!r) return QdString();
  QdString name(r->settings.name);
  // Fixed styles are named by keys the user reads translated; the others as typed.
  name.SetTranslatable(ws->IndexOf(uid) < kFixedStyleCount);
  return name;
}

void StoredTrapStyleData::Update(const std::function<void(StyleSettings&)>& change) {
  // A stored style changes only as an undoable step, also when a caller sets a field directly.
  WorkspaceModel* ws = Workspace();
  if (!ws) return;
  int32 index = ws->IndexOf(GetUID(this));
  if (index < 0) return;
  const StyleSettings& old = ws->State().styles[static_cast<size_t>(index)].settings;
  StyleSettings s = old;
  change(s);
  if (index == 0) return;                           // [No Trap Style] has nothing to edit
  if (index < kFixedStyleCount) s.name = old.name;  // a locked name stays
  if (s.name != old.name && (!ValidName(*ws, s.name) || ws->FindByName(s.name) >= 0))
    return;                        // a name must stay valid and unique
  if (!ChoicesInRange(s)) return;  // a choice holds one of its items
  if (s == old) return;
  ChangeScope scope(ws->GetModel(), kEditStyleStep);
  ws->SetSettings(index, s);
}

void StoredTrapStyleData::CopyFrom(const ITrapStyleData* other) {
  if (!other) return;
  StyleSettings from = Read(*other);
  Update([&](StyleSettings& s) { s = from; });
}

bool16 TrapStyleNameLock::IsNameLocked() const {
  Database* db = Database::Of(static_cast<const IQdUnknown*>(this));
  WorkspaceModel* ws = db ? db->Workspace() : nullptr;
  int32 index = ws ? ws->IndexOf(GetUID(this)) : -1;
  // The fixed styles keep their names: they are keys the host translates.
  return index >= 0 && index < kFixedStyleCount;
}

// ---- The table ----------------------------------------------------------------------------------

WorkspaceModel* TrapStyleTable::Workspace() const {
  Database* db = Database::Of(static_cast<const IQdUnknown*>(this));
  return db ? db->Workspace() : nullptr;
}

int32 TrapStyleTable::GetStyleCount() const {
  WorkspaceModel* ws = Workspace();
  return ws ? static_cast<int32>(ws->State().styles.size()) : 0;
}

int32 TrapStyleTable::GetFixedStyleCount() const { return Workspace() ? kFixedStyleCount : 0; }

void TrapStyleTable::GetStyleName(int32 index, QdString& name) const {
  WorkspaceModel* ws = Workspace();
  if (!ws || !InRange(*ws, index)) {
    name = QdString();
    return;
  }
  // As any text is at first: translatable. Which names are keys is the caller's to know.
  name = QdString(ws->State().styles[static_cast<size_t>(index)].settings.name);
}

int32 TrapStyleTable::FindStyleByName(const QdString& name) const {
  WorkspaceModel* ws = Workspace();
  return ws && !name.IsEmpty() ? ws->FindByName(name.GetUTF8String()) : -1;
}

int32 TrapStyleTable::FindStyleByUID(UID style) const {
  WorkspaceModel* ws = Workspace();
  return ws && style != kInvalidUID ? ws->IndexOf(style) : -1;
}

UIDRef TrapStyleTable::GetStyleRef(int32 index) const {
  WorkspaceModel* ws = Workspace();
  if (!ws || !InRange(*ws, index)) return UIDRef::gNull;
  return UIDRef(&ws->GetDB(), ws->State().styles[static_cast<size_t>(index)].uid);
}

UIDRef TrapStyleTable::GetDefaultStyleRef() const {
  WorkspaceModel* ws = Workspace();
  return ws ? UIDRef(&ws->GetDB(), ws->State().defaultStyle) : UIDRef::gNull;
}

QdString TrapStyleTable::GetDefaultStyleName() const {
  WorkspaceModel* ws = Workspace();
  QdString name;
  if (ws) GetStyleName(ws->IndexOf(ws->State().defaultStyle), name);
  return name;
}

namespace {

// The name a copy was made from, when name is one of copy's or numbered's: "Heavy copy 2" ->
// "Heavy". Each pattern holds "^1" once (and numbered "^2" after it).
std::optional<std::string> CopiedName(const std::string& copy, const std::string& numbered,
                                      const std::string& name) {
  auto ends = [&](const std::string& pattern, size_t at, size_t& before, std::string& after) {
    before = pattern.find("^1");
    if (before == std::string::npos) return false;
    after =
        pattern.substr(before + 2, at == std::string::npos ? std::string::npos : at - before - 2);
    return name.compare(0, before, pattern, 0, before) == 0;
  };
  size_t before = 0;
  std::string after;
  if (ends(copy, std::string::npos, before, after) && name.size() >= before + after.size() &&
      name.compare(name.size() - after.size(), after.size(), after) == 0)
    return name.substr(before, name.size() - before - after.size());
  size_t second = numbered.find("^2");
  if (second == std::string::npos || !ends(numbered, second, before, after)) return std::nullopt;
  const std::string tail = numbered.substr(second + 2);
  if (name.size() < before + after.size() + tail.size() + 1 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return std::nullopt;
  std::string rest = name.substr(0, name.size() - tail.size());
  size_t digits = rest.find_last_not_of("0123456789");
  if (digits == std::string::npos || digits + 1 == rest.size()) return std::nullopt;
  rest.resize(digits + 1);
  if (rest.size() < before + after.size() ||
      rest.compare(rest.size() - after.size(), after.size(), after) != 0)
    return std::nullopt;
  return rest.substr(before, rest.size() - before - after.size());
}

}  // namespace

QdString TrapStyleTable::MakeUniqueName(const QdString& base) const {
  WorkspaceModel* ws = Workspace();
  auto taken = [&](const std::string& n) { return ws && ws->FindByName(n) >= 0; };
  QdString result;
  result.SetTranslatable(kFalse);
  if (!ws) return result;
  Host& host = ws->GetModel().GetHost();
  if (base.IsEmpty()) {
    // New styles are numbered from 1, the first free number, and named in the user's words.
    for (int32 n = 1;; ++n) {
      std::string candidate = LocalText(host, "kNewTrapStyleName", {std::to_string(n)});
      if (!taken(candidate)) {
        result.SetString(candidate);
        return result;
      }
    }
  }
  // A fixed style's copy is named as the user reads the original.
  std::string stem = base.GetUTF8String();
  int32 fixed = ws->FindByName(stem);
  if (fixed >= 0 && fixed < kFixedStyleCount) stem = DisplayName(host, stem, true);
  if (!taken(stem)) {
    result.SetString(stem);
    return result;
  }
  // "Heavy" -> "Heavy copy", "Heavy copy 2", ...; the copy of a copy counts on instead of
  // growing a second " copy". The patterns are the locale's: "^1 copy" and "^1 copy ^2".
  const std::string copy = host.Translate("kTrapStyleCopyName").value_or("^1 copy");
  const std::string numbered = host.Translate("kTrapStyleCopyNumbered").value_or("^1 copy ^2");
  if (auto original = CopiedName(copy, numbered, stem)) stem = *original;
  std::string candidate = FillIn(copy, {stem});
  for (int32 n = 2; taken(candidate); ++n) candidate = FillIn(numbered, {stem, std::to_string(n)});
  result.SetString(candidate);
  return result;
}

int32 TrapStyleTable::CanEditStyle(int32 index) const {
  WorkspaceModel* ws = Workspace();
  // [No Trap Style] means "no trapping": it has nothing to edit.
  return ws && InRange(*ws, index) && index != 0 ? 1 : 0;
}

int32 TrapStyleTable::CanDeleteStyle(int32 index) const {
  WorkspaceModel* ws = Workspace();
  return ws && InRange(*ws, index) && index >= kFixedStyleCount ? 1 : 0;
}

ErrorCode TrapStyleTable::CheckNewName(const std::string& name) const {
  WorkspaceModel* ws = Workspace();
  if (!ws) return kInvalidParameterError;
  if (!ValidName(*ws, name)) return kInvalidParameterError;
  if (ws->FindByName(name) >= 0) return kNameInUseError;
  return kSuccess;
}

ErrorCode TrapStyleTable::Append(const StyleSettings& settings, const char* stepName) {
  WorkspaceModel* ws = Workspace();
  ErrorCode error = CheckNewName(settings.name);
  if (error != kSuccess) return error;
  ChangeScope scope(ws->GetModel(), stepName);
  UID uid = ws->NewStyleObject();
  if (uid == kInvalidUID) return kOutOfMemoryError;
  // New styles go to the end of the table; the panel shows them in name order anyway.
  ws->AppendStyle({uid, settings});
  return kSuccess;
}

ErrorCode TrapStyleTable::CreateStyle(const QdString& name, int32 insertMode, int32 options,
                                      bool16 makeDefault) {
  WorkspaceModel* ws = Workspace();
  ErrorCode error = kInvalidParameterError;
  if (ws) {
    // The insert mode and options place and mark styles in a real layout program; here every
    // new style goes to the end of the table.
    ChangeScope scope(ws->GetModel(), kNewStyleStep);
    error = Append(FactorySettings(name.GetUTF8String()), kNewStyleStep);
    if (error == kSuccess && makeDefault) ws->SetDefaultStyle(ws->State().styles.back().uid);
  }
  if (Journaling())
    Journal("ITrapStyleTable::CreateStyle", {{"name", NameArg(name)},
                                             {"insertMode", insertMode},
                                             {"options", options},
                                             {"makeDefault", makeDefault},
                                             {"result", error}});
  return error;
}

ErrorCode TrapStyleTable::AddStyle(int32 initialSettings, const QdString& name) {
  WorkspaceModel* ws = Workspace();
  StyleSettings s = FactorySettings(name.GetUTF8String());
  if (ws && initialSettings == 1) {
    if (const StyleRecord* d = ws->FindStyle(ws->State().defaultStyle)) s = d->settings;
    s.name = name.GetUTF8String();
  }
  ErrorCode error = ws ? Append(s, kNewStyleStep) : kInvalidParameterError;
  if (Journaling())
    Journal("ITrapStyleTable::AddStyle",
            {{"initialSettings", initialSettings}, {"name", NameArg(name)}, {"result", error}});
  return error;
}

ErrorCode TrapStyleTable::ReplaceStyleData(int32 index, const ITrapStyleData* data,
                                           int32 changeKind, bool16 keepName, bool16 keepUsage,
                                           bool16 makeDefault) {
  WorkspaceModel* ws = Workspace();
  ErrorCode error = kSuccess;
  StyleSettings s = SettingsOf(data);
  if (!ws || !InRange(*ws, index) || !data) {
    error = kInvalidParameterError;
  } else if (!CanEditStyle(index)) {
    error = kNotAllowedError;
  } else {
    const StyleSettings& old = ws->State().styles[static_cast<size_t>(index)].settings;
    if (keepName) s.name = old.name;
    if (!ChoicesInRange(s)) error = kInvalidParameterError;
    if (error == kSuccess && s.name != old.name) {
      if (index < kFixedStyleCount)
        error = kNotAllowedError;  // a locked name
      else if (!ValidName(*ws, s.name))
        error = kInvalidParameterError;
      else if (ws->FindByName(s.name) >= 0)
        error = kNameInUseError;
    }
    if (error == kSuccess) {
      // Pages keep their style whatever keepUsage says: the style keeps its UID.
      ChangeScope scope(ws->GetModel(), kEditStyleStep);
      ws->SetSettings(index, s);
      if (makeDefault) ws->SetDefaultStyle(ws->State().styles[static_cast<size_t>(index)].uid);
    }
  }
  if (Journaling())
    Journal("ITrapStyleTable::ReplaceStyleData",
            {{"index", index},
             {"name", data ? NameArg(data->GetName()) : nullptr},
             {"changeKind", changeKind},
             {"keepName", keepName},
             {"keepUsage", keepUsage},
             {"makeDefault", makeDefault},
             {"result", error}});
  return error;
}

UIDList TrapStyleTable::GetUsedStyles(const UIDList& candidates, int32 scope) const {
  WorkspaceModel* ws = Workspace();
  if (!ws) return UIDList(candidates.GetDataBase());
  UIDList used(&ws->GetDB());
  // Every scope looks at every page: the host has no spreads or layers to narrow it to.
  (void)scope;
  std::set<UID> onPages(ws->State().pageStyles.begin(), ws->State().pageStyles.end());
  // The fixed styles are always in use: they cannot go, so nothing should offer them as unused.
  const auto& styles = ws->State().styles;
  for (size_t i = 0; i < styles.size(); ++i) {
    const StyleRecord& r = styles[i];
    bool inUse = i < static_cast<size_t>(kFixedStyleCount) || onPages.count(r.uid);
    if (inUse && (candidates.IsEmpty() || candidates.Location(r.uid) >= 0)) used.Append(r.uid);
  }
  return used;
}

ErrorCode TrapStyleTable::LoadStylesFrom(const UIDRef& source, RangeProgressBar* progress) {
  WorkspaceModel* ws = Workspace();
  Database* sourceDB = Database::Of(source.GetDataBase());
  WorkspaceModel* from = sourceDB && source.ExistsInDB() ? sourceDB->Workspace() : nullptr;
  if (from && from->GetBoss() && from->GetBoss()->GetUID() != source.GetUID()) from = nullptr;
  ErrorCode error = kSuccess;
  int32 loaded = 0;
  if (!ws || !from) {
    error = kInvalidParameterError;
  } else if (from == ws) {
    // The file chosen is the one this table came from: opening it found this document again.
    const DocumentModel* doc = ws->Document();
    const std::string file = doc ? doc->File().GetFileName() : std::string();
    QdString text((file.empty() ? std::string("The file chosen") : file) + " is the file of " +
                  (doc ? doc->Name() : std::string("this table")) +
                  " itself, whose trap styles are already here: choose another document's file "
                  "to load trap styles from.");
    text.SetTranslatable(kFalse);
    CAlert::WarningAlert(text);
  } else {
    // Styles of the same name take the loaded settings and keep their UID (and so their pages);
    // the others are added at the end. Fixed styles are the target's own and stay.
    ChangeScope scope(ws->GetModel(), kLoadStylesStep);
    std::vector<StyleRecord> styles = from->State().styles;
    for (size_t i = 0; i < styles.size(); ++i) {
      if (i >= static_cast<size_t>(kFixedStyleCount)) {
        const StyleSettings& s = styles[i].settings;
        // The table's index takes in each style appended, so a lookup stays cheap as it grows.
        int32 existing = ws->FindByName(s.name);
        if (existing >= kFixedStyleCount) {
          ws->SetSettings(existing, s);
          ++loaded;
        } else if (existing < 0) {
          UID uid = ws->NewStyleObject();
          if (uid == kInvalidUID) {
            error = kOutOfMemoryError;
            scope.Abandon();
            break;
          }
          ws->AppendStyle({uid, s});
          ++loaded;
        }
      }
      if (progress) progress->SetPosition(progress->GetMinimum() + static_cast<int32>(i) + 1);
    }
  }
  if (Journaling())
    Journal("ITrapStyleTable::LoadStylesFrom", {{"source", source.GetUID()},
                                                {"loaded", loaded},
                                                {"progress", progress != nullptr},
                                                {"result", error}});
  return error;
}

bool TrapStyleTable::Journaling() const {
  Host* host = Host::Current();
  return host && host->GetJournal().Recording();
}

void TrapStyleTable::Journal(const char* call, nlohmann::json args) const {
  WorkspaceModel* ws = Workspace();
  args["owner"] = ws && ws->Document() ? "document" : "application";
  if (Host* host = Host::Current()) host->GetJournal().Record(call, std::move(args));
}

}  // namespace kestrum::host
