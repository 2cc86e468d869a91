#include "shell/CommandTable.h"

#include <kestrum/Alerts.h>
#include <kestrum/SessionData.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

#include "core/JsonText.h"
#include "model/ModelApi.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell {
namespace {

using nlohmann::json;
namespace model = host::model;

const std::string& Arg(const ParsedCommand& c, size_t i) { return c.args[i].text; }

std::optional<int32> ToInt(std::string_view text) {
  int32 value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ToReal(const std::string& text) {
  try {
    size_t used = 0;
    double value = std::stod(text, &used);
    // nan and inf read as numbers, but no size or value is one.
    if (used == text.size() && std::isfinite(value)) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::string Choices(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : "|") + word;
  return text;
}

// A button of the panel by the name its resources give it.
Result FindButton(Shell& shell, const std::string& word, WidgetID& id) {
  std::vector<std::string> names;
  for (const host::FieldInfo& button : shell.PanelButtons()) {
    if (button.name == word) {
      id = button.id;
      return Result::Ok();
    }
    names.push_back(button.name);
  }
  return Result::Refused("no button " + word + " (" + Choices(names) + ")");
}

std::string DocumentName(IDocument* document) { return document->GetName().GetUTF8String(); }

// ---- Documents ----------------------------------------------------------------------------------

Result New(Shell& shell, const ParsedCommand& c) {
  std::vector<host::SectionSpec> sections;
  if (c.args.empty()) sections.push_back({"", 1, 1});
  for (const Word& word : c.args) {
    // A page count, or a section PREFIX:PAGES[:START].
    host::SectionSpec section;
    std::string_view text = word.text;
    size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      section.prefix = std::string(text.substr(0, colon));
      text = text.substr(colon + 1);
      size_t second = text.find(':');
      if (second != std::string_view::npos) {
        auto start = ToInt(text.substr(second + 1));
        if (!start || *start < 1) return Result::Refused("not a first page number: " + word.text);
        section.start = *start;
        text = text.substr(0, second);
      }
    }
    auto pages = ToInt(text);
    if (!pages || *pages < 1 || *pages > 9999)
      return Result::Refused("not a page count (1 to 9999): " + word.text);
    section.pages = *pages;
    sections.push_back(section);
  }
  std::string error;
  std::string name = shell.NextUntitledName();
  IDocument* document = model::CreateDocument(shell.GetHost(), name, sections, true, &error);
  if (!document) return Result::Refused(error.empty() ? "the document could not be made" : error);
  int32 total = 0;
  for (const auto& s : sections) total += s.pages;
  shell.Out() << "new document " << name << " (" << total << (total == 1 ? " page" : " pages")
              << ")\n";
  return Result::Ok();
}

Result Open(Shell& shell, const ParsedCommand& c) {
  ErrorCode code = kSuccess;
  IDocument* document = model::OpenDocumentFile(shell.GetHost(), Arg(c, 0), true, &code);
  if (!document) return Result::Refused(model::LastFileError(shell.GetHost()));
  shell.Out() << "opened " << DocumentName(document) << "\n";
  return Result::Ok();
}

Result Save(Shell& shell, const ParsedCommand& c) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  std::string path = c.args.empty() ? "" : Arg(c, 0);
  if (!c.args.empty() && path.empty())
    return Result::Refused(
        "save needs a file name: \"\" is empty (save alone saves to its own file)");
  if (path.empty() && document->GetFile().IsEmpty())
    return Result::Refused(DocumentName(document) + " has no file yet: save PATH");
  Host& host = shell.GetHost();
  bool replace = false;
  if (model::FileChangedOnDisk(host, document, path)) {
    QdString question(document->GetFile().GetPath() +
                      " was changed by another program since it was opened or last saved. "
                      "Replace it with " +
                      DocumentName(document) + "?");
    question.SetTranslatable(kFalse);
    QdString yes("Replace"), no("Cancel");
    yes.SetTranslatable(kFalse);
    no.SetTranslatable(kFalse);
    if (CAlert::ModalAlert(question, yes, no, QdString(), 2, 2) != 1)
      return Result::Refused("not saved: " + document->GetFile().GetPath() +
                             " was changed by another program; save PATH keeps both");
    replace = true;
  }
  if (model::SaveDocument(host, document, path, replace) != kSuccess)
    return Result::Refused(model::LastFileError(host));
  shell.Out() << "saved " << DocumentName(document) << " to " << document->GetFile().GetPath()
              << "\n";
  return Result::Ok();
}

Result Close(Shell& shell, const ParsedCommand&) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  std::string name = DocumentName(document);
  if (model::CloseDocument(shell.GetHost(), document) != kSuccess)
    return Result::Refused(name + " could not be closed");
  shell.Out() << "closed " << name << "\n";
  return Result::Ok();
}

