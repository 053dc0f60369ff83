// A throw-away book folder for the side-file tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace lw::store::testing {

class TempBook {
 public:
  TempBook() {
    // mkdtemp writes the final name over the six X's in the buffer it gets, so the template must
    // be a writable string; the result is copied into dir_ before tmpl ends.
    std::string tmpl = (std::filesystem::temp_directory_path() / "lw-side-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  ~TempBook() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  TempBook(const TempBook&) = delete;
  TempBook& operator=(const TempBook&) = delete;

  const std::filesystem::path& path() const { return dir_; }

  void write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(dir_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(dir_ / rel); }

 private:
  std::filesystem::path dir_;
};

}  // namespace lw::store::testing
