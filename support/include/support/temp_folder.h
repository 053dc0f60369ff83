// A fresh folder of its own under the system's temporary folder, removed
// with everything in it when the object goes. Tests of every library take
// their throw-away books and files from it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "support/expect.h"

namespace support {

class TempFolder {
 public:
  // The folder's name is `prefix` and six random characters, so runs that
  // share /tmp never meet.
  explicit TempFolder(std::string_view prefix = "lw-") {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    expect(::mkdtemp(tmpl.data()) != nullptr, "a temporary folder can be made");
    path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace support
