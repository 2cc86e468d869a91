#include "shell/StatePrinter.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "model/ModelApi.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::shell {

std::string Show(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

using nlohmann::json;
namespace model = host::model;

namespace {

json SettingsState(const host::StyleSettings& s) {
  json settings = json::object();
  host::ForEachSetting(s, [&](const host::StyleSettingField& field, const auto& value) {
    settings[field.stateKey] = value;
  });
  return settings;
}

json NameList(const std::vector<std::string>& names) {
  json list = json::array();
  for (const std::string& name : names) list.push_back(name);
  return list;
}

const char* TriState(int32 state) { return state == 2 ? "on" : state == 1 ? "mixed" : "off"; }

}  // namespace

json DocumentsState(const Shell& shell) {
  Host& host = shell.GetHost();
  IDocument* front = model::FrontDocument(host);
  json documents = json::array();
  for (IDocument* document : model::Documents(host)) {
    json pages = json::array();
    std::map<UID, std::string> labels;
    for (const host::PageInfo& page : model::Pages(host, document)) {
      labels[page.uid] = page.label;
      pages.push_back(
          {{"label", page.label}, {"style", page.style ? json(*page.style) : json(nullptr)}});
    }
    json selected = json::array();
    UIDList selection = model::SelectedPages(host, document);
    for (UID uid : selection.UIDs())
      if (auto it = labels.find(uid); it != labels.end()) selected.push_back(it->second);
    std::string path = document->GetFile().GetPath();
    documents.push_back({{"name", document->GetName().GetUTF8String()},
                         {"path", path.empty() ? json(nullptr) : json(path)},
                         {"front", document == front},
                         {"modified", document->IsModified() != 0},
                         {"pages", pages},
                         {"selected_pages", selected}});
  }
  return documents;
}

json StylesState(const Shell& shell) {
  Host& host = shell.GetHost();
  IDocument* front = model::FrontDocument(host);
  json items = json::array();
  for (const host::StyleInfo& style : model::Styles(host, front)) {
    items.push_back({{"name", style.name},
                     {"display", style.display},
                     {"fixed", style.fixed},
                     {"default", style.isDefault},
                     {"can_edit", style.canEdit},
                     {"can_delete", style.canDelete},
                     {"name_locked", style.nameLocked},
                     {"used", style.used},
                     {"settings", SettingsState(style.settings)}});
  }
  return {{"owner", front ? "document" : "application"}, {"items", items}};
}

json FieldValue(const host::FieldInfo& field) {
  const std::string& kind = field.kind;
  if (kind == "text" || kind == "real" || kind == "pagerange" || kind == "static")
    return field.text;
  if (kind == "checkbox" || kind == "radio") return TriState(field.state);
  if (kind == "dropdown") {
    if (field.selectedIndex < 0 || field.selectedIndex >= static_cast<int32>(field.items.size()))
      return nullptr;
    return field.items[static_cast<size_t>(field.selectedIndex)];
  }
  return nullptr;
}

json DialogState(const Shell& shell) {
  auto dialog = shell.UI().Dialog();
  if (!dialog) return nullptr;
  json fields = json::object();
  json disabled = json::array();
  std::map<std::string, std::string> groups;
  for (const host::FieldInfo& field : shell.UI().DialogFields()) {
    const std::string& word = field.name;
    if (!field.enabled) disabled.push_back(word);
    json value = FieldValue(field);
    if (!value.is_null()) fields[word] = value;
    // A group of radio buttons named GROUP-CHOICE reads as GROUP: the chosen one.
    size_t dash = word.find('-');
    if (field.kind == "radio" && field.state == 2 && dash != std::string::npos && dash > 0)
      groups[word.substr(0, dash)] = word.substr(dash + 1);
  }
  for (const auto& [group, choice] : groups) fields[group] = choice;
  return {{"title", dialog->title},
          {"name", dialog->name},
          {"resource", dialog->view},
          {"fields", fields},
          {"disabled", disabled}};
}

// Every panel of every plug-in, in the order the plug-ins were loaded.
json PanelsState(const Shell& shell) {
  json panels = json::array();
  for (const host::PanelInfo& info : shell.UI().Panels())
    panels.push_back({{"title", info.title}, {"visible", info.shown}});
  return panels;
}

json BuildState(const Shell& shell) {
  Host& host = shell.GetHost();
  IDocument* front = model::FrontDocument(host);
  json alerts = json::array();
  for (const host::AlertRecord& alert : host.Answers().alerts)
    alerts.push_back({{"kind", alert.kind}, {"text", alert.text}});
  return {{"documents", DocumentsState(shell)},
          {"styles", StylesState(shell)},
          {"panel", shell.PanelState()},
          {"panels", PanelsState(shell)},
          {"dialog", DialogState(shell)},
          {"undo", NameList(model::UndoNames(host, front))},
          {"redo", NameList(model::RedoNames(host, front))},
          {"alerts", alerts},
          {"error", host.GlobalError()}};
}

void PrintPanel(const Shell& shell) {
  std::ostream& out = shell.Out();
  json panel = shell.PanelState();
  std::string title = panel.value("title", std::string("Panel"));
  out << shell.Paint(title, "1") << "  (" << panel["size"][0].get<double>() << " x "
      << panel["size"][1].get<double>() << ", "
      << (panel["small_rows"].get<bool>() ? "small" : "normal") << " rows"
      << (panel["visible"].get<bool>() ? "" : ", hidden") << ")\n";
  const json& rows = panel["rows"];
  const json& selected = panel["selected"];
  for (size_t i = 0; i < rows.size(); ++i) {
    bool on = std::find(selected.begin(), selected.end(), json(i)) != selected.end();
    std::string line = "#" + std::to_string(i) + "  " + rows[i].get<std::string>();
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
    if (!field.visible) continue;
    json value = FieldValue(field);
    if (value.is_null() && field.kind != "button" && field.kind != "dropdown") continue;
    out << "  " << field.name << " (" << field.kind << ")";
    if (field.kind == "button") {
      out << " " << field.label;
    } else if (value.is_string()) {
      out << ": " << value.get<std::string>();
    }
    if (field.kind == "dropdown" && !field.items.empty()) {
      out << "  [";
      for (size_t i = 0; i < field.items.size(); ++i) out << (i ? " | " : "") << field.items[i];
      out << "]";
    }
    if (!field.enabled) out << shell.Paint("  disabled", "2");
    out << "\n";
  }
}

}  // namespace kestrum::shell