Result Front(Shell& shell, const ParsedCommand& c) {
  std::vector<IDocument*> documents = model::Documents(shell.GetHost());
  IDocument* found = nullptr;
  const Word& which = c.args[0];
  auto index = which.quoted ? std::nullopt : ToInt(which.text);
  if (index) {
    if (*index < 0 || *index >= static_cast<int32>(documents.size()))
      return Result::Refused("no document #" + which.text + ": " +
                             std::to_string(documents.size()) + " open");
    found = documents[static_cast<size_t>(*index)];
  }
  for (IDocument* document : documents)
    if (!found &&
        (DocumentName(document) == which.text || document->GetFile().GetFileName() == which.text))
      found = document;
  if (!found) return Result::Refused("no open document is named " + which.text);
  model::MakeFront(shell.GetHost(), found);
  shell.Out() << "front: " << DocumentName(found) << "\n";
  return Result::Ok();
}

Result Pages(Shell& shell, const ParsedCommand&) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  UIDList selected = model::SelectedPages(shell.GetHost(), document);
  for (const host::PageInfo& page : model::Pages(shell.GetHost(), document)) {
    bool on = selected.Location(page.uid) >= 0;
    shell.Out() << (on ? "* " : "  ") << page.label << "\t"
                << (page.style ? *page.style : std::string("(none)")) << "\n";
  }
  return Result::Ok();
}

Result SelectPages(Shell& shell, const ParsedCommand& c) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  if (!c.args[0].quoted && Arg(c, 0) == "none") {
    model::SelectPages(shell.GetHost(), document, UIDList(document->GetDocDataBase()));
    return Result::Ok();
  }
  std::string error;
  if (!model::SelectPageRange(shell.GetHost(), document, Arg(c, 0), error))
    return Result::Refused(error.empty() ? "not a page range: " + Arg(c, 0) : error);
  return Result::Ok();
}

// ---- Panel --------------------------------------------------------------------------------------

Result Panel(Shell& shell, const ParsedCommand& c) {
  if (!c.args.empty())
    if (Result r = shell.DrivePanel(Arg(c, 0)); !r) return r;
  if (Result r = shell.NeedPanel(false); !r) return r;
  PrintPanel(shell);
  return Result::Ok();
}

Result ShowPanel(Shell& shell, const ParsedCommand&) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  return shell.UI().ShowPanel(shell.PanelWidget());
}

Result HidePanel(Shell& shell, const ParsedCommand&) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  return shell.UI().HidePanel(shell.PanelWidget());
}

host::ModifierKeys Keys(const ParsedCommand& c) {
  return {c.keys.alt, c.keys.command, c.keys.shift};
}

Result Click(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  int32 row = -1;
  if (Result r = shell.ResolveRow(c.args[0], row); !r) return r;
  return shell.UI().ClickRow(shell.ListWidget(), row, Keys(c));
}

Result DoubleClick(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  WidgetID list = shell.ListWidget();
  if (!c.args[0].quoted && Arg(c, 0) == "below") {
    // The empty part of the list under its last row.
    int32 rows = static_cast<int32>(shell.UI().ListRows(list).size());
    auto panel = shell.UI().Panel(shell.PanelWidget());
    QdReal height = panel && panel->smallRows ? IPanelRowMode::kSmallRowHeight
                                              : IPanelRowMode::kNormalRowHeight;
    std::optional<QdPoint> point;
    if (rows > 0) {
      point = shell.UI().RowPoint(list, rows - 1);
      if (point) point->y += height;
    } else {
      point = shell.UI().RowPoint(list, 0);
    }
    if (!point) return Result::Refused("the list has no room below its rows");
    return shell.UI().ClickAt(list, *point, Keys(c), true);
  }
  int32 row = -1;
  if (Result r = shell.ResolveRow(c.args[0], row); !r) return r;
  if (c.args.size() < 2 || Arg(c, 1) == "text")
    return shell.UI().DoubleClickRow(list, row, Keys(c));
  if (Arg(c, 1) != "icon")
    return Result::Refused("aim at the row's icon or text, not " + Arg(c, 1));
  // The middle of the icon, at the row's left end.
  auto frame = shell.UI().RowFrame(list, row);
  if (!frame) return Result::Refused("the list has no row " + std::to_string(row));
  QdPoint icon(frame->left + UISubsystem::kRowIconWidth / 2, (frame->top + frame->bottom) / 2);
  return shell.UI().ClickAt(list, icon, Keys(c), true);
}

