/*
 * Looks up a text by key in the host's translations and puts values in place of its marks ^1 to
 * ^9. LocalText does both steps for host code. Plug-ins get the filling alone, through a boss
 * class that InstallLocalTextUtils defines, backs with an implementation and registers as a
 * utility.
 */
#include "core/LocalTexts.h"

#include <kestrum/LocalText.h>

namespace kestrum::host {

std::string FillIn(std::string_view pattern, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    // With the single value "a", "^1 of ^2" becomes "a of ^2": a mark without a value is copied as
    // it stands, and so is a ^ at the very end. Only one digit counts, so "^12" is the first value
    // followed by "2". Inserted values are not scanned again.
    if (pattern[i] == '^' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      if (n < values.size()) {
        out += values[n];
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string LocalText(const Host& host, const std::string& key,
                      const std::vector<std::string>& values) {
  // A key without a translation serves as its own pattern, so its marks are filled too.
  return FillIn(host.Translate(key).value_or(key), values);
}

NumberForm NumberFormOf(const std::string& locale) {
  // The pseudo-locale is English bracketed: it writes numbers as en_US does.
  if (locale.rfind("de", 0) == 0) return {',', '.'};
  return {'.', ','};
}

namespace {

// Plug-ins fill their texts in as the host fills its own.
class LocalTextUtils final : public CQdUnknown<ILocalTextUtils> {
 public:
  using CQdUnknown::CQdUnknown;
  QdString FillIn(const QdString& text, const std::string_view* values,
                  int32 count) const override {
    std::vector<std::string> filled;
    // A null array or a count of zero or less leaves the list empty, and every mark then stays in
    // the text.
    if (values && count > 0) filled.assign(values, values + count);
    QdString out(kestrum::host::FillIn(text.GetDisplayString(), filled));
    out.SetTranslatable(kFalse);
    return out;
  }
};

}  // namespace

void InstallLocalTextUtils(Host& host) {
  host.Objects().DefineBossClass({kLocalTextUtilsBoss,
                                  0,
                                  "kLocalTextUtilsBoss",
                                  {{ILocalTextUtils::kDefaultIID, kLocalTextUtilsImpl}}});
  host.Objects().RegisterHostImplementation<LocalTextUtils>(kLocalTextUtilsImpl);
  host.RegisterUtility(ILocalTextUtils::kDefaultIID, kLocalTextUtilsBoss);
}

}  // namespace kestrum::host

ILocalTextUtils::~ILocalTextUtils() = default;
