#include <fcntl.h>
#include <kestrum/Alerts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/JsonText.h"
#include "model/DocumentFile.h"
#include "model/DocumentFileShared.h"
#include "model/Model.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::host {

namespace {

using nlohmann::json;

// A reason a file cannot be read, thrown while reading and turned into the message.
struct Bad {
  ErrorCode code;
  std::string what;
};

[[noreturn]] void Fail(std::string what, ErrorCode code = kFileFormatError) {
  throw Bad{code, std::move(what)};
}

[[noreturn]] void FailTooManyStyles() {
  Fail(FileText("kDocTooManyStyles", {std::to_string(kMaxTableStyles)}));
}

// Names come from the file and may be of any length: a message shows their start.
std::string Quote(const std::string& s) { return "\"" + Excerpt(s) + "\""; }

// A value for a message: short, whatever the file holds there.
std::string Describe(const json& value) {
  if (value.is_string()) return json(Excerpt(value.get_ref<const std::string&>())).dump();
  if (value.is_structured()) return std::string("an ") + value.type_name();
  return Excerpt(value.dump());
}

// Where in the file a value is, put in words only for a message: a file holds many of them.
struct Place {
  const char* key = nullptr;  // of the kWhere text naming it; none: which is the name itself
  std::string which;
  const char* member = nullptr;  // a member of it, by its key in the file

  std::string Text() const {
    std::string at = key ? FileText(key, {which}) : which;
    return member ? FileText("kWhereMember", {at, member}) : at;
  }
  Place Member(const char* name) const { return {key, which, name}; }
};

Place Section(std::size_t i) { return {"kWhereSection", std::to_string(i + 1)}; }
Place Page(std::size_t i) { return {"kWherePage", std::to_string(i + 1)}; }
Place Style(std::size_t i) { return {"kWhereStyle", std::to_string(i + 1)}; }
Place Style(const std::string& name) { return {"kWhereStyle", Quote(name)}; }
Place TopKey(const char* quoted) { return {nullptr, quoted}; }
const Place kTheDocument{"kWhereDocument", {}};

[[noreturn]] void FailAt(const char* key, const Place& where, std::vector<std::string> more = {}) {
  more.insert(more.begin(), where.Text());
  Fail(FileText(key, more));
}

const json& Member(const json& object, const char* key, const Place& where) {
  auto it = object.find(key);
  if (it == object.end()) FailAt("kDocHasNo", where, {Quote(key)});
  return *it;
}

int32 Int(const json& value, const Place& what) {
  // An unsigned number past int64 would wrap to a small one.
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{INT32_MAX}) ||
      value.get<int64>() < INT32_MIN || value.get<int64>() > INT32_MAX)
    FailAt("kDocNotWholeNumber", what);
  return value.get<int32>();
}

std::string String(const json& value, const Place& what) {
  if (!value.is_string()) FailAt("kDocNotString", what);
  return value.get<std::string>();
}

// The settings of a style entry; a setting left out takes the factory value.
StyleSettings ReadSettings(const json& entry, const std::string& name, const Place& where) {
  StyleSettings s = FactorySettings(name);
  ForEachSetting(s, [&](const StyleSettingField& field, auto& value) {
    auto it = entry.find(field.fileKey);
    if (it == entry.end()) return;
    const Place what = where.Member(field.fileKey);
    if constexpr (kIsRealSetting<decltype(value)>) {
      if (!it->is_number()) FailAt("kDocNotNumber", what);
      value = it->template get<QdReal>();
    } else {
      value = Int(*it, what);
      if (field.kind == SettingKind::kFlag && value != 0 && value != 1) FailAt("kDocNotFlag", what);
      if (field.kind == SettingKind::kChoice && (value < 0 || value >= field.items))
        FailAt("kDocNotChoice", what, {std::to_string(field.items - 1), std::to_string(value)});
    }
  });
  return s;
}

std::string Extension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash)
             ? std::string()
             : path.substr(dot + 1);
}

