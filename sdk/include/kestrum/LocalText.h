// Translated texts with values filled in: messages such as "3 styles deleted from Proof" whose
// words and word order each language chooses.
#pragma once

#include <kestrum/QdString.h>
#include <kestrum/Session.h>

#include <array>
#include <string_view>

/// The host's service for translated texts with values, reached with
/// `UtilsBoss::Query<ILocalTextUtils>()` (or through FillInLocalText() below).
///
/// A translated text marks where values go with positional parameters `^1` to `^9`. Each
/// language's table places them in the order its grammar needs, so one call serves every
/// locale:
///
///     "kStylesDeleted": "^1 styles deleted from ^2."          (en_US)
///     "kStylesDeleted": "Aus ^2 wurden ^1 Stile gelöscht."    (de_DE)
///
/// The values are filled in as given, in one pass: a value that itself holds `^1` is never read
/// as a parameter. A parameter with no value (`^3` when two are given) stays as it is, so that
/// a table that expects more values than the code passes shows where.
class KESTRUM_API ILocalTextUtils : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1665;

  /// text in the current locale with values[0] to values[count - 1] filled in for `^1` to
  /// `^count`. A translatable text that is not yet translated is translated first (a key that
  /// no table holds stays as the key, so that a missing text shows up as its key); any other
  /// text is used as it is. The result is marked translated: showing it does not translate it
  /// again. values may be null when count is 0.
  virtual QdString FillIn(const QdString& text, const std::string_view* values,
                          int32 count) const = 0;

 protected:
  virtual ~ILocalTextUtils();
};

/// text translated with values filled in, as ILocalTextUtils::FillIn does it; each value is
/// anything a std::string_view is made from (`std::string`, `const char*`, a literal). Numbers
/// are formatted by the caller. Without a running host, the text is given back as it is.
///
///     CAlert::WarningAlert(FillInLocalText(QdString("kStylesDeleted"),
///                                          std::to_string(count), documentName));
template <class... Values>
QdString FillInLocalText(const QdString& text, const Values&... values) {
  const std::array<std::string_view, sizeof...(Values)> list{std::string_view(values)...};
  auto utils = UtilsBoss::Query<ILocalTextUtils>();
  if (!utils) return text;
  return utils->FillIn(text, list.data(), static_cast<int32>(list.size()));
}
