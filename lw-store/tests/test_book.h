// A book in a temporary folder with a binder laid out by the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lw-json/json.h"

#include "lw-store/create_book.h"
#include "lw-store/open_book.h"
#include "lw-store/project_file.h"
#include "lw-store/store_error.h"
#include "support/temp_folder.h"

namespace lw::store::testing {

// One binder entry: id, kind, level (-1 for none), title and the paragraphs
// of its chapter document (nullopt: no chapter file at all).
struct Entry {
  std::string id;
  std::string kind = "chapter";
  int level = -1;
  std::string title = {};
  std::optional<std::vector<std::string>> paragraphs = std::vector<std::string>{};
};

// The user sentence of a failed result, "(ok)" for success.
template <class R>
std::string sentence(const R& r) {
  return r.ok() ? std::string("(ok)") : user_message(r.error());
}

// front F, chapter A, scene A1, scene A2, chapter B, back Z
inline std::vector<Entry> standard_binder() {
  return {{"F", "front"}, {"A"}, {"A1", "chapter", 2}, {"A2", "chapter", 2}, {"B"}, {"Z", "back"}};
}

inline nlohmann::json paragraphs_doc(const std::vector<std::string>& paras) {
  nlohmann::json content = nlohmann::json::array();
  for (const auto& p : paras) {
    content.push_back({{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", p}}}}});
  }
  return {{"type", "doc"}, {"content", content}};
}

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_text(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.emplace("lwstore-");
    dir_ = root_->path() / "book.lwstudio";
    auto made = create_book(dir_, "Book", "Author");
    ASSERT_TRUE(made.ok());
    book_.emplace(std::move(made).value());
  }
  void TearDown() override {
    book_.reset();
    root_.reset();
  }

  OpenBook& book() { return *book_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Replaces the binder with `entries` (files 0001-<id>.json, ...) and writes
  // project.json.
  void lay_out(const std::vector<Entry>& entries) {
    std::filesystem::remove_all(dir_ / "units");
    std::filesystem::create_directories(dir_ / "units");
    book().project.units.clear();
    int n = 0;
    for (const Entry& e : entries) {
      UnitRef u;
      u.id = e.id;
      char num[12];  // room for any int, so an optimised build sees no truncation
      std::snprintf(num, sizeof num, "%04d", ++n);
      u.file = std::string(num) + "-" + e.id + ".json";
      u.kind = e.kind;
      u.title = e.title.empty() ? e.id : e.title;
      if (e.level >= 0) u.level = static_cast<std::uint8_t>(e.level);
      if (e.paragraphs) {
        write_text(dir_ / "units" / u.file, paragraphs_doc(*e.paragraphs).dump());
      }
      book().project.units.push_back(std::move(u));
    }
    ASSERT_TRUE(write_project_json(book()).ok());
  }

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& u : book_->project.units) out.push_back(u.id);
    return out;
  }

 private:
  std::optional<support::TempFolder> root_;
  std::filesystem::path dir_;
  std::optional<OpenBook> book_;
};

}  // namespace lw::store::testing