Result Button(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  WidgetID id = kInvalidWidgetID;
  if (Result r = FindButton(shell, Arg(c, 0), id); !r) return r;
  return shell.UI().PressButton(id, Keys(c));
}

Result Drag(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  WidgetID id = kInvalidWidgetID;
  if (Result r = FindButton(shell, Arg(c, 0), id); !r) return r;
  host::DragResult drag = shell.UI().DragSelection(shell.ListWidget(), id, Keys(c));
  if (!drag.result) return Result::Refused(drag.result.message);
  shell.Out() << "the " << Arg(c, 0) << " button " << (drag.accepted ? "accepted" : "refused")
              << " the drop\n";
  return Result::Ok();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

Result Menu(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  std::vector<host::MenuItemInfo> items = shell.UI().MenuItems(shell.PanelWidget());
  if (c.args.empty()) {
    if (items.empty()) shell.Out() << "the panel has no menu\n";
    for (const host::MenuItemInfo& item : items) {
      if (item.separator) {
        shell.Out() << "  ----\n";
        continue;
      }
      std::string line = item.text + (item.name.empty() ? "" : "  (" + item.name + ")");
      shell.Out() << (item.checked ? "* " : "  ")
                  << (item.enabled ? line : shell.Paint(line + "  disabled", "2")) << "\n";
    }
    return Result::Ok();
  }
  if (Result r = shell.NeedPanel(); !r) return r;
  // The command's word for the item, or the item's text as the menu shows it.
  // The item's name in the resources, or its text as the menu shows it.
  std::optional<ActionID> action;
  std::vector<std::string> names;
  for (const host::MenuItemInfo& item : items) {
    if (item.separator) continue;
    if (item.name == Arg(c, 0)) action = item.action;
    if (!item.name.empty()) names.push_back(item.name);
  }
  if (!action) {
    for (const host::MenuItemInfo& item : items)
      if (!item.separator && Lower(item.text) == Lower(Arg(c, 0))) action = item.action;
  }
  if (!action) return Result::Refused("no menu item " + Arg(c, 0) + " (" + Choices(names) + ")");
  return shell.UI().RunMenuItem(shell.PanelWidget(), *action, Keys(c));
}

Result SavedRows(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  if (Arg(c, 0) != "small" && Arg(c, 0) != "normal")
    return Result::Refused("saved rows are small or normal, not " + Arg(c, 0));
  return shell.ReadPanelPreferences(Arg(c, 0) == "small");
}

Result Resize(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  auto width = ToReal(Arg(c, 0));
  auto height = ToReal(Arg(c, 1));
  if (!width || !height || *width < 0 || *height < 0)
    return Result::Refused("not a size: " + Arg(c, 0) + " " + Arg(c, 1));
  QdPoint taken;
  Result result = shell.UI().ResizePanel(shell.PanelWidget(), {*width, *height}, &taken);
  if (!result) return Result::Refused(result.message);
  shell.Out() << "panel size " << taken.x << " x " << taken.y << "\n";
  return Result::Ok();
}

// ---- Dialogs ------------------------------------------------------------------------------------

Result NeedDialog(Shell& shell) {
  if (!shell.UI().IsDialogOpen()) return Result::Refused("no dialog is open");
  return Result::Ok();
}

std::string FieldList(Shell& shell) {
  std::string names;
  for (const host::FieldInfo& field : shell.UI().DialogFields()) {
    if (field.kind == "static" || field.kind == "group") continue;
    names += (names.empty() ? "" : ", ") + FieldWord(field);
  }
  return names;
}

// A field as the resources name it.
std::optional<std::string> FieldKey(Shell& shell, const std::string& word) {
  if (shell.UI().FindDialogField(word)) return word;
  return std::nullopt;
}

Result NoField(Shell& shell, const std::string& word) {
  auto dialog = shell.UI().Dialog();
  return Result::Refused("the dialog " + (dialog ? dialog->title : std::string()) +
                         " has no field " + word + " (fields: " + FieldList(shell) + ")");
}

Result Dialog(Shell& shell, const ParsedCommand&) {
  PrintDialog(shell);
  return Result::Ok();
}

Result Set(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  std::string word = Arg(c, 0);
  std::string value = Arg(c, 1);
  // Radio buttons named GROUP-CHOICE are set together: "set GROUP CHOICE".
  if (std::vector<std::string> choices = RadioChoices(shell, word); !choices.empty()) {
    if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
      std::string listed;
      for (size_t i = 0; i < choices.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
      return Result::Refused(word + " is " + listed + ", not " + value);
    }
    word += "-" + value;
    value = "on";
  }
  auto key = FieldKey(shell, word);
  if (!key) return NoField(shell, word);
  if (value == "mixed") {
    // A check box can show a mixed state, which a click never gives it.
    host::Boss* field = shell.UI().FindDialogField(*key);
    auto* tri = field ? field->Get<ITriStateControlData>() : nullptr;
    if (!tri) return Result::Refused(word + " is not a check box");
    tri->SetState(ITriStateControlData::kMixed, kTrue, kTrue);
    return Result::Ok();
  }
  return shell.UI().SetDialogField(*key, value, Keys(c));
}

Result Press(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  auto key = FieldKey(shell, Arg(c, 0));
  if (!key) return NoField(shell, Arg(c, 0));
  return shell.UI().PressDialogButton(*key, Keys(c));
}

Result Ok(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  return shell.UI().PressOK(Keys(c));
}

Result Cancel(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  return shell.UI().PressCancel(Keys(c));
}

// ---- Answers ------------------------------------------------------------------------------------

Result Answer(Shell& shell, const ParsedCommand& c) {
  const std::string& word = Arg(c, 0);
  std::optional<int32> button = word == "yes" || word == "ok"      ? std::optional<int32>(1)
                                : word == "no" || word == "cancel" ? std::optional<int32>(2)
                                                                   : ToInt(word);
  if (!button || *button < 1 || *button > 3)
    return Result::Refused("not an answer: " + word + " (yes, no or a button number 1 to 3)");
  shell.GetHost().Answers().alertButtons.push_back(static_cast<int16>(*button));
  return Result::Ok();
}

Result Choose(Shell& shell, const ParsedCommand& c) {
  auto& choices = shell.GetHost().Answers().fileChoices;
  if (!c.args[0].quoted && Arg(c, 0) == "cancel")
    choices.push_back(std::nullopt);
  else
    choices.push_back(Arg(c, 0));
  return Result::Ok();
}

// ---- Other --------------------------------------------------------------------------------------

Result UndoOrRedo(Shell& shell, bool undo) {
  Host& host = shell.GetHost();
  IDocument* document = shell.Front();
  auto name = undo ? model::UndoName(host, document) : model::RedoName(host, document);
  if (model::IsSequenceOpen(host))
    return Result::Refused(std::string("cannot ") + (undo ? "undo" : "redo") +
                           " while a change is being made");
  if (!name) return Result::Refused(undo ? "nothing to undo" : "nothing to redo");
  ErrorCode code = undo ? model::Undo(host, document) : model::Redo(host, document);
  if (code != kSuccess)
    return Result::Refused(std::string(undo ? "undo" : "redo") + " failed with error " +
                           std::to_string(code));
  shell.Out() << (undo ? "undid " : "redid ") << *name << "\n";
  return Result::Ok();
}

Result Undo(Shell& shell, const ParsedCommand&) { return UndoOrRedo(shell, true); }
Result Redo(Shell& shell, const ParsedCommand&) { return UndoOrRedo(shell, false); }

Result History(Shell& shell, const ParsedCommand&) {
  IDocument* document = shell.Front();
  auto undo = model::UndoName(shell.GetHost(), document);
  auto redo = model::RedoName(shell.GetHost(), document);
  shell.Out() << "undo: " << (undo ? *undo : "(nothing)") << "\n"
              << "redo: " << (redo ? *redo : "(nothing)") << "\n";
  return Result::Ok();
}

Result UndoLimit(Shell& shell, const ParsedCommand& c) {
  Host& host = shell.GetHost();
  if (!c.args.empty()) {
    std::optional<size_t> steps = ParseUndoLimit(Arg(c, 0));
    if (!steps) return Result::Refused(UndoLimitError(Arg(c, 0)));
    model::SetUndoLimit(host, *steps);
  }
  size_t steps = model::UndoLimit(host);
  if (steps == host::kUnlimitedUndo)
    shell.Out() << "undo keeps every step\n";
  else
    shell.Out() << "undo keeps the last " << steps << (steps == 1 ? " step" : " steps")
                << " of each document and of the application\n";
  return Result::Ok();
}

Result Locale(Shell& shell, const ParsedCommand& c) {
  std::vector<std::string> locales = shell.GetHost().Locales();
  if (std::find(locales.begin(), locales.end(), Arg(c, 0)) == locales.end()) {
    std::string known;
    for (const auto& name : locales) known += (known.empty() ? "" : ", ") + name;
    return Result::Refused("no strings for the locale " + Arg(c, 0) + " (known: " + known + ")");
  }
  shell.GetHost().SetLocale(Arg(c, 0));
  return Result::Ok();
}

std::string DescribeValue(const KestrumSessionDataValue& value) {
  static constexpr const char* kKinds[] = {"int8",  "int16", "int32",  "int16", "string", "uint64",
                                           "bytes", "uid",   "uint32", "real",  "uids"};
  std::ostringstream text;
  text << kKinds[value.which()] << " ";
  boost::apply_visitor(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QdString>) {
          text << json(v.GetUTF8String()).dump();
        } else if constexpr (std::is_same_v<T, KsByteString> ||
                             std::is_same_v<T, std::vector<UID>>) {
          json list = json::array();
          for (auto item : v) list.push_back(static_cast<uint32>(item));
          text << list.dump();
        } else if constexpr (std::is_same_v<T, int8>) {
          text << static_cast<int32>(v);
        } else {
          text << v;
        }
      },
      value);
  return text.str();
}

