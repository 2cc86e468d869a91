/*
 * Assigns a trap style to pages, deletes styles from a table and lists the pages that use given
 * styles. The methods keep no state: they start from the current Model or the table's database,
 * find the workspace there and change it inside a named ChangeScope, so that the change can be
 * undone. ApplyStyleToPages and DeleteStyles first work out what is to change and then change it,
 * and both write a journal entry whether they succeed or fail.
 */
#include <algorithm>
#include <set>

#include "model/Model.h"
#include "model/TrapStyleTable.h"

namespace kestrum::host {

namespace {

constexpr const char* kApplyStyleStep = "Apply Trap Style";
constexpr const char* kDeleteStylesStep = "Delete Trap Styles";

void Record(const char* call, nlohmann::json args) {
  if (Host* host = Host::Current()) host->GetJournal().Record(call, std::move(args));
}

}  // namespace

// A document that is given but unknown yields null, while a null document is let through and
// WorkspaceFor picks the workspace.
ITrapStyleTable* TrapStyleUtils::QueryTrapStyleTable(const IDocument* document) const {
  Model* model = Model::Current();
  if (!model) return nullptr;
  DocumentModel* doc = model->FindDocument(document);
  if (document && !doc) return nullptr;
  Boss* owner = model->WorkspaceFor(doc).GetBoss();
  return owner ? static_cast<ITrapStyleTable*>(owner->QueryInterface(ITrapStyleTable::kDefaultIID))
               : nullptr;
}

ErrorCode TrapStyleUtils::ApplyStyleToPages(const UIDList& pages, const UIDRef& style) {
  Model* model = Model::Current();
  DocumentModel* doc = model ? model->FindDocumentByDB(pages.GetDataBase()) : nullptr;
  ErrorCode error = kSuccess;
  std::vector<int32> positions;
  // A UID has meaning only within its own database, so the style must share the pages' database
  // before its UID is looked up.
  if (!doc || style.GetDataBase() != pages.GetDataBase() ||
      doc->Workspace().IndexOf(style.GetUID()) < 0) {
    error = kInvalidParameterError;
  } else {
    WorkProgress progress("assign", doc->Name(), static_cast<int64>(pages.Length()));
    for (UID page : pages.UIDs()) {
      progress.Step(static_cast<int64>(positions.size()));
      int32 at = doc->PageIndex(page);
      if (at < 0) {
        error = kInvalidParameterError;  // a page of no document: nothing changes
        break;
      }
      positions.push_back(at);
    }
  }
  // An empty page list succeeds without opening an undo step.
  if (error == kSuccess && !positions.empty()) {
    ChangeScope scope(*model, kApplyStyleStep);
    doc->Workspace().SetPageStyles(positions, style.GetUID());
  }
  Record("ITrapStyleUtils::ApplyStyleToPages",
         {{"pages", pages.UIDs()}, {"style", style.GetUID()}, {"result", error}});
  return error;
}

ErrorCode TrapStyleUtils::DeleteStyles(ITrapStyleTable* table, const std::vector<int32>* indices,
                                       bool16 replace, const UIDList* usage,
                                       const UIDRef* replacement) {
  Database* db = Database::Of(table);
  WorkspaceModel* ws = db ? db->Workspace() : nullptr;
  ErrorCode error = kSuccess;
  // Holds UIDs, and as a set, so a repeated index counts once. For {3, 3, -1}, where 3 is a style
  // that is not fixed, one style is deleted and the call still answers kInvalidParameterError.
  std::set<UID> doomed;
  if (!ws) {
    error = kInvalidParameterError;
  } else if (indices) {
    // Fixed styles and indices of no style are skipped; the others go, and the call answers
    // the first refusal.
    for (int32 index : *indices) {
      if (index < 0 || index >= static_cast<int32>(ws->State().styles.size())) {
        if (error == kSuccess) error = kInvalidParameterError;
      } else if (index < kFixedStyleCount) {
        if (error == kSuccess) error = kNotAllowedError;
      } else {
        doomed.insert(ws->State().styles[static_cast<size_t>(index)].uid);
      }
    }
  }
  if (ws && !doomed.empty()) {
    ChangeScope scope(ws->GetModel(), kDeleteStylesStep);
    // A reference to the live state: once SetDefaultStyle has run, state.defaultStyle is already
    // the new default, and target relies on that.
    const WorkspaceState& state = ws->State();
    if (doomed.count(state.defaultStyle))
      ws->SetDefaultStyle(state.styles[1].uid);  // the default falls back to [Default]
    // The replacement must be a style of this table that stays; otherwise pages take the
    // default style. Pages are found from the data, not from usage, so none is left pointing
    // at a deleted style.
    UID target = state.defaultStyle;
    // If styles 3 and 4 are deleted with 4 as the replacement, 4 is doomed too and the pages take
    // the default.
    if (replace && replacement && replacement->GetDataBase() == &ws->GetDB() &&
        ws->IndexOf(replacement->GetUID()) >= 0 && !doomed.count(replacement->GetUID()))
      target = replacement->GetUID();
    std::vector<int32> pages;
    const DocumentModel* doc = ws->Document();
    WorkProgress progress("delete", doc ? doc->Name() : std::string(),
                          static_cast<int64>(state.pageStyles.size()));
    for (size_t i = 0; i < state.pageStyles.size(); ++i) {
      if (doomed.count(state.pageStyles[i])) pages.push_back(static_cast<int32>(i));
      progress.Step(static_cast<int64>(i) + 1);
    }
    // Pages move before the styles are erased. Undo takes changes back in reverse, so the styles
    // are in the table again before pages point at them.
    ws->SetPageStyles(pages, target);
    ws->EraseStyles([&](UID uid) { return doomed.count(uid) != 0; });
  }
  nlohmann::json args = {
      {"indices", indices ? *indices : std::vector<int32>{}},
      {"replace", replace},
      {"usage", usage ? nlohmann::json(usage->UIDs()) : nlohmann::json()},
      {"replacement", replacement ? nlohmann::json(replacement->GetUID()) : nlohmann::json()},
      {"result", error}};
  Record("ITrapStyleUtils::DeleteStyles", std::move(args));
  return error;
}

// Null names give an empty list, and names that match no style are skipped. A fixed style named
// both by its key and by its displayed name counts once, and pages come back in page order without
// repeats.
UIDList TrapStyleUtils::GetStyleUsage(const IDocument* document,
                                      const std::vector<QdString>* names) const {
  Model* model = Model::Current();
  DocumentModel* doc = model ? model->FindDocument(document) : nullptr;
  if (!doc) return UIDList();
  UIDList pages(&doc->GetDB());
  if (!names) return pages;
  WorkspaceModel& ws = doc->Workspace();
  std::set<UID> styles;
  for (const QdString& name : *names) {
    int32 index = name.IsEmpty() ? -1 : ws.FindByName(name.GetUTF8String());
    if (index >= 0) styles.insert(ws.State().styles[static_cast<size_t>(index)].uid);
  }
  const auto& assigned = ws.State().pageStyles;
  for (size_t i = 0; i < assigned.size(); ++i)
    if (styles.count(assigned[i])) pages.Append(doc->PageUID(static_cast<int32>(i)));
  return pages;
}

}  // namespace kestrum::host
