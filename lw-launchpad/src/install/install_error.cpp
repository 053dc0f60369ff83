#include <locale.h>
#include <string.h>

#include "lw-launchpad/install_error.h"

namespace lw::launchpad {

std::string_view InstallError::code() const {
  switch (kind) {
    case Kind::NoPayload: return "no_payload";
    case Kind::AppRunning: return "app_running";
    case Kind::Disk: return "disk";
    case Kind::System: return "system";
  }
  return "disk";
}

std::string system_error_text(int errno_value) {
  // The C locale's wording, whatever the user's language: the page words the
  // message for the user, this text only goes with it as detail.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  std::string text = c_locale ? strerror_l(errno_value, c_locale) : strerror(errno_value);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                           text.back() == '\t'))
    text.pop_back();
  return text + " (os error " + std::to_string(errno_value) + ")";
}

}  // namespace lw::launchpad
