// The commands on the host's own settings: the locale and the session data store.
#include <kestrum/SessionData.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "shell/CommandHandlers.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell::commands {
namespace {

using nlohmann::json;

std::string DescribeValue(const KestrumSessionDataValue& value) {
  // Indexed by which(), the zero-based position of the held type in the variant. The names must
  // therefore keep the order of the variant's types, and a type added there needs a name at the
  // same position here.
  static constexpr const char* kKinds[] = {"int8",  "int16", "int32",  "int16", "string", "uint64",
                                           "bytes", "uid",   "uint32", "real",  "uids"};
  std::ostringstream text;
  text << kKinds[value.which()] << " ";
  boost::apply_visitor(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QdString>) {
          // Goes through JSON so that quotes and control characters in the text come out escaped.
          text << Show(json(v.GetUTF8String()));
        } else if constexpr (std::is_same_v<T, KsByteString> ||
                             std::is_same_v<T, std::vector<UID>>) {
          json list = json::array();
          // Each item is converted to uint32, so bytes and UIDs both list as plain numbers.
          for (auto item : v) list.push_back(static_cast<uint32>(item));
          text << Show(list);
        } else if constexpr (std::is_same_v<T, int8>) {
          // An int8 sent straight to a stream prints as a character; widened first, 65 prints as
          // 65 and not as A.
          text << static_cast<int32>(v);
        } else {
          text << v;
        }
      },
      value);
  return text.str();
}

}  // namespace

// SetLocale reports success with an empty string, and any other text becomes the refusal.
Result Locale(Shell& shell, const ParsedCommand& c) {
  std::string refused = shell.GetHost().SetLocale(Arg(c, 0));
  return refused.empty() ? Result::Ok() : Result::Refused(refused);
}

Result SessionData(Shell& shell, const ParsedCommand& c) {
  KestrumSessionDataManager* store = KestrumSessionDataManager::GetInstance();
  if (!store) return Result::Refused("the host has no session data store");
  const std::string& verb = Arg(c, 0);
  // The table admits 2 to 4 arguments for all verbs, so the exact number is settled here: set 5
  // int32 needs a value, and get 5 x has one word too many.
  size_t need = verb == "set" ? 4 : 2;
  // Checked before the count, so a mistyped verb is named as the problem instead of drawing a
  // usage line for it.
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
    // A key with no value prints (none) and still succeeds, so a script can look at it without
    // failing.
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
  // The type word decides how the value is read: 7 is stored as a number under int32 and as text
  // under string.
  if (type == "int32") {
    auto v = ToInt(Arg(c, 3));
    if (!v) return Result::Refused("not an int32: " + Arg(c, 3));
    value = *v;
  } else if (type == "string") {
    value = QdString(Arg(c, 3));
  } else {
    return Result::Refused("a session value is int32 or string, not " + type);
  }
  // Reached only with a value of one of the two types, so a refusal here is the store's own.
  if (!store->Insert(key, value)) return Result::Refused("the store refused key " + Arg(c, 1));
  return Result::Ok();
}

}  // namespace kestrum::shell::commands