std::string Stem(const std::string& path) {
  std::string base = KsFile(path).GetFileName();
  size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// The format and version a file declares; fails for anything but a document this host reads.
void CheckFormat(const json& top) {
  if (!top.is_object()) Fail(FileText("kDocTopNotObject"));
  auto format = top.find("format");
  if (format == top.end()) Fail(FileText("kDocNoFormat"));
  if (!format->is_string() || format->get<std::string>() != kDocumentFormat)
    Fail(FileText("kDocOtherFormat", {Describe(*format)}));
  int32 version = Int(Member(top, "version", kTheDocument), TopKey("\"version\""));
  if (version > kDocumentVersion)
    Fail(FileText("kDocVersionNewer", {std::to_string(version), std::to_string(kDocumentVersion)}),
         kFileVersionError);
  if (version < 1) Fail(FileText("kDocVersionInvalid", {std::to_string(version)}));
}

// A list of the file's read element by element as the parser gives them ("sections", "styles",
// "pages"): what each element held, and the first element that was wrong, with what was wrong,
// to be told only when the checks before it have passed, as if the whole tree had been read.
template <class Item>
struct Listing {
  std::size_t count = 0;  // elements listed, good or not
  std::vector<Item> items;
  std::optional<Bad> fault;     // of the element after the last item
  std::size_t keep = SIZE_MAX;  // how many items are worth keeping

  template <class ReadItem>
  void Add(std::size_t index, const json& element, ReadItem read) {
    ++count;
    if (fault || items.size() >= keep) return;
    try {
      items.push_back(read(element, index));
    } catch (Bad& bad) {
      fault = std::move(bad);
    } catch (const json::exception& e) {
      fault = Bad{kFileFormatError, e.what()};
    }
  }
  void Throw() const {
    if (fault) throw *fault;
  }
};

SectionModel ReadSection(const json& js, std::size_t i) {
  const Place where = Section(i);
  if (!js.is_object()) FailAt("kDocNotObject", where);
  SectionModel s;
  if (auto it = js.find("prefix"); it != js.end()) s.prefix = String(*it, where.Member("prefix"));
  if (auto it = js.find("start"); it != js.end()) s.start = Int(*it, where.Member("start"));
  s.pages = Int(Member(js, "pages", where), where.Member("pages"));
  return s;
}

std::vector<SectionModel> ReadSections(const json& top, Listing<SectionModel>& listed) {
  const json& jsections = Member(top, "sections", kTheDocument);
  if (!jsections.is_array() || listed.count == 0) Fail(FileText("kDocSectionsNotList"));
  listed.Throw();
  return std::move(listed.items);
}

// What is wrong in the first style entry that is wrong past its name (the last one kept): told
// once the name is checked against the entries before it.
struct StyleFault {
  std::size_t at = 0;  // in the records read, the fixed ones first
  Bad bad;
};

bool IsFixedName(const std::string& name) {
  return name == kNoTrapStyleName || name == kDefaultTrapStyleName;
}

// A style entry straight into the record it becomes: a file of 250,000 styles is held once.
StyleRecord ReadStyleEntry(const json& entry, std::size_t i, std::size_t at,
                           std::optional<StyleFault>& fault) {
  Place where = Style(i);
  if (!entry.is_object()) FailAt("kDocNotObject", where);
  std::string styleName = String(Member(entry, "name", where), where.Member("name"));
  if (styleName.empty()) FailAt("kDocEmptyName", where);
  where = Style(styleName);
  StyleRecord read;
  try {
    bool fixed = false;
    if (auto f = entry.find("fixed"); f != entry.end()) {
      if (!f->is_boolean()) FailAt("kDocNotBoolean", where.Member("fixed"));
      fixed = f->get<bool>();
    }
    read.settings = ReadSettings(entry, styleName, where);
    if (fixed && !IsFixedName(styleName)) FailAt("kDocNotFixedStyle", where);
  } catch (Bad& bad) {
    read.settings.name = std::move(styleName);
    fault = StyleFault{at, std::move(bad)};
  }
  return read;
}

// Puts the file's styles in the table (the fixed ones take the file's settings), each with a UID
// of ws. The records were read after two places for the fixed styles, and are moved down within
// the same list as they are taken: names are looked up as it fills, and it is never moved.
void ReadStyles(const json& top, Listing<StyleRecord>& listed,
                const std::optional<StyleFault>& fault, WorkspaceModel& ws, WorkspaceState& state) {
  auto it = top.find("styles");
  if (it == top.end()) return;
  if (!it->is_array()) Fail(FileText("kDocStylesNotList"));
  // Each entry names a style of its own, and the table holds every one of them.
  if (listed.count > static_cast<std::size_t>(kMaxTableStyles)) FailTooManyStyles();
  std::vector<StyleRecord>& table = listed.items;
  for (std::size_t k = 0; k < static_cast<std::size_t>(kFixedStyleCount); ++k)
    table[k] = std::move(state.styles[k]);
  std::unordered_set<std::string_view> seen;
  seen.reserve(table.size());
  const std::size_t fixedCount = static_cast<std::size_t>(kFixedStyleCount);
  std::size_t kept = fixedCount;
  for (std::size_t read = fixedCount; read < table.size(); ++read) {
    const std::string& styleName = table[read].settings.name;
    if (seen.count(styleName)) FailAt("kDocStyleTwice", Style(styleName));
    if (fault && fault->at == read) throw fault->bad;
    int32 fixedIndex = -1;
    for (int32 k = 0; k < kFixedStyleCount; ++k)
      if (table[static_cast<size_t>(k)].settings.name == styleName) fixedIndex = k;
    StyleSettings* taken = nullptr;
    if (fixedIndex >= 0) {
      // The fixed styles are the host's: a file gives only their settings.
      taken = &table[static_cast<size_t>(fixedIndex)].settings;
      *taken = std::move(table[read].settings);
    } else {
      if (kept >= static_cast<size_t>(kMaxTableStyles)) FailTooManyStyles();
      UID uid = ws.NewStyleWhenReached();
      if (uid == kInvalidUID) Fail(FileText("kDocOutOfMemory"), kOutOfMemoryError);
      StyleRecord& to = table[kept++];
      if (&to != &table[read]) to.settings = std::move(table[read].settings);
      to.uid = uid;
      taken = &to.settings;
    }
    // Once the name is in its place: moving it there may move its bytes. A place taken is not
    // written again, and a place read is taken only after it was read.
    seen.insert(taken->name);
  }
  listed.Throw();
  table.resize(kept);
  state.styles = std::move(table);
}

// The styles of state by name: every page names its style, so look names up, not through the
// table.
class StyleNames {
 public:
  explicit StyleNames(const WorkspaceState& state) {
    for (const StyleRecord& r : state.styles) uidByName.emplace(r.settings.name, r.uid);
  }
  UID operator()(std::string_view n) const {
    auto found = uidByName.find(n);
    return found == uidByName.end() ? kInvalidUID : found->second;
  }

 private:
  std::unordered_map<std::string_view, UID> uidByName;
};

void ReadDefaultStyle(const json& top, const StyleNames& byName, WorkspaceState& state) {
  if (auto it = top.find("default_style"); it != top.end()) {
    std::string d = String(*it, TopKey("\"default_style\""));
    state.defaultStyle = byName(d);
    if (state.defaultStyle == kInvalidUID) Fail(FileText("kDocNoSuchDefault", {Quote(d)}));
  }
}

// The style names pages give, each kept once: a page holds the number of its name.
class PageStyleNames {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t Add(const std::string& name) {
    auto [it, added] = numbers.emplace(name, static_cast<uint32_t>(names.size()));
    if (added) names.push_back(&it->first);
    return it->second;
  }
  const std::string& Name(uint32_t number) const { return *names[number]; }
  size_t Size() const { return names.size(); }

 private:
  std::unordered_map<std::string, uint32_t> numbers;
  std::vector<const std::string*> names;
};

uint32_t ReadPageEntry(const json& page, std::size_t i, PageStyleNames& names) {
  if (!page.is_object()) FailAt("kDocNotObject", Page(i));
  auto style = page.find("style");
  if (style == page.end() || style->is_null()) return PageStyleNames::kNone;
  if (!style->is_string()) FailAt("kDocNotString", Page(i).Member("style"));
  return names.Add(style->get_ref<const std::string&>());
}

// Gives each page its style: the default unless the file names another, or none.
void ReadPages(const json& top, const Listing<uint32_t>& listed, const PageStyleNames& names,
               const StyleNames& byName, size_t pageCount, WorkspaceState& state) {
  state.pageStyles.assign(pageCount, state.defaultStyle);
  auto it = top.find("pages");
  if (it == top.end()) return;
  if (!it->is_array()) Fail(FileText("kDocPagesNotList"));
  if (listed.count != pageCount)
    Fail(FileText("kDocPageCount", {std::to_string(pageCount), std::to_string(listed.count)}));
  std::vector<UID> uids(names.Size());
  for (size_t n = 0; n < names.Size(); ++n) uids[n] = byName(names.Name(static_cast<uint32_t>(n)));
  for (size_t i = 0; i < listed.items.size(); ++i) {
    uint32_t number = listed.items[i];
    if (number == PageStyleNames::kNone) {
      state.pageStyles[i] = kInvalidUID;
      continue;
    }
    UID uid = uids[number];
    if (uid == kInvalidUID) FailAt("kDocUnknownStyle", Page(i), {Quote(names.Name(number))});
    state.pageStyles[i] = uid;
  }
  listed.Throw();
}

// The long lists of a file, read as the parser meets them.
struct Lists {
  Listing<SectionModel> sections;
  // The records of the table, places for the fixed styles first.
  Listing<StyleRecord> styles;
  std::optional<StyleFault> styleFault;
  Listing<uint32_t> pages;
  PageStyleNames pageStyleNames;
  WorkProgress* progress = nullptr;

  Lists() {
    styles.items.resize(kFixedStyleCount);
    // Past these counts a file is refused whatever the rest holds: keep nothing more.
    styles.keep = static_cast<std::size_t>(kMaxTableStyles) + kFixedStyleCount;
    pages.keep = static_cast<std::size_t>(kMaxDocumentPages);
  }
  void AddStyle(std::size_t index, const json& element) {
    // Nothing past an entry that is wrong is reached: its fault is told first.
    if (styleFault) styles.keep = styles.items.size();
    styles.Add(index, element, [this](const json& entry, std::size_t i) {
      return ReadStyleEntry(entry, i, styles.items.size(), styleFault);
    });
  }
  JsonStreamedArrays Streamed() {
    return {{"sections", "styles", "pages"},
            [this](const std::string& key, std::size_t index, json& element) {
              if (key == "sections")
                sections.Add(index, element, ReadSection);
              else if (key == "styles")
                AddStyle(index, element);
              else {
                pages.Add(index, element, [this](const json& page, std::size_t i) {
                  return ReadPageEntry(page, i, pageStyleNames);
                });
                Told(index);
              }
            }};
  }
  // The pages are most of a file: its progress goes with them, over the count its sections
  // give when they come first, as a saved file has them.
  void Told(std::size_t index) {
    if (!progress) return;
    if (index == 0 && !progress->HasSteps()) {
      int64 total = 0;
      for (const SectionModel& s : sections.items) total += std::max(0, s.pages);
      progress->Steps(total);
    }
    progress->Step(static_cast<int64>(index) + 1);
  }
};

std::unique_ptr<DocumentModel> Build(Model& model, const json& top, Lists& lists,
                                     const std::string& path) {
  CheckFormat(top);
  std::string name = Stem(path);
  if (auto it = top.find("name"); it != top.end()) name = String(*it, TopKey("\"name\""));
  std::vector<SectionModel> sections = ReadSections(top, lists.sections);

  std::string error;
  auto doc = model.MakeDocument(name, sections, error);
  if (!doc) Fail(error);
  WorkspaceModel& ws = doc->Workspace();
  WorkspaceState state = ws.State();
  ReadStyles(top, lists.styles, lists.styleFault, ws, state);
  StyleNames byName(state);
  ReadDefaultStyle(top, byName, state);
  ReadPages(top, lists.pages, lists.pageStyleNames, byName, static_cast<size_t>(doc->PageCount()),
            state);
  lists = Lists();
  ws.Restore(std::move(state));
  return doc;
}

}  // namespace