Result SessionData(Shell& shell, const ParsedCommand& c) {
  KestrumSessionDataManager* store = KestrumSessionDataManager::GetInstance();
  if (!store) return Result::Refused("the host has no session data store");
  const std::string& verb = Arg(c, 0);
  size_t need = verb == "set" ? 4 : 2;
  if (verb != "set" && verb != "get" && verb != "delete")
    return Result::Refused("session-data set|get|delete, not " + verb);
  if (c.args.size() != need)
    return Result::Refused(verb == "set" ? "usage: session-data set KEY int32|string VALUE"
                                         : "usage: session-data " + verb + " KEY");
  auto number = ToInt(Arg(c, 1));
  if (!number) return Result::Refused("not a key number: " + Arg(c, 1));
  auto key = static_cast<KestrumSessionDataStoreKeyType>(*number);
  if (verb == "get") {
    KestrumSessionDataValue value;
    if (!store->GetValue(key, value)) {
      shell.Out() << "(none)\n";
      return Result::Ok();
    }
    shell.Out() << DescribeValue(value) << "\n";
    return Result::Ok();
  }
  if (verb == "delete") {
    store->Remove(key);
    return Result::Ok();
  }
  const std::string& type = Arg(c, 2);
  KestrumSessionDataValue value;
  if (type == "int32") {
    auto v = ToInt(Arg(c, 3));
    if (!v) return Result::Refused("not an int32: " + Arg(c, 3));
    value = *v;
  } else if (type == "string") {
    value = QdString(Arg(c, 3));
  } else {
    return Result::Refused("a session value is int32 or string, not " + type);
  }
  if (!store->Insert(key, value)) return Result::Refused("the store refused key " + Arg(c, 1));
  return Result::Ok();
}

