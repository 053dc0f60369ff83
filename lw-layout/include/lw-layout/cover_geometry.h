// The geometry of a wrap-around paperback cover for one print profile: spine
// width, sheet size, panels, safe areas, barcode area, the spine-text rule
// and advice notes. A pure computation over the built-in profiles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lw-layout/interface_language.h"
#include "support/result.h"

namespace lw::layout {

// All lengths in inches.
struct CoverInput {
  std::string profile;
  double trim_w = 0;
  double trim_h = 0;
  std::uint32_t pages = 0;  // as the author typed it
  std::optional<std::string> paper;
  std::optional<double> spine_in;  // typed, e.g. from a printer's own template
  bool operator==(const CoverInput&) const = default;
};

// A rectangle of the sheet from its top-left corner (bleed included), y down.
struct CoverBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  bool operator==(const CoverBox&) const = default;
};

struct SpineText {
  bool allowed = false;
  double clearance_in = 0;  // filled in even when text is not allowed
  std::string note;
  bool operator==(const SpineText&) const = default;
};

struct CoverGeometry {
  std::string profile_id;
  std::string profile_name;
  std::uint32_t pages = 0;  // rounded up to even
  double spine_in = 0;      // 4 decimal places
  double spine_mm = 0;      // 2 decimal places
  std::string spine_basis;
  double bleed_in = 0;
  double trim_w = 0;
  double trim_h = 0;
  double full_w = 0;
  double full_h = 0;
  CoverBox back;
  CoverBox spine;
  CoverBox front;
  CoverBox back_safe;
  CoverBox front_safe;
  CoverBox barcode;
  bool barcode_verified = false;
  SpineText spine_text;
  std::vector<std::string> notes;  // in the interface language
  std::string source_url;
  bool source_verified = false;
  std::optional<std::string> checked_on;
  std::optional<std::string> source_notes;
  bool operator==(const CoverGeometry&) const = default;
};

// The answer, or one English sentence for the author saying what is wrong.
support::Result<CoverGeometry, std::string> cover_geometry_core(const CoverInput& input,
                                                                UiLanguage language);
inline support::Result<CoverGeometry, std::string> cover_geometry_core(const CoverInput& input) {
  return cover_geometry_core(input, ui_language());
}

}  // namespace lw::layout
