// The author's format settings for one book: defaults, and the correction of
// every value against the chosen built-in print profile.
#pragma once

#include <string>

#include "lw-layout/profile.h"

namespace lw::layout {

// The page size of the custom profile, inches.
struct Size {
  double w = 6;
  double h = 9;
  bool operator==(const Size&) const = default;
};

// The page margins of the custom profile, inches; inside is the binding side.
struct CustomMargins {
  double top = 0.8;
  double bottom = 0.8;
  double inside = 0.875;
  double outside = 0.6;
  bool operator==(const CustomMargins&) const = default;
};

// Fields in the order of their JSON keys; the initialisers are the defaults.
struct FormatSettings {
  std::string profile = "kdp-paperback";
  std::string trim = "6x9";
  Size custom_trim;
  CustomMargins custom_margins;
  std::string font = "garamond";
  double font_size = 11.5;
  bool chapter_numbers = false;
  bool drop_caps = true;
  bool justify = true;
  bool hyphenate = true;
  std::string scene_break = "ornament";
  std::string running_head = "chapter";
  std::string chapter_opener = "classic";
  bool keep_lines = true;
  bool bleed = false;
  std::string margin_size = "comfortable";
  bool title_page = true;
  bool copyright_page = true;
  bool half_title = false;
  bool print_contents = false;
  std::string copyright_text;
  std::string contact;
  std::string short_title;
  bool blind = false;
  bool end_marker = true;
  std::string dedication;
  std::string language = "en";
  std::string description;
  std::string cover;
  bool contents_page = true;
  std::string book_id;
  bool operator==(const FormatSettings&) const = default;
};

// The settings of a new book, and of every key a JSON form leaves out.
FormatSettings default_settings();

// Brings every value into its accepted set or range for the chosen profile
// (an unknown profile becomes "kdp-paperback") and returns that profile.
// Never fails: what cannot be kept is replaced silently.
Profile resolve_settings(FormatSettings& settings);

}  // namespace lw::layout
