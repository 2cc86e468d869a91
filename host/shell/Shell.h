// The kestrum shell: one host with the plug-in loaded, driven by commands as a user would drive
// the application with mouse and keyboard.
#pragma once

#include <kestrum/Documents.h>

#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/Host.h"
#include "session/Session.h"
#include "shell/CommandParser.h"
#include "ui/UISubsystem.h"

namespace kestrum::shell {

using host::Host;
using host::UISubsystem;

// What a command came to: ok, or one line saying what was wrong.
using Result = host::UIResult;

// The session's options (modules, locale, undo limit, documents) and the shell's own.
struct ShellOptions : session::SessionOptions {
  bool showPanel = true;
  // "small" or "normal": the row size of the panel's saved preferences, its reference row mode.
  std::optional<std::string> panelRows;
};

class Shell {
 public:
  // interactive: a person answers modal questions; color: stdout is a terminal.
  Shell(std::ostream& out, bool interactive, bool color);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Starts the session (the modules, the documents) and shows every panel; commands drive the
  // panel of the first module that declares one.
  Result Boot(const ShellOptions& options);
  // Runs one command with its modifier keys held, then the host's idle work.
  Result Run(const ParsedCommand& command);
  Result RunLine(std::string_view line);
  // Ends the session: what it left, for standard error, and the exit status.
  session::EndReport End();
  // End(), with the report written on err; false when something was left or a check failed.
  bool Finish(std::ostream& err);

  bool QuitRequested() const { return quit; }
  void RequestQuit() { quit = true; }

  Host& GetHost() const { return session.GetHost(); }
  session::Session& GetSession() { return session; }
  UISubsystem& UI() const { return *ui; }
  std::ostream& Out() const { return out; }
  bool Color() const { return color; }

  // The panel the plug-in declares and its list; kInvalidWidgetID when it declares none.
  WidgetID PanelWidget() const { return panel; }
  WidgetID ListWidget() const;
  // The panel's push buttons, each named as its resources name it.
  std::vector<host::FieldInfo> PanelButtons() const;
  // Makes the panel of that title (as shown now) the one commands drive.
  Result DrivePanel(const std::string& title);
  // Fails when the plug-in has no panel or the panel is hidden.
  Result NeedPanel(bool shown = true) const;
  // The row a word names in the panel list now.
  Result ResolveRow(const Word& word, int32& row) const;

  IDocument* Front() const;
  Result NeedFront(IDocument*& document) const;
  // "Untitled-N" for the next new document, a name no open document has.
  std::string NextUntitledName() { return session.NextUntitledName(); }

  // Colour for a terminal, nothing otherwise.
  std::string Paint(std::string_view text, std::string_view sgr) const;

  // Reads the panel's saved preferences as if saved in that row size: the panel takes the size
  // and it becomes the reference row mode the menu's check mark compares with.
  Result ReadPanelPreferences(bool smallRows);

  // The panel as the state's "panel" key gives it; without rows, its "rows" are left empty (a
  // writer that streams them reads them from ListWidget one by one).
  nlohmann::json PanelState(bool withRows = true) const;

  // The dialog field (as set names it) whose refusal kept the dialog open in the last command;
  // empty when none. The shell names it after the command's alerts, and a prompt on a terminal
  // starts on it.
  const std::string& RefusedField() const { return refusedField; }
  void SetRefusedField(std::string word) { refusedField = std::move(word); }

 private:
  // The refusal of a command (or, unnamed, a line) that ran out of memory.
  static Result OutOfMemory(const std::string& command);
  // Puts the panel list's selection back as it was before a command that failed half-way.
  void RestoreSelection(WidgetID list, const std::vector<int32>& rows);
  // Writes the recovery copies that are due; a failure is told once, on standard error.
  void KeepRecoveryCopies();
  // Prints an alert the session delivers after a command, as the user saw it.
  void ShowAlert(const host::AlertRecord& alert);

  std::ostream& out;
  bool interactive;
  bool color;
  session::Session session;
  UISubsystem* ui = nullptr;
  WidgetID panel = kInvalidWidgetID;
  bool nobodyAnswered = false;  // in the command whose alerts are being shown
  std::string refusedField;
  bool quit = false;
  std::string recoveryProblem;  // told already
};

}  // namespace kestrum::shell
