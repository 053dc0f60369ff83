/*
 * Parses the embedded locale files into one shared LocaleSet on the first call and returns a
 * reference to that same set afterwards.
 */
#include <mutex>
#include <optional>

#include "lw-csl/locale.h"
#include "support/embedded_file.h"
#include "support/expect.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> csl_locales();
}  // namespace lw::embedded

namespace lw::csl {

const LocaleSet& builtin_locales() {
  static std::once_flag once;
  static std::optional<LocaleSet> set;
  // Concurrent first callers wait here until emplace has run, so the dereference below finds a
  // filled optional.
  std::call_once(once, [] {
    std::vector<Locale> locales;
    for (const support::EmbeddedFile& file : lw::embedded::csl_locales()) {
      auto locale = parse_locale({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()});
      support::expect(locale.ok(), "a built-in locale parses");
      locales.push_back(std::move(locale).value());
    }
    set.emplace(std::move(locales));
  });
  return *set;
}

}  // namespace lw::csl
