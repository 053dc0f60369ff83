// One font face prepared for embedding: its outlines' kind, the values of
// its font descriptor, its advances, and subsetting that keeps glyph ids.
//
// Contract: a program is immutable once loaded and holds the face's bytes
// (through the owner given at load) for as long as it lives, so one program
// may be shared by every export of the process and subset from several
// threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvel::pdf {

class FontProgram {
 public:
  // TrueType outlines embed whole (FontFile2); CFF outlines as their table
  // (FontFile3). CFF2 outlines have no embedding here.
  enum class Outlines : std::uint8_t { TrueType, Cff, Cff2 };

  // Nothing when the bytes hold no face at `index` with outlines.
  static std::shared_ptr<const FontProgram> load(std::span<const std::uint8_t> bytes,
                                                 std::shared_ptr<const void> owner, std::uint32_t index,
                                                 std::string family);
  ~FontProgram();
  FontProgram(const FontProgram&) = delete;
  FontProgram& operator=(const FontProgram&) = delete;

  Outlines outlines() const { return outlines_; }
  // Printable ASCII without PDF delimiters, never empty.
  const std::string& postscript_name() const { return postscript_name_; }
  const std::string& family() const { return family_; }
  double units_per_em() const { return upem_; }
  std::uint32_t glyph_count() const { return static_cast<std::uint32_t>(advances_.size()); }
  // Font units; 0 for a glyph the face lacks.
  std::int32_t advance(std::uint16_t glyph) const {
    return glyph < advances_.size() ? advances_[glyph] : 0;
  }

  // Descriptor values in font units (angles in degrees).
  struct Descriptor {
    std::int32_t bbox[4] = {0, 0, 0, 0};
    float italic_angle = 0;
    std::int32_t ascent = 0, descent = 0, cap_height = 0, stem_v = 0;
    std::uint32_t flags = 0;
  };
  const Descriptor& descriptor() const { return descriptor_; }

  // The subset holding these glyphs (and glyph 0) at their own ids: a whole
  // font file for TrueType outlines, the CFF table for CFF ones. Nothing
  // when the face cannot be subset.
  std::optional<std::string> subset(const std::vector<std::uint16_t>& glyphs) const;

 private:
  FontProgram() = default;
  struct Face;
  std::unique_ptr<Face> face_;
  std::shared_ptr<const void> owner_;
  Outlines outlines_ = Outlines::TrueType;
  std::string postscript_name_, family_;
  double upem_ = 1000;
  std::vector<std::int32_t> advances_;
  Descriptor descriptor_;
};

}  // namespace orvel::pdf
