// The sample novel as the layout gets it: the fixture book folder
// (fixtures/the-salt-road.lwstudio, the chapters the demo makes from
// examples/the-salt-road) copied into a temporary folder, opened, its binder
// flattened and its pictures read, as a layout command does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "lw-layout/book_data.h"
#include "lw-store/book_order.h"
#include "lw-store/open_book.h"
#include "lw-store/pictures.h"
#include "support/test_paths.h"

namespace lw::layout::testing {

inline std::filesystem::path copy_sample_book(const std::filesystem::path& into) {
  std::filesystem::path fixture = support::test_dir();
  fixture.append("fixtures").append("the-salt-road.lwstudio");
  const std::filesystem::path folder = into / "the-salt-road.lwstudio";
  std::filesystem::copy(fixture, folder, std::filesystem::copy_options::recursive);
  return folder;
}

inline BookInput sample_input(const std::filesystem::path& folder) {
  auto opened = store::open_book(folder);
  EXPECT_TRUE(opened) << "the fixture book opens";
  const store::OpenBook& book = opened.value().book;
  BookInput input;
  input.title = book.project.meta.title;
  input.author = book.project.meta.author;
  input.units = store::flatten_binder(book).value();
  for (const auto& entry : std::filesystem::directory_iterator(folder / "assets")) {
    const std::string name = entry.path().filename().string();
    input.pictures.emplace(name, store::read_picture_file(folder, name).value());
  }
  input.year = 2026;
  return input;
}

}  // namespace lw::layout::testing
