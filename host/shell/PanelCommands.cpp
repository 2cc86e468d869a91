// The commands that drive the panel: its list, buttons, menu and size.
#include <cmath>
#include <ostream>

#include "shell/CommandHandlers.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell::commands {
namespace {

// The whole text must be the number: "12.5" uses 4 of its 4 characters and passes, while "12pt"
// uses 2 of 4 and gives nullopt. stod throws when there is no number or it is out of range, which
// ends as nullopt too.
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
  // Gathered just for the refusal, which then lists what could have been typed, as in new|delete.
  // id is left as it was when no button fits.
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

}  // namespace

// A title changes which panel is driven, and that stays so for the commands after this one. The
// panel need not be shown to be printed.
Result Panel(Shell& shell, const ParsedCommand& c) {
  if (!c.args.empty())
    if (Result r = shell.DrivePanel(Arg(c, 0)); !r) return r;
  if (Result r = shell.NeedPanel(false); !r) return r;
  PrintPanel(shell);
  return Result::Ok();
}

// A hidden panel is the very case this is for, so it must not be refused here.
Result ShowPanel(Shell& shell, const ParsedCommand&) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  return shell.UI().ShowPanel(shell.PanelWidget());
}

Result HidePanel(Shell& shell, const ParsedCommand&) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  return shell.UI().HidePanel(shell.PanelWidget());
}

Result Click(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  int32 row = -1;
  // args[0] is read unchecked, so the command's minArgs, which Run tests before calling a handler,
  // has to be at least 1.
  if (Result r = shell.ResolveRow(c.args[0], row); !r) return r;
  return shell.UI().ClickRow(shell.ListWidget(), row, Keys(c));
}

Result DoubleClick(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  WidgetID list = shell.ListWidget();
  // Only the bare word means the empty part; a quoted "below" goes on to ResolveRow as a row's
  // text.
  if (!c.args[0].quoted && Arg(c, 0) == "below") {
    // The empty part of the list under its last row.
    auto info = shell.UI().List(list);
    int32 rows = info ? info->rows : 0;
    std::optional<QdPoint> point;
    // One row height below a point in the last row lies just under it: with rows 20 high, a point
    // at y 50 becomes 70. An empty list has no last row, so the place of row 0 is used.
    if (rows > 0) {
      point = shell.UI().RowPoint(list, rows - 1);
      if (point) point->y += info->rowHeight;
    } else {
      point = shell.UI().RowPoint(list, 0);
    }
    if (!point) return Result::Refused("the list has no room below its rows");
    return shell.UI().ClickAt(list, *point, Keys(c), true);
  }
  int32 row = -1;
  if (Result r = shell.ResolveRow(c.args[0], row); !r) return r;
  // With no second argument the aim is the text.
  if (c.args.size() < 2 || Arg(c, 1) == "text")
    return shell.UI().DoubleClickRow(list, row, Keys(c));
  if (Arg(c, 1) != "icon")
    return Result::Refused("aim at the row's icon or text, not " + Arg(c, 1));
  // The middle of the icon, at the row's left end.
  auto frame = shell.UI().RevealRow(list, row);
  if (!frame) return Result::Refused("the list has no row " + std::to_string(row));
  // For a row from top 40 to bottom 60 the click falls at y 50, half an icon's width in from the
  // left.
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
  // A drop the button refuses is an outcome, not a failure: it is printed and the command
  // succeeds, so a script goes on.
  shell.Out() << "the " << Arg(c, 0) << " button " << (drag.accepted ? "accepted" : "refused")
              << " the drop\n";
  return Result::Ok();
}

Result Menu(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  std::vector<host::MenuItemInfo> items = shell.UI().MenuItems(shell.PanelWidget());
  // The bare command just lists the menu, and does so for a hidden panel as well.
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
  // The item's name in the resources, or its text as the menu shows it.
  std::optional<ActionID> action;
  // The loop goes through every item even after a match, because names has to be complete for the
  // refusal; of items with the same name the last one counts.
  std::vector<std::string> names;
  for (const host::MenuItemInfo& item : items) {
    if (item.separator) continue;
    if (item.name == Arg(c, 0)) action = item.action;
    if (!item.name.empty()) names.push_back(item.name);
  }
  // Texts are tried only when no name fits, so a name wins over another item's equal text. Names
  // must match exactly; texts may differ in case.
  if (!action) {
    for (const host::MenuItemInfo& item : items)
      if (!item.separator && Lower(item.text) == Lower(Arg(c, 0))) action = item.action;
  }
  if (!action) return Result::Refused("no menu item " + Arg(c, 0) + " (" + Choices(names) + ")");
  return shell.UI().RunMenuItem(shell.PanelWidget(), *action, Keys(c));
}

Result SavedRows(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(false); !r) return r;
  // The word is checked first because the call below compares it with small alone, and a misspelt
  // word would pass for normal.
  if (Arg(c, 0) != "small" && Arg(c, 0) != "normal")
    return Result::Refused("saved rows are small or normal, not " + Arg(c, 0));
  return shell.ReadPanelPreferences(Arg(c, 0) == "small");
}

Result Resize(Shell& shell, const ParsedCommand& c) {
  if (Result r = shell.NeedPanel(); !r) return r;
  auto width = ToReal(Arg(c, 0));
  auto height = ToReal(Arg(c, 1));
  // Zero is let through. The comparisons need no care for nan, since ToReal does not return it.
  if (!width || !height || *width < 0 || *height < 0)
    return Result::Refused("not a size: " + Arg(c, 0) + " " + Arg(c, 1));
  QdPoint taken;
  Result result = shell.UI().ResizePanel(shell.PanelWidget(), {*width, *height}, &taken);
  if (!result) return Result::Refused(result.message);
  // Prints the size ResizePanel reports back in taken, not the one asked for.
  shell.Out() << "panel size " << taken.x << " x " << taken.y << "\n";
  return Result::Ok();
}

}  // namespace kestrum::shell::commands
