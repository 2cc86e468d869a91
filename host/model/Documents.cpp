#include "model/Documents.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <unordered_set>

#include "model/Model.h"

namespace kestrum::host {

namespace {

DocumentModel* DocumentOf(const IQdUnknown* object) {
  Database* db = Database::Of(object);
  return db ? db->Document() : nullptr;
}

// The path a file is known by: absolute and resolved where the file exists.
std::string Canonical(const std::string& path) {
  if (path.empty()) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

bool AbsoluteNumbering() {
  auto prefs = QuerySessionPreferencesAs<IPageNumberingPrefs>();
  return prefs && prefs->GetNumberingMode();
}

// ---- Session, application, documents ------------------------------------------------------------

IActiveContext* SessionImpl::GetActiveContext() const {
  Model* model = Model::Current();
  Boss* context = model ? model->ActiveContextBoss() : nullptr;
  return context ? context->Get<IActiveContext>() : nullptr;
}

IApplication* SessionImpl::QueryApplication() const {
  Model* model = Model::Current();
  Boss* app = model ? model->ApplicationBoss() : nullptr;
  return app ? static_cast<IApplication*>(app->QueryInterface(IApplication::kDefaultIID)) : nullptr;
}

IWorkspace* SessionImpl::QuerySessionWorkspace() const {
  Model* model = Model::Current();
  Boss* ws = model ? model->AppWorkspace().GetBoss() : nullptr;
  return ws ? static_cast<IWorkspace*>(ws->QueryInterface(IWorkspace::kDefaultIID)) : nullptr;
}

IDocumentList* ApplicationImpl::QueryDocumentList() const {
  return static_cast<IDocumentList*>(QueryInterface(IDocumentList::kDefaultIID));
}

int32 DocumentListImpl::GetDocCount() const {
  Model* model = Model::Current();
  return model ? static_cast<int32>(model->DocumentList().size()) : 0;
}

IDocument* DocumentListImpl::GetNthDoc(int32 index) const {
  Model* model = Model::Current();
  if (!model || index < 0 || index >= GetDocCount()) return nullptr;
  return model->DocumentList()[static_cast<size_t>(index)]->GetDocument();
}

IDocument* DocumentListImpl::FindDocument(const KsFile& file) const {
  Model* model = Model::Current();
  DocumentModel* doc = model ? model->FindDocumentByFile(Canonical(file.GetPath())) : nullptr;
  return doc ? doc->GetDocument() : nullptr;
}

IDocument* ActiveContextImpl::GetContextDocument() const {
  Model* model = Model::Current();
  return model && model->Front() ? model->Front()->GetDocument() : nullptr;
}

UIDRef DocumentImpl::GetWorkspaceRef() const {
  DocumentModel* doc = DocumentOf(this);
  if (!doc || !doc->Workspace().GetBoss()) return UIDRef::gNull;
  return UIDRef(&doc->GetDB(), doc->Workspace().GetBoss()->GetUID());
}

IDataBase* DocumentImpl::GetDocDataBase() const {
  DocumentModel* doc = DocumentOf(this);
  return doc ? &doc->GetDB() : nullptr;
}

QdString DocumentImpl::GetName() const {
  DocumentModel* doc = DocumentOf(this);
  QdString name(doc ? doc->Name() : std::string());
  name.SetTranslatable(kFalse);
  return name;
}

KsFile DocumentImpl::GetFile() const {
  DocumentModel* doc = DocumentOf(this);
  return doc ? doc->File() : KsFile();
}

bool16 DocumentImpl::IsModified() const {
  DocumentModel* doc = DocumentOf(this);
  return doc && doc->IsModified();
}

// ---- Pages --------------------------------------------------------------------------------------

int32 PageListImpl::GetPageCount() const {
  DocumentModel* doc = DocumentOf(this);
  return doc ? static_cast<int32>(doc->PageUIDs().size()) : 0;
}

UID PageListImpl::GetNthPageUID(int32 index) const {
  DocumentModel* doc = DocumentOf(this);
  if (!doc || index < 0 || index >= GetPageCount()) return kInvalidUID;
  return doc->PageUIDs()[static_cast<size_t>(index)];
}

int32 PageListImpl::GetPageIndex(UID page) const {
  DocumentModel* doc = DocumentOf(this);
  return doc ? doc->PageIndex(page) : -1;
}

QdString PageListImpl::GetPageLabel(UID page) const {
  DocumentModel* doc = DocumentOf(this);
  int32 index = doc ? doc->PageIndex(page) : -1;
  QdString label(index < 0 ? std::string() : doc->Label(index, AbsoluteNumbering()));
  label.SetTranslatable(kFalse);
  return label;
}

void PageListImpl::GetPageRangeText(const UIDList& pages, QdString& text, bool16 sectionNumbering,
                                    bool16 absoluteNumbering, int32 prefixForm, bool16 reverse,
                                    bool16 collapseRuns, bool16 spaceAfterComma) const {
  DocumentModel* doc = DocumentOf(this);
  text = QdString();
  text.SetTranslatable(kFalse);
  if (!doc) return;
  bool absolute = absoluteNumbering ? true : sectionNumbering ? false : AbsoluteNumbering();
  std::set<int32> unique;
  for (UID page : pages.UIDs())
    if (int32 at = doc->PageIndex(page); at >= 0) unique.insert(at);
  std::vector<int32> order(unique.begin(), unique.end());
  if (reverse) std::reverse(order.begin(), order.end());

  auto label = [&](int32 at) {
    if (absolute) return (prefixForm == 3 ? "+" : "") + std::to_string(at + 1);
    if (prefixForm != 0) return doc->SectionLabel(at);
    const SectionModel& s = doc->Sections()[static_cast<size_t>(doc->SectionOf(at))];
    int32 first = 0;
    for (int32 i = 0; i < doc->SectionOf(at); ++i)
      first += doc->Sections()[static_cast<size_t>(i)].pages;
    return std::to_string(s.start + at - first);
  };
  // Pages next to each other run together; with section labels a run stays in its section.
  auto adjacent = [&](int32 a, int32 b) {
    return std::abs(a - b) == 1 && (absolute || doc->SectionOf(a) == doc->SectionOf(b));
  };
  std::string result;
  const char* separator = spaceAfterComma ? ", " : ",";
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    if (collapseRuns)
      while (j + 1 < order.size() && adjacent(order[j], order[j + 1])) ++j;
    if (!result.empty()) result += separator;
    result += label(order[i]);
    if (j > i) result += "-" + label(order[j]);
    i = j + 1;
  }
  text.SetString(result);
}

UID PageTrapStyleImpl::GetTrapStyleUID() const {
  DocumentModel* doc = DocumentOf(this);
  int32 at = doc ? doc->PageIndex(GetUID(this)) : -1;
  if (at < 0) return kInvalidUID;
  const auto& assigned = doc->Workspace().State().pageStyles;
  return static_cast<size_t>(at) < assigned.size() ? assigned[static_cast<size_t>(at)]
                                                   : kInvalidUID;
}

// ---- Page ranges --------------------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The page position a page name means, or -1 with error set.
int32 ResolvePage(const DocumentModel& doc, bool absolute, std::string_view name,
                  std::string& error) {
  const int32 count = static_cast<int32>(doc.PageUIDs().size());
  auto position = [&](std::string_view digits) -> int32 {
    // Long digit strings are simply pages that do not exist.
    if (digits.size() > 9) return -1;
    int32 n = std::atoi(std::string(digits).c_str());
    return n >= 1 && n <= count ? n - 1 : -1;
  };
  int32 found = -1;
  if (name.size() > 1 && name.front() == '+' && AllDigits(name.substr(1))) {
    found = position(name.substr(1));  // "+5": the fifth page, whatever its label
  } else if (absolute && AllDigits(name)) {
    found = position(name);
  } else {
    for (int32 i = 0; i < count && found < 0; ++i)
      if (doc.SectionLabel(i) == name) found = i;
    // A plain number no label matches is taken as a position, as users type it.
    if (found < 0 && AllDigits(name)) found = position(name);
  }
  if (found < 0) error = "Page " + std::string(name) + " does not exist";
  return found;
}

}  // namespace

bool ParsePageRangeText(const DocumentModel& doc, bool absolute, std::string_view text,
                        UIDList& out, std::string& error) {
  std::string_view all = Trim(text);
  if (all.empty()) {
    error = "No pages given";
    return false;
  }
  std::vector<int32> positions;
  size_t start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    std::string_view entry = Trim(all.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (entry.empty()) {
      error = "An entry of \"" + std::string(all) + "\" is empty";
      return false;
    }
    size_t dash = entry.find('-');
    if (dash == std::string_view::npos) {
      int32 at = ResolvePage(doc, absolute, entry, error);
      if (at < 0) return false;
      positions.push_back(at);
    } else {
      std::string_view first = Trim(entry.substr(0, dash));
      std::string_view last = Trim(entry.substr(dash + 1));
      if (first.empty() || last.empty() || last.find('-') != std::string_view::npos) {
        error = "\"" + std::string(entry) + "\" is not a page range";
        return false;
      }
      int32 a = ResolvePage(doc, absolute, first, error);
      if (a < 0) return false;
      int32 b = ResolvePage(doc, absolute, last, error);
      if (b < 0) return false;
      if (a > b) {
        error = "The page range " + std::string(entry) + " runs backwards";
        return false;
      }
      for (int32 i = a; i <= b; ++i) positions.push_back(i);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  IDataBase* db = &const_cast<DocumentModel&>(doc).GetDB();
  if (out.GetDataBase() && out.GetDataBase() != db) {
    error = "The pages belong to another document";
    return false;
  }
  UIDList result(db, out.UIDs());
  // A range of every page must not look each one up in all the others.
  std::unordered_set<UID> listed(result.UIDs().begin(), result.UIDs().end());
  for (int32 at : positions) {
    UID page = doc.PageUIDs()[static_cast<size_t>(at)];
    if (listed.insert(page).second) result.Append(page);
  }
  out = result;
  return true;
}

// ---- Active document ----------------------------------------------------------------------------

IDocument* ActiveDocumentUtilsImpl::GetFrontDocument() const {
  Model* model = Model::Current();
  return model && model->Front() ? model->Front()->GetDocument() : nullptr;
}

void ActiveDocumentUtilsImpl::GetSelectedPages(UIDList& pages, void*, void*, int32) const {
  Model* model = Model::Current();
  DocumentModel* doc = model ? model->Front() : nullptr;
  if (!doc) return;
  // Pages of another database cannot join the list; an unset list takes the document's.
  if (pages.GetDataBase() && pages.GetDataBase() != &doc->GetDB()) return;
  UIDList result(&doc->GetDB(), pages.UIDs());
  for (UID page : doc->Selection().UIDs()) result.Append(page);
  pages = result;
}

IQdUnknown* ActiveDocumentUtilsImpl::QueryActiveStyleOwner() const {
  Model* model = Model::Current();
  if (!model) return nullptr;
  if (DocumentModel* doc = model->Front()) {
    Boss* ws = doc->Workspace().GetBoss();
    return ws ? ws->QueryInterface(IDocumentWorkspace::kDefaultIID) : nullptr;
  }
  Boss* ws = model->AppWorkspace().GetBoss();
  return ws ? ws->QueryInterface(IWorkspace::kDefaultIID) : nullptr;
}

}  // namespace kestrum::host