Result PointerAt(const json& state, const std::string& text, const json*& found) {
  try {
    json::json_pointer pointer(text);
    if (!state.contains(pointer)) return Result::Refused("the state has nothing at " + text);
    found = &state.at(pointer);
  } catch (const json::exception&) {
    return Result::Refused("not a JSON pointer: " + text + " (write /panel/rows/0)");
  }
  return Result::Ok();
}

Result State(Shell& shell, const ParsedCommand& c) {
  json state = BuildState(shell);
  const json* shown = &state;
  if (!c.args.empty())
    if (Result r = PointerAt(state, Arg(c, 0), shown); !r) return r;
  shell.Out() << shown->dump(2) << "\n";
  return Result::Ok();
}

Result Compare(Shell& shell, const std::string& pointer, const json& expected) {
  json state = BuildState(shell);
  const json* actual = nullptr;
  if (Result r = PointerAt(state, pointer, actual); !r) return r;
  if (*actual != expected)
    return Result::Refused("expected " + pointer + " to be " + expected.dump() + ", it is " +
                           actual->dump());
  return Result::Ok();
}

// A word read as JSON, with the bounds of any text from outside: the value is compared and
// printed recursively. nullopt for text that is no JSON at all.
std::optional<json> ReadJson(const std::string& text, std::string& refusal) {
  try {
    json value;
    host::JsonTextFault fault;
    if (host::ParseJsonText(text, {}, value, fault)) return value;
    refusal = fault.reason + " at column " + std::to_string(fault.offset + 1) + " of the value";
  } catch (const json::parse_error&) {
  }
  return std::nullopt;
}

Result Expect(Shell& shell, const ParsedCommand& c) {
  // Unquoted words may be JSON literals (3, true, null); quoted ones are always strings.
  const Word& value = c.args[1];
  json expected = value.text;
  if (!value.quoted) {
    std::string refusal;
    if (auto parsed = ReadJson(value.text, refusal)) expected = std::move(*parsed);
    if (!refusal.empty()) return Result::Refused("not a value to expect: " + refusal);
  }
  return Compare(shell, Arg(c, 0), expected);
}

