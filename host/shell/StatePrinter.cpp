/*
 * Turns the host's live state into JSON, as one value, as the part a JSON pointer names or as text
 * written straight to a stream, and prints the panel and the dialog for a person. The table in
 * Members ties each top-level key to the function that makes it, and BuildState, StateAt and
 * WriteState all go through it. WriteState lays out styles, panel rows, documents and pages by
 * hand so that they need not stand in memory together; its text must stay the same as a dump of
 * BuildState. That works because json objects and std::map both sort their keys. No state is kept
 * between calls: each one reads the host again.
 */
#include "shell/StatePrinter.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "core/JsonText.h"
#include "model/ModelApi.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::shell {

std::string Show(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

using nlohmann::json;
namespace model = host::model;

namespace {

// Walks the settings table, so a setting added there appears here by itself. The lambda takes the
// value as auto so that each setting keeps its own JSON type.
json SettingsState(const host::StyleSettings& s) {
  json settings = json::object();
  host::ForEachSetting(s, [&](const host::StyleSettingField& field, const auto& value) {
    settings[field.stateKey] = value;
  });
  return settings;
}

json NameList(const std::vector<std::string>& names) {
  // Starting from json::array() makes an empty list read as [] and not as null.
  json list = json::array();
  for (const std::string& name : names) list.push_back(name);
  return list;
}

// Any state other than 1 and 2, negative ones included, reads as "off".
const char* TriState(int32 state) { return state == 2 ? "on" : state == 1 ? "mixed" : "off"; }

// Declared ahead because Members refers to it before its definition further down.
json PanelsState(const Shell& shell);

std::string Shown(const std::string& name) { return host::Excerpt(name, kShownNameBytes); }

json PageState(Host& host, IDocument* document, int32 index) {
  host::PageInfo page = model::PageAt(host, document, index);
  // A page without a style gives null, which stays distinct from a style whose name is empty. Both
  // branches are wrapped in json because the conditional needs one type.
  return {{"label", Shown(page.label)},
          {"style", page.style ? json(Shown(*page.style)) : json(nullptr)}};
}

json SelectedPagesState(Host& host, IDocument* document) {
  json selected = json::array();
  UIDList selection = model::SelectedPages(host, document);
  // Labels come in the order of the selection, which need not be page order. A UID with a negative
  // page index is left out, so the list can be shorter than the selection.
  for (UID uid : selection.UIDs())
    if (int32 at = model::PageIndex(host, document, uid); at >= 0)
      selected.push_back(Shown(model::PageAt(host, document, at).label));
  return selected;
}

// A document's state; its pages only when asked for, as they may be many.
json DocumentState(Host& host, IDocument* document, bool withPages) {
  std::string path = document->GetFile().GetPath();
  // Without withPages the key stays and holds []. WriteState relies on this: it meets "pages" in
  // its loop and writes the real pages there.
  json pages = json::array();
  if (withPages)
    for (int32 i = 0, count = model::PageCount(host, document); i < count; ++i)
      pages.push_back(PageState(host, document, i));
  return {{"name", document->GetName().GetUTF8String()},
          {"path", path.empty() ? json(nullptr) : json(path)},
          {"front", document == model::FrontDocument(host)},
          {"modified", document->IsModified() != 0},
          {"pages", std::move(pages)},
          {"selected_pages", SelectedPagesState(host, document)}};
}

// StylesState, StateAt and WriteState all build a style here, so its shape is the same by each
// way.
json StyleState(const host::StyleInfo& style) {
  return {{"name", Shown(style.name)},
          {"display", Shown(style.display)},
          {"fixed", style.fixed},
          {"default", style.isDefault},
          {"can_edit", style.canEdit},
          {"can_delete", style.canDelete},
          {"name_locked", style.nameLocked},
          {"used", style.used},
          {"settings", SettingsState(style.settings)}};
}

json AlertsState(const Shell& shell) {
  json alerts = json::array();
  for (const host::AlertRecord& alert : shell.GetHost().Answers().alerts)
    alerts.push_back({{"kind", alert.kind}, {"text", alert.text}});
  return alerts;
}

// The state's members but the documents, each made only when shown or pointed into.
using Member = std::function<json(const Shell&)>;
// Built once, on the first call; the entries capture nothing, so they serve any shell. The sorted
// order of the map is also the order in which WriteState writes the keys.
const std::map<std::string, Member>& Members() {
  static const std::map<std::string, Member> members = {
      {"alerts", AlertsState},
      {"dialog", DialogState},
      {"documents", DocumentsState},
      {"error", [](const Shell& shell) -> json { return shell.GetHost().GlobalError(); }},
      {"panel", [](const Shell& shell) { return shell.PanelState(); }},
      {"panels", PanelsState},
      {"redo",
       [](const Shell& shell) {
         return NameList(model::RedoNames(shell.GetHost(), model::FrontDocument(shell.GetHost())));
       }},
      {"styles", StylesState},
      {"undo", [](const Shell& shell) {
         return NameList(model::UndoNames(shell.GetHost(), model::FrontDocument(shell.GetHost())));
       }}};
  return members;
}

// A pointer's token as an index of an array of size items; nullopt when it names none.
std::optional<size_t> IndexToken(const std::string& token, size_t size) {
  // At most ten digits keep stoull from overflowing. A leading zero is refused, as JSON pointers
  // demand: "0" and "12" pass, while "", "-", "+1" and "01" name nothing.
  if (token.empty() || token.size() > 10 || token.find_first_not_of("0123456789") != token.npos ||
      (token.size() > 1 && token[0] == '0'))
    return std::nullopt;
  size_t index = std::stoull(token);
  return index < size ? std::optional<size_t>(index) : std::nullopt;
}

// Puts back the escapes that json_pointer takes off its tokens: a/b~c becomes a~1b~0c. Each
// character is looked at once, so the ~ of a new escape is not escaped again.
std::string Escaped(const std::string& token) {
  std::string out;
  for (char c : token) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return out;
}

// Writes a value at the indentation of its place, as dump would inside the whole.
void Write(std::ostream& out, const json& value, int level) {
  // The caller has already written what stands before the value on its first line; only the later
  // lines are padded. Line breaks inside strings are escaped by dump, so each one found here is
  // layout. At level 2 an object {"a": 1} gives "{", then "a" after 4 + 2 spaces, then "}" after
  // 4.
  std::string text = Show(value, 2);
  std::string pad(static_cast<size_t>(level) * 2, ' ');
  size_t from = 0;
  for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    out.write(text.data() + from, static_cast<std::streamsize>(nl + 1 - from)) << pad;
  out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

// An array written element by element: only one stands in memory at a time.
void WriteArray(std::ostream& out, size_t count, int level,
                const std::function<void(size_t, int)>& element) {
  // An indented dump also writes an empty array as [] on one line.
  if (count == 0) {
    out << "[]";
    return;
  }
  std::string pad(static_cast<size_t>(level + 1) * 2, ' ');
  out << "[\n";
  for (size_t i = 0; i < count; ++i) {
    out << pad;
    // The callback writes the bare value, without padding before it or a comma after it. With
    // level 1 the elements stand at 4 spaces and the closing bracket at 2.
    element(i, level + 1);
    out << (i + 1 < count ? ",\n" : "\n");
  }
  out << std::string(static_cast<size_t>(level) * 2, ' ') << "]";
}

// The panel's state with its rows written one at a time: a table of 250,000 styles shows as
// many, and neither a list of them nor their JSON is made whole.
void WritePanel(const Shell& shell, std::ostream& out) {
  // Everything but the rows, which come back empty and are read from the list below.
  const json shown = shell.PanelState(false);
  const WidgetID list = shell.ListWidget();
  const std::optional<host::ListInfo> info =
      list == kInvalidWidgetID ? std::nullopt : shell.UI().List(list);
  out << "{\n";
  bool first = true;
  for (const auto& [name, value] : shown.items()) {
    out << (first ? "" : ",\n") << "    " << json(name).dump() << ": ";
    first = false;
    // Without a list, "rows" falls to the last branch and shows the empty value from PanelState.
    if (name == "rows" && info)
      WriteArray(out, static_cast<size_t>(info->rows), 2, [&](size_t i, int at) {
        // A row that cannot be had becomes "", so the positions in the array still match the row
        // numbers of the list.
        std::optional<host::ListRow> row = shell.UI().Row(list, static_cast<int32>(i));
        Write(out, row ? json(std::move(row->text)) : json(""), at);
      });
    else
      Write(out, value, 2);
  }
  out << "\n  }";
}

}  // namespace

// A document's place here is its index in a pointer such as /documents/0, since StateAt counts in
// the same model::Documents list.
json DocumentsState(const Shell& shell) {
  Host& host = shell.GetHost();
  json documents = json::array();
  for (IDocument* document : model::Documents(host))
    documents.push_back(DocumentState(host, document, true));
  return documents;
}

json StylesState(const Shell& shell) {
  Host& host = shell.GetHost();
  // Null when no document is open in front; the styles are then asked for with a null document and
  // "owner" reads "application".
  IDocument* front = model::FrontDocument(host);
  json items = json::array();
  for (const host::StyleInfo& style : model::Styles(host, front))
    items.push_back(StyleState(style));
  return {{"owner", front ? "document" : "application"}, {"items", items}};
}

// Tokens that name a costly part are resolved by hand, and the rest is looked up in the JSON made
// for it. For /documents/1/pages/4/label only page 4 of document 1 is built, used becomes 4, and
// "/label" is then looked up in that page.
std::optional<json> StateAt(const Shell& shell, const std::string& pointer) {
  json::json_pointer whole(pointer);  // throws for text that is no pointer
  std::vector<std::string> tokens;
  // The pointer can only be taken apart from its end, so the tokens come last first and are
  // reversed below.
  for (json::json_pointer p = whole; !p.empty(); p = p.parent_pointer()) tokens.push_back(p.back());
  std::reverse(tokens.begin(), tokens.end());
  if (tokens.empty()) return BuildState(shell);
  Host& host = shell.GetHost();
  json part;
  // How many leading tokens part already stands for; 1 fits the plain member lookup.
  size_t used = 1;
  if (tokens[0] == "documents" && tokens.size() > 1) {
    std::vector<IDocument*> documents = model::Documents(host);
    auto at = IndexToken(tokens[1], documents.size());
    if (!at) return std::nullopt;
    IDocument* document = documents[*at];
    used = 2;
    if (tokens.size() > 3 && tokens[2] == "pages") {
      auto page = IndexToken(tokens[3], static_cast<size_t>(model::PageCount(host, document)));
      if (!page) return std::nullopt;
      part = PageState(host, document, static_cast<int32>(*page));
      used = 4;
    } else {
      // The pages are made only for the whole document or for /documents/N/pages; a pointer such
      // as /documents/0/name skips that cost and leaves them empty.
      part = DocumentState(host, document, tokens.size() == 2 || tokens[2] == "pages");
    }
  } else if (tokens[0] == "styles" && tokens.size() > 2 && tokens[1] == "items") {
    // The one style pointed at, not every style of the table.
    auto at = IndexToken(tokens[2], SIZE_MAX);
    // With SIZE_MAX as the size only the form of the token is tested, as the number of styles is
    // not known before the walk. An index past the end shows as found still being false.
    if (!at) return std::nullopt;
    size_t index = 0;
    bool found = false;
    model::ForEachStyle(host, model::FrontDocument(host), [&](const host::StyleInfo& style) {
      // The callback cannot stop the walk, so index rises on each call and the styles after the
      // match are passed over.
      if (index++ != *at) return;
      part = StyleState(style);
      found = true;
    });
    if (!found) return std::nullopt;
    used = 3;
  } else {
    auto member = Members().find(tokens[0]);
    if (member == Members().end()) return std::nullopt;
    part = member->second(shell);
  }
  std::string rest;
  // With all tokens used, rest stays empty and points at part itself.
  for (size_t i = used; i < tokens.size(); ++i) rest += "/" + Escaped(tokens[i]);
  json::json_pointer inside(rest);
  // Asked first because at() throws for a place that does not exist.
  if (!part.contains(inside)) return std::nullopt;
  return std::move(part.at(inside));
}

void WriteState(const Shell& shell, std::ostream& out) {
  Host& host = shell.GetHost();
  out << "{\n";
  bool first = true;
  for (const auto& [key, member] : Members()) {
    out << (first ? "" : ",\n") << "  " << json(key).dump() << ": ";
    first = false;
    if (key == "styles") {
      // Their items one by one, in the order of the keys that StylesState gives.
      IDocument* front = model::FrontDocument(host);
      out << "{\n    \"items\": ";
      bool none = true;
      model::ForEachStyle(host, front, [&](const host::StyleInfo& style) {
        // The number of styles is unknown until the walk ends, so the first style opens the
        // bracket; if none came, none is still true and [] is written instead.
        out << (none ? "[\n      " : ",\n      ");
        none = false;
        Write(out, StyleState(style), 3);
      });
      // "owner" follows "items" because the keys must come out sorted.
      out << (none ? "[]" : "\n    ]")
          << ",\n    \"owner\": " << json(front ? "document" : "application").dump() << "\n  }";
      continue;
    }
    if (key == "panel") {
      WritePanel(shell, out);
      continue;
    }
    if (key != "documents") {
      Write(out, member(shell), 1);
      continue;
    }
    std::vector<IDocument*> documents = model::Documents(host);
    WriteArray(out, documents.size(), 1, [&](size_t d, int level) {
      IDocument* document = documents[d];
      // Made without pages, so that a long document costs one page at a time below.
      json shown = DocumentState(host, document, false);
      // WriteArray passes level 2 here: the keys stand at 6 spaces, the closing brace at 4 and the
      // pages at 8.
      std::string pad(static_cast<size_t>(level + 1) * 2, ' ');
      out << "{\n";
      bool firstKey = true;
      for (auto& [name, value] : shown.items()) {
        out << (firstKey ? "" : ",\n") << pad << json(name).dump() << ": ";
        firstKey = false;
        if (name == "pages")
          WriteArray(out, static_cast<size_t>(model::PageCount(host, document)), level + 1,
                     [&](size_t i, int at) {
                       Write(out, PageState(host, document, static_cast<int32>(i)), at);
                     });
        else
          Write(out, value, level + 1);
      }
      out << "\n" << std::string(static_cast<size_t>(level) * 2, ' ') << "}";
    });
  }
  // No line break follows the brace, just as dump gives none.
  out << "\n}";
}

json FieldValue(const host::FieldInfo& field) {
  using Kind = host::WidgetKind;
  switch (field.kind) {
    case Kind::kText:
    case Kind::kReal:
    case Kind::kPageRange:
    case Kind::kStatic:
      return field.text;
    case Kind::kCheckBox:
    case Kind::kRadio:
      return TriState(field.state);
    case Kind::kDropDown:
      // Null here means that nothing is chosen. PrintDialog tells this from a widget without a
      // value by the field's kind.
      if (field.selectedIndex < 0 || field.selectedIndex >= static_cast<int32>(field.items.size()))
        return nullptr;
      return field.items[static_cast<size_t>(field.selectedIndex)];
    default:
      return nullptr;
  }
}

json DialogState(const Shell& shell) {
  auto dialog = shell.UI().Dialog();
  if (!dialog) return nullptr;
  json fields = json::object();
  json disabled = json::array();
  std::map<std::string, std::string> groups;
  for (const host::FieldInfo& field : shell.UI().DialogFields()) {
    const std::string& word = field.name;
    // A disabled field is listed here and still keeps its value in "fields"; a button has no value
    // but can be listed too.
    if (!field.enabled) disabled.push_back(word);
    json value = FieldValue(field);
    if (!value.is_null()) fields[word] = value;
    // A group of radio buttons named GROUP-CHOICE reads as GROUP: the chosen one.
    if (!field.group.empty() && field.state == 2) groups[field.group] = field.choice;
  }
  // Added after the loop, so a group's choice wins over a field of the same name. The radio
  // buttons also keep their own on or off entries, and a group with nothing chosen gets no key.
  for (const auto& [group, choice] : groups) fields[group] = choice;
  return {{"title", dialog->title},
          {"name", dialog->name},
          {"resource", dialog->view},
          {"fields", fields},
          {"disabled", disabled}};
}

namespace {
// Every panel of every plug-in, in the order the plug-ins were loaded.
json PanelsState(const Shell& shell) {
  json panels = json::array();
  for (const host::PanelInfo& info : shell.UI().Panels())
    panels.push_back({{"title", info.title}, {"visible", info.shown}});
  return panels;
}
}  // namespace

json BuildState(const Shell& shell) {
  json state = json::object();
  for (const auto& [key, member] : Members()) state[key] = member(shell);
  return state;
}

void PrintPanel(const Shell& shell) {
  std::ostream& out = shell.Out();
  // Only the title has a fallback; size, small_rows and visible must be present with their types,
  // as get throws on null.
  json panel = shell.PanelState();
  std::string title = panel.value("title", std::string("Panel"));
  out << shell.Paint(title, "1") << "  (" << panel["size"][0].get<double>() << " x "
      << panel["size"][1].get<double>() << ", "
      << (panel["small_rows"].get<bool>() ? "small" : "normal") << " rows"
      << (panel["visible"].get<bool>() ? "" : ", hidden") << ")\n";
  const json& rows = panel["rows"];
  const json& selected = panel["selected"];
  for (size_t i = 0; i < rows.size(); ++i) {
    // "selected" holds row numbers, and json compares numbers by value, whether they are stored
    // signed or unsigned.
    bool on = std::find(selected.begin(), selected.end(), json(i)) != selected.end();
    std::string line = "#" + std::to_string(i) + "  " + rows[i].get<std::string>();
    // The "> " marks a selected row even where Paint adds no colour.
    out << (on ? "> " : "  ") << (on ? shell.Paint(line, "7") : line) << "\n";
  }
  if (rows.empty()) out << "  (no rows)\n";
  // The buttons as their resources label them.
  out << " ";
  for (const host::FieldInfo& info : shell.PanelButtons()) {
    std::string label = info.label.empty() ? info.name : info.label;
    out << " [" << (info.enabled ? label : shell.Paint(label + ", disabled", "2")) << "]";
  }
  out << "\n";
}

void PrintDialog(const Shell& shell) {
  std::ostream& out = shell.Out();
  auto dialog = shell.UI().Dialog();
  if (!dialog) {
    out << "no dialog is open\n";
    return;
  }
  out << shell.Paint(dialog->title, "1") << "  (view " << dialog->view << ")\n";
  for (const host::FieldInfo& field : shell.UI().DialogFields()) {
    // Hidden fields are left out here, though DialogState lists them.
    if (!field.visible) continue;
    json value = FieldValue(field);
    // Drops widgets that have nothing to show, but keeps buttons for their label and a drop-down
    // with no choice for its items.
    if (value.is_null() && field.kind != host::WidgetKind::kButton &&
        field.kind != host::WidgetKind::kDropDown)
      continue;
    out << "  " << field.name << " (" << host::KindName(field.kind) << ")";
    if (field.kind == host::WidgetKind::kButton) {
      out << " " << field.label;
    } else if (value.is_string()) {
      out << ": " << value.get<std::string>();
    }
    if (field.kind == host::WidgetKind::kDropDown && !field.items.empty()) {
      out << "  [";
      for (size_t i = 0; i < field.items.size(); ++i) out << (i ? " | " : "") << field.items[i];
      out << "]";
    }
    if (!field.enabled) out << shell.Paint("  disabled", "2");
    out << "\n";
  }
}

}  // namespace kestrum::shell
