#include "model/Documents.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <set>
#include <unordered_set>
#include <utility>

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

void PageNumberingPrefsImpl::SetNumberingMode(bool16 value) {
  const bool16 mode = value ? kTrue : kFalse;
  if (mode == absolute) return;
  absolute = mode;
  // Every page's label follows the preference.
  if (Model* model = Model::Current()) model->CountLabels();
}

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
  return doc ? doc->PageCount() : 0;
}

UID PageListImpl::GetNthPageUID(int32 index) const {
  DocumentModel* doc = DocumentOf(this);
  if (!doc || index < 0 || index >= GetPageCount()) return kInvalidUID;
  return doc->PageUID(index);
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
  std::vector<int32> order;
  order.reserve(pages.UIDs().size());
  for (UID page : pages.UIDs())
    if (int32 at = doc->PageIndex(page); at >= 0) order.push_back(at);
  // Lists come in document order as a rule, and then need no sort: a set of 100,000 pages
  // cost more per page than one of 10,000.
  if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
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

// Finds the page labelled name. Labels are prefix + number, so a section is asked whether the
// name is one of its numbers; nothing is made per page. Many sections are sorted by prefix and
// first number once, so that a name costs a few binary searches however many there are.
class LabelIndex {
 public:
  explicit LabelIndex(const DocumentModel& doc) {
    int64 first = 0;
    for (const SectionModel& section : doc.Sections()) {
      spans.push_back({section.prefix, section.start, section.pages, first});
      first += section.pages;
    }
    sorted = spans.size() > kLinear;
    if (sorted)
      std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return std::tie(a.prefix, a.start) < std::tie(b.prefix, b.start);
      });
  }

  // The position, or -1.
  int32 Find(std::string_view name) const {
    if (!sorted) {
      for (const Span& span : spans)
        if (int32 at = Within(span, name); at >= 0) return at;
      return -1;
    }
    // The prefix is the name without some of its last digits: at most ten ways to split it.
    size_t digitsFrom = name.size();
    while (digitsFrom > 0 && name.size() - digitsFrom < 10 && IsDigit(name[digitsFrom - 1]))
      --digitsFrom;
    for (size_t split = digitsFrom; split < name.size(); ++split) {
      std::string_view prefix = name.substr(0, split);
      int64 number = Number(name.substr(split));
      if (number < 0) continue;
      // The last section of this prefix starting at or before the number.
      auto after =
          std::upper_bound(spans.begin(), spans.end(), std::pair{prefix, number},
                           [](const std::pair<std::string_view, int64>& key, const Span& span) {
                             return std::pair{key.first, key.second} <
                                    std::pair{std::string_view(span.prefix), int64{span.start}};
                           });
      if (after == spans.begin()) continue;
      if (int32 at = Within(*std::prev(after), name); at >= 0) return at;
    }
    return -1;
  }

 private:
  struct Span {
    std::string prefix;
    int32 start;
    int32 pages;
    int64 first;
  };
  static constexpr size_t kLinear = 8;

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  // The number digits write as a label would (no sign, no leading zero), or -1.
  static int64 Number(std::string_view digits) {
    if (digits.empty() || digits.size() > 10 || digits[0] == '0') return -1;
    int64 number = 0;
    for (char c : digits) {
      if (!IsDigit(c)) return -1;
      number = number * 10 + (c - '0');
    }
    return number;
  }
  static int32 Within(const Span& span, std::string_view name) {
    if (name.size() <= span.prefix.size() || name.substr(0, span.prefix.size()) != span.prefix)
      return -1;
    int64 number = Number(name.substr(span.prefix.size()));
    if (number < span.start || number - span.start >= span.pages) return -1;
    return static_cast<int32>(span.first + number - span.start);
  }

  std::vector<Span> spans;
  bool sorted = false;
};

// The page position a page name means, or -1 with error set. byPosition tells whether the name
// was read as a position rather than as a label; forced, a plain number is always one.
int32 ResolvePage(const DocumentModel& doc, const LabelIndex& labels, bool absolute,
                  std::string_view name, std::string& error, bool* byPosition = nullptr,
                  bool forcePosition = false) {
  const int32 count = doc.PageCount();
  auto position = [&](std::string_view digits) -> int32 {
    // Long digit strings are simply pages that do not exist.
    if (digits.size() > 9) return -1;
    int32 n = std::atoi(std::string(digits).c_str());
    return n >= 1 && n <= count ? n - 1 : -1;
  };
  int32 found = -1;
  bool positional = true;
  if (name.size() > 1 && name.front() == '+' && AllDigits(name.substr(1))) {
    found = position(name.substr(1));  // "+5": the fifth page, whatever its label
  } else if ((absolute || forcePosition) && AllDigits(name)) {
    found = position(name);
  } else {
    found = labels.Find(name);
    positional = found < 0;
    // A plain number no label matches is taken as a position, as users type it.
    if (found < 0 && AllDigits(name)) found = position(name);
  }
  if (byPosition) *byPosition = positional;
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
  const LabelIndex labels(doc);
  std::vector<std::pair<int32, int32>> spans;  // first and last position, in the order named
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
      int32 at = ResolvePage(doc, labels, absolute, entry, error);
      if (at < 0) return false;
      spans.emplace_back(at, at);
    } else {
      std::string_view first = Trim(entry.substr(0, dash));
      std::string_view last = Trim(entry.substr(dash + 1));
      if (first.empty() || last.empty() || last.find('-') != std::string_view::npos) {
        error = "\"" + std::string(entry) + "\" is not a page range";
        return false;
      }
      // Both ends are read alike: where one is a position, a plain number at the other end is a
      // position too, so that 1-5 is the first five pages even in a section numbered from 5.
      bool firstByPosition = false, lastByPosition = false;
      int32 a = ResolvePage(doc, labels, absolute, first, error, &firstByPosition);
      if (a < 0) return false;
      int32 b = ResolvePage(doc, labels, absolute, last, error, &lastByPosition, firstByPosition);
      if (b < 0) return false;
      if (lastByPosition && !firstByPosition && AllDigits(first)) {
        a = ResolvePage(doc, labels, absolute, first, error, nullptr, true);
        if (a < 0) return false;
      }
      if (a > b) {
        error = "The page range " + std::string(entry) + " runs backwards";
        return false;
      }
      spans.emplace_back(a, b);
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
  // Each page is taken once, whatever the spans repeat: next[i] leads to the first position from
  // i on not taken yet, so a span listed many times or inside another costs nothing again.
  std::vector<int32> next(static_cast<size_t>(doc.PageCount()) + 1);
  for (size_t i = 0; i < next.size(); ++i) next[i] = static_cast<int32>(i);
  auto untaken = [&](int32 from) {
    int32 root = from;
    while (next[static_cast<size_t>(root)] != root) root = next[static_cast<size_t>(root)];
    while (next[static_cast<size_t>(from)] != root)
      from = std::exchange(next[static_cast<size_t>(from)], root);
    return root;
  };
  for (UID page : out.UIDs())
    if (int32 at = doc.PageIndex(page); at >= 0) next[static_cast<size_t>(at)] = at + 1;
  for (auto [a, b] : spans) {
    for (int32 at = untaken(a); at <= b; at = untaken(at)) {
      result.Append(doc.PageUID(at));
      next[static_cast<size_t>(at)] = at + 1;
    }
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