Result ExpectJson(Shell& shell, const ParsedCommand& c) {
  std::string refusal;
  auto expected = ReadJson(Arg(c, 1), refusal);
  if (!expected)
    return Result::Refused("not JSON: " + (refusal.empty() ? host::Excerpt(Arg(c, 1)) : refusal));
  return Compare(shell, Arg(c, 0), *expected);
}

Result ExpectCount(Shell& shell, const ParsedCommand& c) {
  auto count = ToInt(Arg(c, 1));
  if (!count) return Result::Refused("not a count: " + Arg(c, 1));
  json state = BuildState(shell);
  const json* actual = nullptr;
  if (Result r = PointerAt(state, Arg(c, 0), actual); !r) return r;
  if (!actual->is_array() && !actual->is_object())
    return Result::Refused(Arg(c, 0) + " is not a list: " + actual->dump());
  if (static_cast<int32>(actual->size()) != *count)
    return Result::Refused("expected " + Arg(c, 0) + " to hold " + Arg(c, 1) + ", it holds " +
                           std::to_string(actual->size()) + ": " + actual->dump());
  return Result::Ok();
}

// expect-error runs its command inside itself: nested, it would recurse once per level.
constexpr int kExpectErrorNesting = 4;

Result ExpectError(Shell& shell, const ParsedCommand& c) {
  // Counted before anything runs, so that this is what the line gets.
  int nesting = 1;
  for (size_t at = 1; at < c.args.size(); at += 2, ++nesting) {
    while (at < c.args.size() && !c.args[at].quoted &&
           (Arg(c, at) == "alt" || Arg(c, at) == "cmd" || Arg(c, at) == "shift"))
      ++at;
    if (at == c.args.size() || Arg(c, at) != "expect-error") break;
    if (nesting == kExpectErrorNesting)
      return Result::Refused("expect-error nested more than " +
                             std::to_string(kExpectErrorNesting) + " times in one line");
  }
  ParseResult inner = CommandFromWords({c.args.begin() + 1, c.args.end()});
  if (!inner.ok) return Result::Refused(inner.error);
  // Modifiers written before expect-error belong to the command it runs.
  inner.command.keys.alt |= c.keys.alt;
  inner.command.keys.command |= c.keys.command;
  inner.command.keys.shift |= c.keys.shift;
  // What the user saw is not data: a refused command may still have shown an alert.
  auto data = [&] {
    json state = BuildState(shell);
    state.erase("alerts");
    return state;
  };
  json before = data();
  Result result = shell.Run(inner.command);
  if (result) return Result::Refused("expected " + inner.command.name + " to fail, it succeeded");
  if (result.message.find(Arg(c, 0)) == std::string::npos)
    return Result::Refused("expected an error containing \"" + Arg(c, 0) +
                           "\", got: " + result.message);
  json after = data();
  if (after != before) {
    json patch = json::diff(before, after);
    return Result::Refused(inner.command.name + " failed but changed the state: " + patch.dump());
  }
  shell.Out() << "refused as expected: " << result.message << "\n";
  return Result::Ok();
}

Result Echo(Shell& shell, const ParsedCommand& c) {
  std::string line;
  for (const Word& word : c.args) line += (line.empty() ? "" : " ") + word.text;
  shell.Out() << line << "\n";
  return Result::Ok();
}

Result Help(Shell& shell, const ParsedCommand& c);

Result Quit(Shell& shell, const ParsedCommand&) {
  shell.RequestQuit();
  return Result::Ok();
}

constexpr int kAny = -1;
using enum Completion;
using enum DialogBlocks;

