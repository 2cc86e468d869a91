// The commands scripts check the state with: state, expect, expect-json, expect-count and
// expect-error.
#include <ostream>

#include "core/JsonText.h"
#include "shell/CommandHandlers.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell::commands {
namespace {

using nlohmann::json;

// The state's part at a pointer, made alone: a check costs what the value it reads costs.
Result PointerAt(const Shell& shell, const std::string& text, json& found) {
  try {
    std::optional<json> part = StateAt(shell, text);
    if (!part) return Result::Refused("the state has nothing at " + text);
    found = std::move(*part);
  } catch (const json::exception&) {
    return Result::Refused("not a JSON pointer: " + text + " (write /panel/rows/0)");
  }
  return Result::Ok();
}

Result Compare(Shell& shell, const std::string& pointer, const json& expected) {
  json found;
  const json* actual = &found;
  if (Result r = PointerAt(shell, pointer, found); !r) return r;
  if (*actual != expected)
    return Result::Refused("expected " + pointer + " to be " + Show(expected) + ", it is " +
                           Show(*actual));
  return Result::Ok();
}

// A word read as JSON, with the bounds of any text from outside: the value is compared and
// printed recursively. nullopt for text that is no JSON at all.
std::optional<json> ReadJson(const std::string& text, std::string& refusal) {
  host::ParsedJson parsed = host::ParseJsonText(text);
  if (parsed) return std::move(parsed.Value());
  const host::JsonTextFault& fault = parsed.Fault();
  if (!fault.malformed)
    refusal = fault.reason + " at " +
              (fault.line > 1 ? "line " + std::to_string(fault.line) + ", " : std::string()) +
              "column " + std::to_string(fault.column) + " of the value";
  return std::nullopt;
}

// expect-error runs its command inside itself: nested, it would recurse once per level.
constexpr int kExpectErrorNesting = 4;

}  // namespace

Result State(Shell& shell, const ParsedCommand& c) {
  if (c.args.empty()) {
    WriteState(shell, shell.Out());
    shell.Out() << "\n";
    return Result::Ok();
  }
  json shown;
  if (Result r = PointerAt(shell, Arg(c, 0), shown); !r) return r;
  shell.Out() << Show(shown, 2) << "\n";
  return Result::Ok();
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
  json found;
  const json* actual = &found;
  if (Result r = PointerAt(shell, Arg(c, 0), found); !r) return r;
  if (!actual->is_array() && !actual->is_object())
    return Result::Refused(Arg(c, 0) + " is not a list: " + Show(*actual));
  if (static_cast<int32>(actual->size()) != *count)
    return Result::Refused("expected " + Arg(c, 0) + " to hold " + Arg(c, 1) + ", it holds " +
                           std::to_string(actual->size()) + ": " + Show(*actual));
  return Result::Ok();
}

Result ExpectError(Shell& shell, const ParsedCommand& c) {
  // Counted before anything runs, so that this is what the line gets.
  int nesting = 1;
  for (size_t at = 1; at < c.args.size(); at += 2, ++nesting) {
    while (at < c.args.size() && IsModifierWord(c.args[at])) ++at;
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
    return Result::Refused(inner.command.name + " failed but changed the state: " + Show(patch));
  }
  shell.Out() << "refused as expected: " << result.message << "\n";
  return Result::Ok();
}

}  // namespace kestrum::shell::commands
