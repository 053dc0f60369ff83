// The engine's fonts for the text of one SVG parse: requests go to the
// World's font book, every face used is registered once, and the faces'
// identities feed the hash that tells two loads of the same bytes apart.
//
// Contract: a request tries the SVG's own families (generic ones such as
// serif are skipped, names Unicode lower-cased), then the load's families
// in order; the weight is clamped to 100..900 and the named width mapped to
// thousandths. A fallback asks the book for a face that covers the
// character, resembling the first face tried. All state sits under one lock.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvel-library/foundations/world.h"
#include "orvel-library/text/font.h"
#include "parse.h"

namespace orvel::library::svg {

// ultra-condensed 500 ... ultra-expanded 2000; anything else 1000.
uint16_t stretch_of_width(std::string_view keyword);
bool is_generic_family(std::string_view name);

class SvgFontResolver {
 public:
  SvgFontResolver(const utils::Tracked<World>& world, std::span<const Str> families);

  // Points the options' font hooks at this resolver.
  void install(ParseOptions& options);

  std::optional<uint32_t> select(const FontRequest& request);
  std::optional<uint32_t> select_fallback(char32_t c, std::span<const uint32_t> tried);
  const Font* font(uint32_t id);
  Hash128 font_hash();

  // The font-book queries made, in order: "family@weight" with the family
  // lower-cased and the weight as asked.
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::optional<uint32_t> register_font(size_t index);
  const FontBook& book();

  std::mutex mutex_;
  const utils::Tracked<World>& world_;
  std::vector<std::string> families_;
  std::unordered_map<size_t, uint32_t> index_to_id_;
  std::deque<Font> fonts_;  // by id; a deque, so handed-out pointers stay valid
  Hasher hasher_;
  std::vector<std::string> asked_;
  const FontBook* book_ = nullptr;
};

}  // namespace orvel::library::svg