const std::vector<CommandSpec>& Table() {
  static const std::vector<CommandSpec> table = {
      // Documents
      {"new",
       "[PAGES|PREFIX:PAGES[:START]]...",
       "make a new document and bring it to the front",
       "With no argument the document has one page; several sections are given as A:4 B:8.",
       0,
       kAny,
       kAlways,
       kNone,
       {},
       New},
      {"open",
       "PATH",
       "open a document file and bring it to the front",
       "",
       1,
       1,
       kAlways,
       kFile,
       {},
       Open},
      {"save",
       "[PATH]",
       "save the front document (to PATH: save as)",
       "A symbolic link is saved through to the file it names. A folder, or the file of another "
       "open document, is refused. When another program changed the document's own file since "
       "it was opened or last saved, save asks before replacing it (in a script, queue the "
       "answer first: answer yes).",
       0,
       1,
       kAlways,
       kFile,
       {},
       Save},
      {"close", "", "close the front document without asking", "", 0, 0, kAlways, kNone, {}, Close},
      {"front",
       "NAME|N",
       "bring an open document to the front (N counts from 0)",
       "",
       1,
       1,
       kAlways,
       kDocument,
       {},
       Front},
      {"pages",
       "",
       "list the front document's pages with their trap styles (* selected)",
       "",
       0,
       0,
       kNever,
       kNone,
       {},
       Pages},
      {"select-pages",
       "RANGE|none",
       "select pages of the front document: 3, 1-3, A1-A3, 1,4-5",
       "A number is the page with that label; a number no page carries, and +N always, is the "
       "Nth page of the document. Both ends of a range are read alike: where one is the Nth page, "
       "a number at the other end is too, so 1-5 is the first five pages even in a section "
       "numbered from 5. Pages named twice are selected once.",
       1,
       1,
       kAlways,
       kWords,
       {"none"},
       SelectPages},
      // Panel
      {"panel",
       "[TITLE]",
       "print the panel; with a title, drive that panel from now on",
       "Commands drive the panel of the first module that declares one; panel Greeter then "
       "drives the panel titled Greeter (as shown now), panel \"Trap Styles\" goes back.",
       0,
       1,
       kNever,
       kNone,
       {},
       Panel},
      {"show-panel", "", "show the panel", "", 0, 0, kAlways, kNone, {}, ShowPanel},
      {"hide-panel", "", "hide the panel", "", 0, 0, kAlways, kNone, {}, HidePanel},
      {"click",
       "ROW",
       "click a row of the list (ROW: its text, or #N)",
       "Hold keys with alt, cmd or shift before the command: shift click #4, alt click Heavy.",
       1,
       1,
       kAlways,
       kRow,
       {},
       Click},
      {"dblclick",
       "ROW [icon|text]|below",
       "double-click a row (its text, or its icon), or the empty part of the list below the rows",
       "",
       1,
       2,
       kAlways,
       kRow,
       {"below"},
       DoubleClick},
      {"button",
       "NAME",
       "press a button of the panel",
       "NAME is the button's name in the plug-in's resources: button new.",
       1,
       1,
       kAlways,
       kButton,
       {},
       Button},
      {"drag",
       "NAME",
       "drag the selected rows onto a button of the panel and drop them",
       "NAME is the button's name in the plug-in's resources: drag delete.",
       1,
       1,
       kAlways,
       kButton,
       {},
       Drag},
      {"menu",
       "[ITEM]",
       "list the panel menu, or choose an item",
       "ITEM is the item's name in the plug-in's resources (the list shows it beside the item) "
       "or the item's text.",
       0,
       1,
       kWithArguments,
       kMenuItem,
       {},
       Menu},
      {"saved-rows",
       "small|normal",
       "read the panel's saved preferences as if saved in small or normal rows",
       "The panel takes that row size, and it becomes the reference row mode: the menu's row-size "
       "item is checked while the panel's rows differ from it. kestrum --panel-rows starts so.",
       1,
       1,
       kAlways,
       kWords,
       {"small", "normal"},
       SavedRows},
      {"resize", "W H", "propose a new size for the panel", "", 2, 2, kAlways, kNone, {}, Resize},
      // Dialogs
      {"dialog",
       "",
       "print the open dialog: title, fields, which are disabled",
       "",
       0,
       0,
       kNever,
       kNone,
       {},
       Dialog},
      {"set",
       "FIELD VALUE",
       "fill in a field of the open dialog",
       "Trap style dialog: name, real1..real7, choice1..choice3, flag1..flag4 (on, off, mixed). "
       "Replacement dialog: replacement. Assign dialog: style, pages all|range, range TEXT.",
       2,
       2,
       kNever,
       kField,
       {},
       Set},
      {"press",
       "BUTTON",
       "press a button of the open dialog (assign)",
       "",
       1,
       1,
       kNever,
       kField,
       {"assign"},
       Press},
      {"ok", "", "press OK in the open dialog", "", 0, 0, kNever, kNone, {}, Ok},
      {"cancel", "", "press Cancel in the open dialog", "", 0, 0, kNever, kNone, {}, Cancel},
      // Answers
      {"answer",
       "yes|no|N",
       "queue the button for the next modal alert",
       "",
       1,
       1,
       kNever,
       kWords,
       {"yes", "no"},
       Answer},
      {"choose",
       "PATH|cancel",
       "queue the choice for the next file dialog",
       "",
       1,
       1,
       kNever,
       kFile,
       {"cancel"},
       Choose},
      // Other
      {"undo",
       "",
       "undo the last change of the front document (or the application)",
       "",
       0,
       0,
       kAlways,
       kNone,
       {},
       Undo},
      {"redo", "", "redo the change undone last", "", 0, 0, kAlways, kNone, {}, Redo},
      {"history", "", "print what undo and redo would do", "", 0, 0, kNever, kNone, {}, History},
      {"undo-limit",
       "[STEPS|unlimited]",
       "tell or set how many steps undo keeps",
       "Each document and the application keep their own history; the oldest steps go first "
       "when there are more. A lower limit drops steps at once, never changing the data. The "
       "default is 100; the option --undo-limit sets it when the shell starts.",
       0,
       1,
       kAlways,
       kWords,
       {"unlimited"},
       UndoLimit},
      {"locale",
       "NAME",
       "switch the user interface's language (en_US, de_DE, ...; en_XA is the pseudo-locale)",
       "In en_XA every text that goes through translation is shown bracketed, accented and a "
       "third longer, so a user's name shown translated, or a text left untranslated, stands out.",
       1,
       1,
       kAlways,
       kLocale,
       {},
       Locale},
      {"session-data",
       "set KEY int32|string VALUE | get KEY | delete KEY",
       "read and write the host's session data store",
       "",
       2,
       4,
       kNever,
       kWords,
       {"set", "get", "delete"},
       SessionData},
      {"state",
       "[POINTER]",
       "print the state as JSON (or the part at a JSON pointer)",
       "",
       0,
       1,
       kNever,
       kNone,
       {},
       State},
      {"expect",
       "POINTER VALUE",
       "fail unless the state holds VALUE at POINTER",
       "An unquoted VALUE is read as JSON where it can be (3, true, null); a quoted one is a "
       "string: expect /panel/rows/0 \"[No Trap Style]\".",
       2,
       2,
       kNever,
       kNone,
       {},
       Expect},
      {"expect-json",
       "POINTER JSON",
       "fail unless the state holds this JSON at POINTER",
       "expect-json /panel/selected '[1, 3]'",
       2,
       2,
       kNever,
       kNone,
       {},
       ExpectJson},
      {"expect-count",
       "POINTER N",
       "fail unless the list at POINTER holds N items",
       "",
       2,
       2,
       kNever,
       kNone,
       {},
       ExpectCount},
      {"expect-error",
       "TEXT COMMAND...",
       "run a command that must fail with a message containing TEXT and change nothing",
       "",
       2,
       kAny,
       kNever,
       kCommand,
       {},
       ExpectError},
      {"echo", "TEXT...", "print the words", "", 0, kAny, kNever, kNone, {}, Echo},
      {"help",
       "[COMMAND]",
       "list the commands, or tell about one",
       "",
       0,
       1,
       kNever,
       kCommand,
       {},
       Help},
      {"quit", "", "leave the shell", "", 0, 0, kNever, kNone, {}, Quit},
  };
  return table;
}

