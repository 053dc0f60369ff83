// Print profiles: what a printer or publishing target accepts. The five
// built-in profiles are JSON documents compiled into the program and read
// afresh on every call, so callers own and may change what they receive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace lw::layout {

// Every length is in inches; page counts and pixel sizes are 32-bit counts.

struct TrimSize {
  std::string id;
  std::string label;
  double w = 0;
  double h = 0;
  bool operator==(const TrimSize&) const = default;
};

// One row of the inside-margin table, pages `from` to `to` inclusive.
struct GutterBand {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  double inside = 0;
  bool operator==(const GutterBand&) const = default;
};

struct Comfortable {
  double outside = 0;
  double top = 0;
  double bottom = 0;
  double inside_extra = 0;
  bool operator==(const Comfortable&) const = default;
};

struct Margins {
  bool mirrored = false;
  double min_outside = 0;
  double min_top = 0;
  double min_bottom = 0;
  std::vector<GutterBand> gutter_by_pages;
  Comfortable comfortable;
  bool operator==(const Margins&) const = default;
};

struct PageRange {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  bool operator==(const PageRange&) const = default;
};

struct PdfNote {
  std::optional<std::string> preferred_standard;
  std::optional<std::string> note;
  bool operator==(const PdfNote&) const = default;
};

// An ebook cover image, sizes in pixels.
struct CoverRules {
  std::uint32_t ideal_w = 0;
  std::uint32_t ideal_h = 0;
  std::uint32_t min_w = 0;
  std::uint32_t min_h = 0;
  std::uint32_t max_side = 0;
  double min_ratio = 0;
  std::uint64_t soft_max_bytes = 0;
  bool operator==(const CoverRules&) const = default;
};

struct EbookRules {
  CoverRules cover;
  bool operator==(const EbookRules&) const = default;
};

struct Paper {
  std::string id;
  std::string name;
  double inch_per_page = 0;
  bool operator==(const Paper&) const = default;
};

struct SpineRules {
  std::string mode;  // "perPage" or "fromTemplate"
  std::vector<Paper> papers;
  std::optional<std::string> default_paper;
  std::uint32_t min_pages_for_text = 0;
  double text_clearance_in = 0;
  double narrow_below_in = 0;  // 0: no narrow rule
  double text_clearance_narrow_in = 0;
  bool operator==(const SpineRules&) const = default;
};

struct BarcodeRules {
  double width_in = 0;
  double height_in = 0;
  double margin_in = 0;
  std::string placement;  // "back-lower-right"; anything else is centred
  bool verified = false;
  bool operator==(const BarcodeRules&) const = default;
};

struct Source {
  std::string url;
  bool verified = false;
  std::optional<std::string> checked_on;
  std::optional<std::string> notes;
  bool operator==(const Source&) const = default;
};

struct PrintCoverRules {
  double bleed_in = 0;
  SpineRules spine;
  double safe_in = 0;
  BarcodeRules barcode;
  Source source;
  bool operator==(const PrintCoverRules&) const = default;
};

struct Profile {
  std::string id;
  std::string name;
  std::string kind;  // "print", "submission", "ebook" or "custom"
  std::string summary;
  std::vector<TrimSize> trim_sizes;
  std::string default_trim;
  Margins margins;
  std::optional<PageRange> page_count;
  PdfNote pdf;
  std::optional<EbookRules> ebook;
  std::optional<double> interior_bleed_in;
  std::optional<PrintCoverRules> print_cover;
  Source source;
  bool operator==(const Profile&) const = default;
};

// The five built-in profiles in their fixed order: kdp-paperback,
// ingramspark-paperback, manuscript-vellor, ebook-epub3, custom.
std::vector<Profile> builtin_profiles();

// The built-in profile whose id equals `id` byte for byte.
std::optional<Profile> find_profile(std::string_view id);

// The minimum inside margin for `pages`: the first band holding the count;
// below the first band that band, above every band the last one.
double gutter_band_for(std::uint32_t pages, const std::vector<GutterBand>& bands);

// A band reaching this page count or beyond counts as open-ended.
inline constexpr std::uint32_t kOpenEndedBand = 9000;

// The embedded JSON text of the built-in profiles, in list order.
const std::vector<std::string_view>& builtin_profile_documents();

}  // namespace lw::layout
