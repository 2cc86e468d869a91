// readline's interface is C with global state; the shell has one prompt, so one Shell serves it.
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>

#include "model/ModelApi.h"
#include "shell/CommandTable.h"
#include "shell/Runners.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell {
namespace {

namespace model = host::model;

// readline's callbacks get no pointer of ours, so Complete finds its Shell here. It is set while
// RunInteractive loops and null otherwise.
Shell* completing = nullptr;
// Set by InstallPersonHooks, not by RunInteractive: without that call first, a terminal's lines
// would come from std::cin with no editing or completion.
bool useReadline = false;
// What the next line starts with, as if the person had typed it already.
std::string typedAhead;
// Lines read so far, and whether reading stopped at one without an end.
int linesRead = 0;
bool lineTooLong = false;

// readline calls this as it starts to read a line. The text is cleared after one use, so a refused
// field is offered for one line and not again.
int TypeAhead() {
  if (!typedAhead.empty()) rl_insert_text(typedAhead.c_str());
  typedAhead.clear();
  return 0;
}

// One line from the person; nullopt at the end of input.
std::optional<std::string> ReadLine(const std::string& prompt) {
  if (useReadline) {
    // readline returns a malloc'd line without its newline, or null at the end of input; the copy
    // is made before the buffer is freed.
    char* raw = readline(prompt.c_str());
    if (!raw) return std::nullopt;
    std::string line(raw);
    std::free(raw);
    return line;
  }
  // A pipe of bytes without a newline is refused at the longest line a script may have.
  std::string line;
  // Once a line has run past the limit, the flag stops later calls too, such as the next answer
  // askAlert wants. Otherwise they would read on from the middle of that line.
  if (lineTooLong || !ReadBoundedLine(std::cin, line, kMaxScriptLine, lineTooLong))
    return std::nullopt;
  // Answers to alerts and file questions read from a pipe count as well, so the number
  // RunInteractive reports is that of the input's own line.
  ++linesRead;
  return line;
}

std::string Trim(std::string text) {
  // isspace is undefined for negative values, which bytes above 127 become where char is signed;
  // hence the unsigned parameter.
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  return text.substr(first);
}

// ---- Completion ---------------------------------------------------------------------------------

// The words before the cursor, the last being the one completed.
std::vector<std::string> Candidates(Shell& shell, const std::vector<Word>& line) {
  // line must hold at least one word, or the unsigned subtractions below wrap. Complete sees to
  // this by adding the word at the cursor even when it is empty.
  std::vector<std::string> out;
  // The command completed is the innermost one: expect-error TEXT COMMAND..., any number deep.
  size_t start = 0;
  const CommandSpec* spec = nullptr;
  // For expect-error "no row" cl the first pass finds expect-error and moves start from 0 to 2.
  // The second has just cl left, so it offers the command names and the modifier words.
  while (true) {
    while (line.size() - start > 1 && IsModifierWord(line[start])) ++start;
    if (line.size() - start <= 1) {
      for (const CommandSpec& command : CommandTable()) out.emplace_back(command.name);
      for (const char* key : {"alt", "cmd", "shift"}) out.emplace_back(key);
      return out;
    }
    spec = FindCommand(line[start].text);
    if (!spec) return out;
    if (spec->name != "expect-error") break;
    if (line.size() - start == 2) return out;  // its TEXT
    start += 2;
  }
  const std::vector<Word> words(line.begin() + static_cast<std::ptrdiff_t>(start), line.end());
  // A lone word was handled above, so words has two or more and this cannot wrap: for "click fo"
  // it is 2 - 2 = 0, the first argument.
  size_t argument = words.size() - 2;  // the position of the word being completed
  if (argument == 0)
    for (std::string_view word : spec->words) out.emplace_back(word);
  bool first = argument == 0;
  // What set takes second depends on its first argument: a radio group gives its own choices, a
  // check box its three states, and other fields go on to the switch.
  if (spec->name == "set" && argument == 1) {
    std::vector<std::string> choices = RadioChoices(shell, words[1].text);
    if (!choices.empty()) return choices;
    for (const auto& field : shell.UI().DialogFields())
      if (field.kind == host::WidgetKind::kCheckBox && field.name == words[1].text)
        return {"on", "off", "mixed"};
  }
  switch (spec->completion) {
    case Completion::kRow:
      if (!first) break;
      // A hidden panel will do here: its rows can still be listed, so NeedPanel is not asked for a
      // shown one.
      if (shell.NeedPanel(false)) {
        for (const auto& row : shell.UI().ListRows(shell.ListWidget())) out.push_back(row.text);
      }
      for (const auto& style : model::Styles(shell.GetHost(), shell.Front()))
        out.push_back(style.display);
      break;
    case Completion::kField:
      if (!first) break;
      // Fields that share a group add its name once each; the repeats go at the end.
      for (const auto& field : shell.UI().DialogFields()) {
        if (field.kind == host::WidgetKind::kStatic || field.kind == host::WidgetKind::kGroup)
          continue;
        out.push_back(field.name);
        if (!field.group.empty()) out.push_back(field.group);
      }
      break;
    case Completion::kButton:
      if (!first) break;
      for (const auto& button : shell.PanelButtons()) out.push_back(button.name);
      break;
    case Completion::kMenuItem:
      if (!first || !shell.NeedPanel(false)) break;
      for (const auto& item : shell.UI().MenuItems(shell.PanelWidget()))
        if (!item.name.empty()) out.push_back(item.name);
      break;
    case Completion::kDocument:
      if (!first) break;
      for (IDocument* document : model::Documents(shell.GetHost()))
        out.push_back(document->GetName().GetUTF8String());
      break;
    case Completion::kCommand:
      if (!first) break;
      for (const CommandSpec& other : CommandTable()) out.emplace_back(other.name);
      break;
    case Completion::kLocale:
      if (first) out = shell.GetHost().Locales();
      break;
    case Completion::kWords:
      if (spec->name == "session-data" && argument == 2 && words[1].text == "set")
        out = {"int32", "string"};
      break;
    default:
      break;
  }
  // insert is false for a string already seen, so the first of equals stays. seen is held by
  // reference because the algorithm may copy the predicate.
  std::set<std::string> seen;
  std::erase_if(out, [&](const std::string& s) { return !seen.insert(s).second; });
  return out;
}

// Shared by Complete, which fills it, and NextMatch, which readline calls with no more than the
// text and a state.
std::vector<std::string> matches;
size_t nextMatch = 0;

// readline passes state 0 for the first match and calls again until it gets null. It frees each
// string itself, so it must be given malloc'd copies and not pointers into matches.
char* NextMatch(const char*, int state) {
  if (state == 0) nextMatch = 0;
  if (nextMatch >= matches.size()) return nullptr;
  return strdup(matches[nextMatch++].c_str());
}

char** Complete(const char* text, int start, int) {
  // Without this readline would offer file names whenever null is returned. It has to be set on
  // each call, as readline clears it before each attempt.
  rl_attempted_completion_over = 1;
  if (!completing) return nullptr;
  std::string_view prefix(rl_line_buffer, static_cast<size_t>(start));
  // The word being completed opened a quote: readline hands it over without the quote.
  if (rl_completion_quote_character && !prefix.empty() &&
      prefix.back() == rl_completion_quote_character)
    prefix.remove_suffix(1);
  SplitResult before = SplitWords(prefix);
  if (!before.ok) return nullptr;
  std::vector<Word> words = before.words;
  // The word is added even when empty: after "click " the words are click and an empty one, which
  // tells Candidates that an argument has begun.
  words.push_back({text, false});
  const CommandSpec* spec = nullptr;
  for (const Word& w : words) {
    if (IsModifierWord(w)) continue;
    spec = FindCommand(w.text);
    break;
  }
  // With one word the command's own name is still being typed, so that goes on to Candidates even
  // if the name is already whole.
  if (spec && spec->completion == Completion::kFile && words.size() > 1) {
    rl_attempted_completion_over = 0;  // readline's own file names
    return nullptr;
  }
  matches.clear();
  std::string typed = text;
  bool inQuote = rl_completion_quote_character != 0;
  for (const std::string& candidate : Candidates(*completing, std::move(words))) {
    // The comparison is with the bare name. Quotes are added after it, and not inside a quote the
    // person has already opened.
    if (!candidate.starts_with(typed)) continue;
    matches.push_back(inQuote ? candidate : QuoteWord(candidate));
  }
  if (matches.empty()) return nullptr;
  return rl_completion_matches(text, NextMatch);
}

// With HOME unset or empty the name is empty, and RunInteractive then neither reads nor writes a
// history.
std::string HistoryFile() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.kestrum_history" : std::string();
}