Result Help(Shell& shell, const ParsedCommand& c) {
  std::ostream& out = shell.Out();
  if (!c.args.empty()) {
    const CommandSpec* spec = FindCommand(Arg(c, 0));
    if (!spec)
      return Result::Refused("unknown command: " + Arg(c, 0) + " (help lists the commands)");
    out << spec->name << (spec->synopsis.empty() ? "" : " ") << spec->synopsis << "\n  "
        << spec->summary << "\n";
    if (!spec->details.empty()) out << "  " << spec->details << "\n";
    return Result::Ok();
  }
  for (const CommandSpec& spec : Table()) {
    std::string head =
        std::string(spec.name) + (spec.synopsis.empty() ? "" : " ") + std::string(spec.synopsis);
    out << "  " << shell.Paint(head, "1");
    out << std::string(head.size() < 34 ? 34 - head.size() : 1, ' ') << spec.summary << "\n";
  }
  out << "Hold keys during a command with alt, cmd, shift before it. Rows: text or #N.\n";
  return Result::Ok();
}

}  // namespace

std::optional<size_t> ParseUndoLimit(std::string_view text) {
  if (text == "unlimited") return host::kUnlimitedUndo;
  size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

std::string UndoLimitError(std::string_view text) {
  return "the undo limit is a number of steps (1 or more) or unlimited, not " + std::string(text);
}

std::span<const CommandSpec> CommandTable() { return Table(); }

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& spec : Table())
    if (spec.name == name) return &spec;
  return nullptr;
}

std::vector<std::string> RadioChoices(Shell& shell, const std::string& group) {
  std::vector<std::string> choices;
  for (const host::FieldInfo& field : shell.UI().DialogFields())
    if (field.kind == "radio" && field.name.size() > group.size() + 1 &&
        field.name.compare(0, group.size() + 1, group + "-") == 0)
      choices.push_back(field.name.substr(group.size() + 1));
  return choices;
}

}  // namespace kestrum::shell