std::unique_ptr<DocumentModel> ReadDocumentFile(Model& model, const std::string& path,
                                                ErrorCode& code, std::string& message) {
  code = kSuccess;
  auto refuse = [&](ErrorCode c, const char* key,
                    const std::string& why = {}) -> std::unique_ptr<DocumentModel> {
    code = c;
    message = FileText(key, {path, why});
    return nullptr;
  };
  if (path.empty()) return refuse(kFileNotFoundError, "kFileNoSuchFile");
  // Without blocking: a pipe nobody writes to must be refused, not waited for.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return refuse(kFileNotFoundError, "kFileNoSuchFile");
    return refuse(kFileReadError, "kFileCannotRead", SystemReason(errno));
  }
  std::string text;
  const char* notAFile = nullptr;
  bool tooLarge = false;
  int readError = 0;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    readError = errno;
  } else if (S_ISDIR(info.st_mode)) {
    notAFile = "kFileIsFolder";
  } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    notAFile = "kFileIsDevice";
  } else if (S_ISFIFO(info.st_mode)) {
    notAFile = "kFileIsPipe";
  } else if (!S_ISREG(info.st_mode)) {
    notAFile = "kFileNotRegular";
  } else if (info.st_size > kMaxDocumentFileBytes) {
    tooLarge = true;
  } else {
    // A file that grows while it is read still stops at the limit.
    try {
      text.resize(static_cast<size_t>(info.st_size));
      size_t done = 0;
      while (true) {
        if (done == text.size()) {
          if (text.size() > static_cast<size_t>(kMaxDocumentFileBytes)) break;
          text.resize(text.size() + 4096);
        }
        ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          readError = errno;
          break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
      }
      text.resize(done);
      tooLarge = done > static_cast<size_t>(kMaxDocumentFileBytes);
    } catch (const std::bad_alloc&) {
      close(fd);
      return refuse(kOutOfMemoryError, "kFileOutOfMemory");
    }
  }
  close(fd);
  if (notAFile) return refuse(kFileReadError, notAFile);
  if (readError != 0) return refuse(kFileReadError, "kFileCannotRead", SystemReason(readError));
  if (tooLarge)
    return refuse(kFileFormatError, "kFileTooLarge", std::to_string(kMaxDocumentFileBytes >> 20));
  try {
    WorkProgress progress("open", KsFile(path).GetFileName());
    Lists lists;
    lists.progress = &progress;
    ParsedJson parsed = ParseJsonText(text, {kJsonDepthLimit, true}, lists.Streamed());
    // What the parse gave is all that is needed of the text from here.
    const bool parsedWell = static_cast<bool>(parsed);
    if (parsedWell) std::string().swap(text);
    if (!parsed) {
      const JsonTextFault& fault = parsed.Fault();
      Fail(FileText("kDocSyntax",
                    {fault.reason, std::to_string(fault.line), std::to_string(fault.column)}));
    }
    auto doc = Build(model, parsed.Value(), lists, path);
    // As it was before reading: a change while it was read counts as one made since.
    if (doc) doc->SetStamp(StampFrom(info));
    return doc;
  } catch (const Bad& bad) {
    code = bad.code;
    message = path + ": " + bad.what;
  } catch (const json::exception& e) {
    code = kFileFormatError;
    message = path + ": " + e.what();
  } catch (const std::bad_alloc&) {
    code = kOutOfMemoryError;
    message = FileText("kFileOutOfMemory", {path});
  }
  return nullptr;
}

