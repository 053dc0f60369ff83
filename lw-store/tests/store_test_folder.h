// A throw-away folder for the store's foundation and opening tests, and a
// pinned clock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lw-store/clock.h"
#include "lw-store/open_book.h"
#include "lw-store/write_atomic.h"
#include "support/temp_folder.h"

namespace lw::store::testing {

// The shared temporary folder with the file helpers these tests use.
class TestFolder {
 public:
  const std::filesystem::path& path() const { return dir_; }
  // The folder as an open book, for the store operations that take one. It
  // takes no lock: its files would show in the folder listings these tests
  // compare, and no second process competes here.
  OpenBook& open() { return book_; }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }

  void write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(dir_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(dir_ / rel); }
  // Names in a folder (relative), sorted.
  std::vector<std::string> names(const std::string& rel = "") const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / rel, ec))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  support::TempFolder folder_{"lw-store-"};
  const std::filesystem::path& dir_ = folder_.path();
  OpenBook book_{dir_, {}, {}, kDefaultBackupPolicy};
};

// Pins the store's clock for the life of the object.
class PinnedClock {
 public:
  explicit PinnedClock(std::uint64_t ms) : ms_(ms) {
    set_clock_for_testing([this] { return ms_; });
  }
  ~PinnedClock() { set_clock_for_testing(nullptr); }
  void advance(std::uint64_t ms) { ms_ += ms; }
  std::uint64_t now() const { return ms_; }

 private:
  std::uint64_t ms_;
};

// Fault hooks of write_atomic for the life of the object.
class HooksGuard {
 public:
  explicit HooksGuard(WriteAtomicHooks hooks) {
    set_write_atomic_hooks_for_testing(std::move(hooks));
  }
  ~HooksGuard() { set_write_atomic_hooks_for_testing({}); }
};

// True when a temporary of write_atomic lies anywhere below `dir`.
inline bool any_temporary(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".lwtmp-") != std::string::npos) return true;
  return false;
}

}  // namespace lw::store::testing
