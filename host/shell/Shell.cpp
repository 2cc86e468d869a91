/*
 * Carries commands to a host session and their results back. Boot must come first, since it sets
 * the ui pointer that Run and the panel helpers use, and End drops it again. In between, RunLine
 * parses a line and Run checks it against the command's spec, calls the handler, then settles idle
 * tasks, alerts and recovery copies. The handlers share one driven panel, kept as a widget ID and
 * looked up anew at each use because the panel may have gone. Refusals travel as Results, and
 * standard exceptions from a handler are turned into them.
 */
#include "shell/Shell.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <ostream>

#include "model/ModelApi.h"
#include "shell/CommandTable.h"

namespace kestrum::shell {

Shell::Shell(std::ostream& output, bool isInteractive, bool useColor)
    : out(output), interactive(isInteractive), color(useColor) {}

Shell::~Shell() = default;

Result Shell::Boot(const ShellOptions& options) {
  if (Result started = session.Start(options); !started) return started;
  ui = &session.UI();
  Host& host = session.GetHost();
  std::vector<host::PanelInfo> panels = ui->Panels();
  // The driven panel is the first one belonging to the earliest plug-in that has any; plug-ins
  // without panels are passed over.
  for (const auto& loaded : host.PlugIns()) {
    auto first = std::find_if(panels.begin(), panels.end(), [&](const host::PanelInfo& info) {
      return info.plugIn == loaded->id;
    });
    if (first != panels.end()) {
      panel = first->widget;
      break;
    }
  }
  if (options.panelRows && panel != kInvalidWidgetID) {
    if (Result read = ReadPanelPreferences(*options.panelRows == "small"); !read) return read;
  }
  if (options.showPanel) {
    for (const host::PanelInfo& info : panels) {
      host::UIResult shown = ui->ShowPanel(info.widget);
      if (!shown)
        return Result::Refused("the panel " + info.title + " cannot be shown: " + shown.message);
    }
  }
  host.RunIdleTasks();
  // The callback holds this, so the Shell must stay at its address while the session can deliver
  // alerts.
  session.OnAlert([this](const host::AlertRecord& alert) { ShowAlert(alert); });
  return Result::Ok();
}

void Shell::KeepRecoveryCopies() {
  session::Recovery* recovery = session.GetRecovery();
  if (!recovery || !recovery->Due(session::Recovery::Clock::now())) return;
  std::string problem = recovery->Write();
  // The same problem is printed once, not after every command. A copy that succeeds clears the
  // stored text, so if the problem returns later it is printed again.
  if (!problem.empty() && problem != recoveryProblem)
    std::cerr << "recovery: no copy kept: " << problem << "\n";
  recoveryProblem = problem;
}

Result Shell::Run(const ParsedCommand& command) {
  if (command.IsEmpty()) return Result::Ok();
  // The shell hears of idle time only when the next command comes: the user was idle till now.
  KeepRecoveryCopies();
  const CommandSpec* spec = FindCommand(command.name);
  if (!spec)
    return Result::Refused("unknown command: " + command.name + " (help lists the commands)");
  int count = static_cast<int>(command.args.size());
  std::string usage = "usage: " + std::string(spec->name);
  if (!spec->synopsis.empty()) usage += " " + std::string(spec->synopsis);
  if (count < spec->minArgs) return Result::Refused("missing argument: " + usage);
  // A negative maxArgs means there is no upper limit.
  if (spec->maxArgs >= 0 && count > spec->maxArgs)
    return Result::Refused("too many arguments: " + usage);
  // kWithArguments lets the bare command through while a dialog is open and refuses it once it has
  // an argument.
  bool blocked = spec->blocked == DialogBlocks::kAlways ||
                 (spec->blocked == DialogBlocks::kWithArguments && count > 0);
  if (blocked && ui->IsDialogOpen()) {
    auto dialog = ui->Dialog();
    return Result::Refused("a dialog is open: " + (dialog ? dialog->title : std::string("?")) +
                           " (ok or cancel it first)");
  }

  Host& host = session.GetHost();
  host::UserAnswers& answers = host.Answers();
  // Both are cleared before the handler runs, or what an earlier command left would be reported as
  // this one's.
  answers.unanswered.reset();
  refusedField.clear();
  host.Keys() = {command.keys.alt, command.keys.command, command.keys.shift};
  Result result;
  // Taken before the handler runs, so that an abort goes back to this depth and leaves sequences
  // opened earlier alone.
  const std::size_t sequences = host::model::SequenceDepth(host);
  const WidgetID list = ListWidget();
  const std::vector<int32> rows =
      list != kInvalidWidgetID ? ui->ListSelection(list) : std::vector<int32>();
  // bad_alloc is a std::exception too, so its catch has to stand first. Both abort the sequences,
  // but only running out of memory puts the selection back.
  try {
    result = spec->run(*this, command);
  } catch (const std::bad_alloc&) {
    // What the command had begun goes back, the rows it selected too; the session goes on with
    // the state it had.
    host::model::AbortSequencesFrom(host, sequences);
    RestoreSelection(list, rows);
    result = OutOfMemory(command.name);
  } catch (const std::exception& e) {
    host::model::AbortSequencesFrom(host, sequences);
    result = Result::Refused(std::string("internal error: ") + e.what());
  }
  // The held keys apply to this one command. They are let go after a caught exception too, and
  // before the idle tasks, which must not see them.
  host.Keys() = {};
  host.RunIdleTasks();
  // Worked out after the idle tasks, so an alert they raise counts too, and before DeliverAlerts,
  // because ShowAlert reads it. An unanswered alert replaces the handler's result, even a success.
  nobodyAnswered = answers.unanswered.has_value();
  if (nobodyAnswered) {
    result = Result::Refused(*answers.unanswered +
                             " (queue one first: answer yes|no|N, or choose PATH|cancel)");
    answers.unanswered.reset();
  }

  session.DeliverAlerts();
  if (!refusedField.empty())
    out << "the dialog refused " << refusedField << ": set " << refusedField
        << " VALUE, then ok again\n";
  if (session::Recovery* recovery = session.GetRecovery()) {
    // Copies are looked at twice: before the command, for the time spent waiting at the prompt,
    // and here, once the command has been counted as input.
    recovery->Input(session::Recovery::Clock::now());
    KeepRecoveryCopies();
  }
  return result;
}

// What the user saw while the command ran; a person at the prompt answered the modal ones.
void Shell::ShowAlert(const host::AlertRecord& alert) {
  if (interactive && alert.kind == "modal") return;
  out << Paint("[" + alert.kind + "] ", "33") << alert.text;
  // Answers count from 1: with Yes and No, 2 prints "-> No". A negative answer turns into a huge
  // size_t, so the range check below drops it along with 0.
  size_t answer = static_cast<size_t>(alert.answer);
  if (alert.kind == "modal" && !nobodyAnswered && answer >= 1 && answer <= alert.buttons.size())
    out << " -> " << alert.buttons[answer - 1];
  out << "\n";
}

Result Shell::RunLine(std::string_view line) {
  try {
    ParseResult parsed = ParseCommandLine(line);
    if (!parsed.ok) return Result::Refused(parsed.error);
    return Run(parsed.command);
  } catch (const std::bad_alloc&) {
    // Out of memory in reading the line, or after the command in the host's idle work.
    return OutOfMemory({});
  }
}

void Shell::RestoreSelection(WidgetID list, const std::vector<int32>& rows) {
  host::Boss* boss = list != kInvalidWidgetID ? ui->FindWidget(list) : nullptr;
  auto* controller = boss ? boss->Get<IListBoxController>() : nullptr;
  // A list that has gone, or a selection the command did not change, is left alone. Otherwise
  // everything is deselected first, so that rows the command added do not stay.
  if (!controller || ui->ListSelection(list) == rows) return;
  controller->DeselectAll(kTrue, kTrue);
  for (int32 row : rows) controller->Select(row, kTrue, kTrue);
}

// RunLine passes no name, because memory may have run out after the command had finished; the
// message then must not say it was not done.
Result Shell::OutOfMemory(const std::string& command) {
  return Result::Refused(command.empty() ? "out of memory"
                                         : "out of memory: " + command + " was not done");
}

session::EndReport Shell::End() {
  // ui points into the session, so it is dropped before the session finishes. With panel invalid
  // as well, NeedPanel refuses and ListWidget returns before either would use ui.
  ui = nullptr;
  panel = kInvalidWidgetID;
  return session.Finish();
}

bool Shell::Finish(std::ostream& err) {
  session::EndReport report = End();
  err << report.text;
  return report.balanced;
}

WidgetID Shell::ListWidget() const {
  if (panel == kInvalidWidgetID) return kInvalidWidgetID;
  auto info = ui->Panel(panel);
  return info ? info->list : kInvalidWidgetID;
}

// The title must match exactly. On a refusal the panel driven so far stays the driven one.
Result Shell::DrivePanel(const std::string& title) {
  std::string titles;
  for (const host::PanelInfo& info : ui->Panels()) {
    if (info.title == title) {
      panel = info.widget;
      return Result::Ok();
    }
    titles += (titles.empty() ? "" : ", ") + info.title;
  }
  return Result::Refused("no panel " + title + " (panels: " + titles + ")");
}

Result Shell::NeedPanel(bool shown) const {
  if (panel == kInvalidWidgetID) return Result::Refused("the plug-in declares no panel");
  auto info = ui->Panel(panel);
  if (!info) return Result::Refused("the panel is gone");
  if (shown && !info->shown) return Result::Refused("the panel is hidden (show-panel shows it)");
  return Result::Ok();
}

Result Shell::ResolveRow(const Word& word, int32& row) const {
  RowRefResult ref = ParseRowRef(word);
  if (!ref.ok) return Result::Refused(ref.error);
  WidgetID list = ListWidget();
  if (list == kInvalidWidgetID) return Result::Refused("the panel has no list");
  std::vector<host::ListRow> rows = ui->ListRows(list);
  int32 count = static_cast<int32>(rows.size());
  // Indexes count from 0: with 3 rows, #2 is the last and #3 is refused. Text must match exactly,
  // and the first of equal rows is taken. row is left unchanged on a refusal.
  if (ref.row.index) {
    if (*ref.row.index >= count)
      return Result::Refused("no row #" + std::to_string(*ref.row.index) + ": the panel shows " +
                             std::to_string(count) + " row" + (count == 1 ? "" : "s"));
    row = *ref.row.index;
    return Result::Ok();
  }
  for (int32 i = 0; i < count; ++i) {
    if (rows[static_cast<size_t>(i)].text == ref.row.text) {
      row = i;
      return Result::Ok();
    }
  }
  return Result::Refused("no row \"" + ref.row.text + "\" in the panel");
}

IDocument* Shell::Front() const { return host::model::FrontDocument(session.GetHost()); }

Result Shell::NeedFront(IDocument*& document) const {
  document = Front();
  if (!document) return Result::Refused("no document is open");
  return Result::Ok();
}

// The closing sequence resets every style, so painted text put inside other painted text would end
// the outer colour early.
std::string Shell::Paint(std::string_view text, std::string_view sgr) const {
  if (!color) return std::string(text);
  return "\x1b[" + std::string(sgr) + "m" + std::string(text) + "\x1b[0m";
}

Result Shell::ReadPanelPreferences(bool smallRows) {
  if (panel == kInvalidWidgetID) return Result::Refused("the plug-in has no panel");
  host::UIResult restored = ui->RestorePanelRowMode(panel, smallRows);
  if (!restored)
    return Result::Refused("the panel's preferences cannot be read: " + restored.message);
  return Result::Ok();
}

nlohmann::json Shell::PanelState(bool withRows) const {
  // Each key but title has a value from the start, so callers can read the state without a panel;
  // for title they need a default, as RunInteractive gives.
  nlohmann::json state = {{"visible", false},
                          {"rows", nlohmann::json::array()},
                          {"selected", nlohmann::json::array()},
                          {"delete_enabled", false},
                          {"small_rows", false},
                          {"reference_small_rows", false},
                          {"size", {0, 0}}};
  if (panel == kInvalidWidgetID) return state;
  auto info = ui->Panel(panel);
  if (!info) return state;
  state["title"] = info->title;
  state["visible"] = info->shown;
  state["small_rows"] = info->smallRows;
  state["reference_small_rows"] = info->referenceSmallRows;
  state["size"] = {info->size.x, info->size.y};
  if (info->list != kInvalidWidgetID) {
    if (withRows)
      for (const host::ListRow& row : ui->ListRows(info->list)) state["rows"].push_back(row.text);
    std::vector<int32> selected = ui->ListSelection(info->list);
    // RunInteractive compares whole states, so the same rows selected in another order must not
    // look like a change.
    std::sort(selected.begin(), selected.end());
    state["selected"] = selected;
  }
  // Without a button named delete the value stays false.
  for (const host::FieldInfo& button : PanelButtons())
    if (button.name == "delete") state["delete_enabled"] = button.enabled;
  return state;
}

std::vector<host::FieldInfo> Shell::PanelButtons() const {
  std::vector<host::FieldInfo> buttons;
  if (panel == kInvalidWidgetID) return buttons;
  for (host::FieldInfo& widget : ui->PanelWidgets(panel))
    if (widget.kind == host::WidgetKind::kButton) buttons.push_back(std::move(widget));
  return buttons;
}

}  // namespace kestrum::shell