ErrorCode DocumentFileUtilsImpl::OpenDocument(UIDRef& document, const KsFile& file, int32 openFlags,
                                              bool16 reportErrors, int32 lockMode, bool16 asCopy,
                                              bool16 makeFront) {
  Model* model = Model::Current();
  ErrorCode code = kSuccess;
  std::string path = file.GetPath().empty() ? std::string() : Canonical(file.GetPath());
  bool copy = asCopy || Extension(path) == kTemplateExtension;
  DocumentModel* open = copy || !model ? nullptr : model->FindDocumentByFile(path);
  if (!model) {
    code = kFailure;
  } else if (open) {
    // Opening an open document brings it to the front where asked.
    if (makeFront) model->SetFront(open);
  } else {
    std::string message;
    auto doc = ReadDocumentFile(*model, file.GetPath(), code, message);
    if (doc) {
      if (!copy) doc->SetFile(KsFile(path));
      open = doc.get();
      model->AddDocument(std::move(doc), makeFront != 0);
    } else {
      model->lastFileError = message;
      if (reportErrors) {
        QdString text(message);
        text.SetTranslatable(kFalse);
        CAlert::ErrorAlert(text);
      }
    }
  }
  document = open ? UIDRef(&open->GetDB(), open->GetBoss()->GetUID()) : UIDRef::gNull;
  if (model)
    model->GetHost().GetJournal().Record("IDocumentFileUtils::OpenDocument",
                                         {{"path", file.GetPath()},
                                          {"openFlags", openFlags},
                                          {"reportErrors", reportErrors},
                                          {"lockMode", lockMode},
                                          {"asCopy", asCopy},
                                          {"makeFront", makeFront},
                                          {"result", code}});
  return code;
}

ErrorCode DocumentFileUtilsImpl::CloseDocument(const UIDRef& document, int32 closeMode) {
  Model* model = Model::Current();
  DocumentModel* doc = model ? model->FindDocumentByDB(document.GetDataBase()) : nullptr;
  ErrorCode code = doc ? kSuccess : kInvalidParameterError;
  std::string name = doc ? doc->Name() : std::string();
  if (doc) model->CloseDocument(doc);
  if (model)
    model->GetHost().GetJournal().Record(
        "IDocumentFileUtils::CloseDocument",
        {{"document", name}, {"closeMode", closeMode}, {"result", code}});
  return code;
}

}  // namespace kestrum::host
