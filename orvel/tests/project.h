// A project folder for one test: files written under a fresh temporary
// root, compiled through the tool's test world on the standard library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "orvel/standard_library.h"
#include "test_world.h"

namespace orvel::testing {

class Project {
 public:
  Project() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("orvel-compile-" + std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~Project() { std::filesystem::remove_all(root_); }
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }

  tool::TestWorldOptions options() const {
    tool::TestWorldOptions options;
    options.library = &standard_library();
    options.root = root_;
#ifdef LW_FONT_DIR
    options.font_dirs.push_back(LW_FONT_DIR);
#endif
    return options;
  }
  syntax::FileId id(const std::string& name) const {
    auto id = tool::project_file_id(root_, root_ / name);
    EXPECT_TRUE(id.ok());
    return id.ok() ? *id : syntax::FileId{};
  }
  // A world whose main file is `name`.
  std::unique_ptr<tool::TestWorld> world(const std::string& name) const {
    return std::make_unique<tool::TestWorld>(options(), id(name));
  }

 private:
  std::filesystem::path root_;
};

}  // namespace orvel::testing