// readline counts the width of the prompt; escape sequences must be marked as taking none.
std::string Prompt(const Shell& shell) {
  // The \001 and \002 marks mean something to readline alone, so the coloured prompt needs
  // readline as well as colour.
  if (!shell.Color() || !useReadline) return "kestrum> ";
  return "\001\x1b[1;36m\002kestrum>\001\x1b[0m\002 ";
}

}  // namespace

// The two answer functions hold shell by reference and are kept by its host, so shell must outlive
// any question the host can ask.
void InstallPersonHooks(Shell& shell, bool terminal) {
  useReadline = terminal;
  host::UserAnswers& answers = shell.GetHost().Answers();
  answers.askAlert = [&shell](const host::AlertRecord& alert) -> std::optional<int16> {
    std::ostream& out = shell.Out();
    out << shell.Paint("? ", "1;33") << alert.text << "\n";
    for (size_t i = 0; i < alert.buttons.size(); ++i)
      out << "  " << (i + 1) << " " << alert.buttons[i] << "\n";
    out.flush();
    while (true) {
      // The prompt is shown by readline alone; from a pipe the next line is simply taken as the
      // answer. End of input leaves the alert unanswered.
      auto line = ReadLine("answer> ");
      if (!line) return std::nullopt;
      std::string text = Lower(Trim(*line));
      // Answers count from 1 and ignore case: with the buttons Yes and No, both "2" and "no" give
      // 2.
      for (size_t i = 0; i < alert.buttons.size(); ++i)
        if (text == std::to_string(i + 1) || text == Lower(alert.buttons[i]))
          return static_cast<int16>(i + 1);
      out << "answer with a button's number or text\n";
    }
  };
  // The two optionals differ: the outer one is empty when input ended without an answer, the inner
  // one when an empty line cancelled the dialog.
  answers.askFile = [&shell](const std::vector<host::FileFilter>& filters,
                             const std::string&) -> std::optional<std::optional<std::string>> {
    std::string shown;
    for (const auto& f : filters) shown += (shown.empty() ? "" : ", ") + f.extension;
    shell.Out() << shell.Paint("? ", "1;33") << "choose a file" << (shown.empty() ? "" : " (")
                << shown << (shown.empty() ? "" : ")") << "; an empty line cancels\n";
    shell.Out().flush();
    // With no function set, readline completes file names by itself. Complete is put back before
    // the answer is looked at, so that no return below can leave it off.
    rl_attempted_completion_function = nullptr;  // file names here
    auto line = ReadLine("file> ");
    rl_attempted_completion_function = Complete;
    if (!line) return std::nullopt;
    std::string path = Trim(*line);
    if (path.empty()) return std::optional<std::string>();
    return std::optional<std::string>(path);
  };
  // The bar is redrawn in place with escape sequences, which need a terminal on stderr and not
  // just at the input.
  if (terminal && isatty(STDERR_FILENO)) {
    model::SetProgressPrinter(
        shell.GetHost(), [title = std::string()](const host::ProgressEvent& event) mutable {
          // A nested bar without a title of its own goes on under its parent's.
          if ((event.kind == "begin" || event.kind == "task") && !event.title.empty())
            title = event.title;
          if (event.kind == "end") {
            std::cerr << "\r\x1b[K" << std::flush;
            return;
          }
          // From 0 to 8 at position 2 this is 2 * 100 / 8 = 25%, so 25 * 30 / 100 = 7 marks and 23
          // dots. An empty span counts as 0%, and the clamp keeps the bar's length between 0 and
          // 30.
          int32 span = event.maximum - event.minimum;
          int32 done = span > 0 ? (event.position - event.minimum) * 100 / span : 0;
          done = std::clamp(done, 0, 100);
          constexpr int kWidth = 30;
          std::string bar(static_cast<size_t>(done * kWidth / 100), '#');
          bar.resize(kWidth, '.');
          std::cerr << "\r\x1b[K" << title << " [" << bar << "] " << done << "%" << std::flush;
        });
  }
}

