// The world of the `orvel` tool and of black-box tests: project files under
// one root folder, packages under a package folder, fonts from font
// folders and a fixed date. Sources are read and parsed once per file id;
// every operation is safe to call from several threads.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"

namespace orvel::tool {

struct TestWorldOptions {
  const library::Library* library = nullptr;
  std::filesystem::path root;                        // the project folder
  std::optional<std::filesystem::path> package_dir;  // DIR/<namespace>/<name>/<version>/
  std::vector<std::filesystem::path> font_dirs;
  // Today as days since 1970-01-01 and seconds of the day (UTC).
  int64_t today_days = 19723;  // 2024-01-01
  int64_t today_seconds = 12 * 3600;
  // A world without a clock, as the application's is: today answers nothing.
  bool no_today = false;
};

class TestWorld : public library::World {
 public:
  // `main` is the main file's path inside the root.
  TestWorld(TestWorldOptions options, syntax::FileId main);

  const library::Library& library() const override;
  const library::FontBook& font_book() const override;
  syntax::FileId main() const override { return main_; }
  library::SourceAnswer source(syntax::FileId id) const override;
  library::FileAnswer file(syntax::FileId id) const override;
  std::optional<library::Font> font(std::size_t index) const override;
  std::optional<library::Datetime> today(std::optional<library::Duration> offset) const override;

  // The real path of a file id, or why there is none.
  support::Result<std::filesystem::path, library::FileError> resolve(syntax::FileId id) const;

 private:
  support::Result<std::string, library::FileError> read(syntax::FileId id) const;

  TestWorldOptions options_;
  syntax::FileId main_;
  mutable std::mutex mutex_;
  mutable std::map<uint16_t, library::SourceAnswer> sources_;
  // The faces of the font folders, in the book's order, read on first use.
  struct Face {
    library::Rc<library::ByteSource> bytes;
    uint32_t index = 0;
    library::FontInfo info;
  };
  void load_faces() const;
  const library::FontBook& book_locked() const;

  mutable std::optional<library::Rc<const library::FontBook>> book_;
  mutable std::vector<Face> faces_;
  mutable std::vector<std::optional<library::Font>> fonts_;
};

// A file id for a path relative to the root (or absolute within it).
support::Result<syntax::FileId, std::string> project_file_id(const std::filesystem::path& root,
                                                             const std::filesystem::path& file);

}  // namespace orvel::tool
