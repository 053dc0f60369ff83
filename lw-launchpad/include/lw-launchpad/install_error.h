// The installer's one error record and its one progress record, shared by
// every step of an installation and a removal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lw::launchpad {

struct InstallError {
  enum class Kind {
    NoPayload,   // the carried archive cannot be opened or holds no entries
    AppRunning,  // a file was not replaced or removed because the program runs
    Disk,        // any other failure; `detail` says which
    System,      // a desktop step (entry, icon, uninstall record) failed; `detail` says why
  };
  Kind kind = Kind::Disk;
  std::string detail;

  static InstallError no_payload() { return {Kind::NoPayload, {}}; }
  static InstallError app_running() { return {Kind::AppRunning, {}}; }
  static InstallError disk(std::string detail) { return {Kind::Disk, std::move(detail)}; }
  static InstallError system(std::string detail) { return {Kind::System, std::move(detail)}; }

  // "no_payload", "app_running", "disk" or "system".
  std::string_view code() const;

  bool operator==(const InstallError&) const = default;
};

inline constexpr std::string_view kStepCopy = "copy";
inline constexpr std::string_view kStepShortcuts = "shortcuts";
inline constexpr std::string_view kStepRegister = "register";
inline constexpr std::string_view kStepFinish = "finish";

struct Progress {
  std::uint8_t percent = 0;  // 0 to 100
  std::string_view step;     // one of the kStep texts above
  bool operator==(const Progress&) const = default;
};

// Called synchronously on the working thread at the start of each step and
// after every piece of data extracted.
using ProgressSink = std::function<void(Progress)>;

// The system's message for `errno_value` in the C locale, trailing white
// space removed, then " (os error N)": "No such file or directory (os error 2)".
std::string system_error_text(int errno_value);

}  // namespace lw::launchpad