// Each pass reads a line, runs it and, at a terminal, compares the state before and after to
// decide what to print. A failed command is reported and the loop goes on; an overlong line is
// what makes the result false.
bool RunInteractive(Shell& shell, bool terminal, std::ostream& err) {
  completing = &shell;
  linesRead = 0;
  lineTooLong = false;
  std::string history = HistoryFile();
  if (terminal) {
    rl_readline_name = "kestrum";
    rl_attempted_completion_function = Complete;
    // readline sets rl_completion_quote_character from this list, and Complete relies on it.
    // Breaking words at blanks alone keeps names with dashes or other signs whole.
    rl_completer_quote_characters = "\"'";
    rl_completer_word_break_characters = const_cast<char*>(" \t");
    rl_startup_hook = TypeAhead;
    using_history();
    if (!history.empty()) read_history(history.c_str());
    shell.Out() << shell.PanelState().value("title", std::string("kestrum"))
                << ": help lists the commands, quit leaves.\n";
    if (shell.NeedPanel()) PrintPanel(shell);
  }
  while (!shell.QuitRequested()) {
    shell.Out().flush();
    auto line = ReadLine(terminal ? Prompt(shell) : "");
    if (!line) break;
    if (terminal && !Trim(*line).empty()) add_history(line->c_str());
    // Only a person at a terminal is shown what a line changed: a pipe's lines cost no more
    // than a script's.
    nlohmann::json panelBefore = terminal ? shell.PanelState() : nlohmann::json();
    nlohmann::json dialogBefore = terminal ? DialogState(shell) : nlohmann::json();
    Result result = shell.RunLine(*line);
    if (!result) {
      std::cerr << shell.Paint("error: ", "1;31") << result.message << "\n";
      continue;
    }
    if (!terminal) continue;
    // A refused OK leaves the person on the field at fault: the next line starts setting it.
    if (!shell.RefusedField().empty()) typedAhead = "set " + QuoteWord(shell.RefusedField()) + " ";
    // The dialog is printed when there was none before or its title is a different one; a field
    // changed under the same title prints nothing.
    nlohmann::json dialogAfter = DialogState(shell);
    if (dialogAfter != dialogBefore && !dialogAfter.is_null() &&
        (dialogBefore.is_null() || dialogBefore["title"] != dialogAfter["title"]))
      PrintDialog(shell);
    nlohmann::json panelAfter = shell.PanelState();
    // PanelState sets visible even when there is no panel, so reading it as a bool cannot fail.
    if (panelAfter != panelBefore && panelAfter["visible"].get<bool>()) PrintPanel(shell);
  }
  if (terminal && !history.empty()) {
    // This replaces the file, but the list began with the lines read from it at the start, so they
    // are kept; the next call cuts it to the last 1000 lines.
    write_history(history.c_str());
    history_truncate_file(history.c_str(), 1000);
  }
  completing = nullptr;
  if (!lineTooLong) return true;
  shell.Out().flush();
  err << "<stdin>:" << linesRead + 1 << ": the line is longer than " << kMaxScriptLine
      << " bytes; the rest of the input was not read\n";
  return false;
}

}  // namespace kestrum::shell
