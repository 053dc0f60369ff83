/*
 * Answers the SVG parser's font requests from the World's font book and keeps the faces it hands
 * out. select and select_fallback get an index from the book, register_font turns it into an id
 * that is also the face's place in fonts_, and font leads from the id back to the face. Reads of
 * the book and of faces are recorded on the tracked World, so that a memoized load can be checked
 * against them. The private helpers take no lock themselves and rely on their caller holding the
 * mutex.
 */
#include "svg_fonts.h"

#include <algorithm>
#include <string>

#include "orvel-library/text/case.h"
#include "orvel-library/text/font_book.h"
#include "orvel-utils/utf8.h"

namespace orvel::library::svg {

uint16_t stretch_of_width(std::string_view keyword) {
  static constexpr std::pair<std::string_view, uint16_t> kWidths[] = {
      {"ultra-condensed", 500}, {"extra-condensed", 625}, {"condensed", 750},
      {"semi-condensed", 875},  {"normal", 1000},         {"semi-expanded", 1125},
      {"expanded", 1250},       {"extra-expanded", 1500}, {"ultra-expanded", 2000}};
  for (auto [name, value] : kWidths)
    if (keyword == name) return value;
  return 1000;
}

bool is_generic_family(std::string_view name) {
  static constexpr std::string_view kGeneric[] = {"serif",     "sans-serif", "monospace", "cursive",
                                                  "fantasy",   "system-ui",  "emoji",     "math",
                                                  "fangsong",  "ui-serif",   "ui-sans-serif",
                                                  "ui-monospace", "ui-rounded"};
  return std::find(std::begin(kGeneric), std::end(kGeneric), name) != std::end(kGeneric);
}

// The World is held by reference and must outlive the resolver. The family names are copied and
// later looked up as given, without the lower-casing that the SVG's own names get.
SvgFontResolver::SvgFontResolver(const utils::Tracked<World>& world, std::span<const Str> families)
    : world_(world) {
  for (const Str& f : families) families_.push_back(f.str());
}

// The hooks capture this, so the resolver must stay alive and in place for as long as the options
// are used.
void SvgFontResolver::install(ParseOptions& options) {
  options.select_font = [this](const FontRequest& r) { return select(r); };
  options.select_fallback = [this](char32_t c, std::span<const uint32_t> tried) { return select_fallback(c, tried); };
  options.font_of = [this](uint32_t id) { return font(id); };
}

const FontBook& SvgFontResolver::book() {
  // The query is recorded on first use only; later calls reuse the pointer.
  if (!book_) {
    WorldCall call{WorldCall::Op::FontBook, 0, std::nullopt};
    world_.record(call, world_call_answer(world_.get(), call));
    book_ = &world_.get().font_book();
  }
  return *book_;
}

std::optional<uint32_t> SvgFontResolver::register_font(size_t index) {
  // A face that is already registered keeps its id and is neither read nor hashed again.
  if (auto it = index_to_id_.find(index); it != index_to_id_.end()) return it->second;
  std::optional<Font> font = world_.get().font(index);
  // The answer's hash as the World's tracking computes it.
  world_.record(WorldCall{WorldCall::Op::Font, index, std::nullopt}, utils::hash128([&](Hasher& h) {
                  h.write_bool(font.has_value());
                  if (font) h.write_hash(font->hash());
                }));
  if (!font) return std::nullopt;
  // Faces enter the hash in the order of their first use, so the same faces met in another order
  // hash differently.
  hasher_.write_hash(font->hash());
  // Taken before the push, so the id equals the position the face is about to get.
  auto id = static_cast<uint32_t>(fonts_.size());
  fonts_.push_back(std::move(*font));
  index_to_id_.emplace(index, id);
  return id;
}

std::optional<uint32_t> SvgFontResolver::select(const FontRequest& request) {
  std::lock_guard lock(mutex_);
  FontVariant variant;
  variant.weight = std::clamp<uint16_t>(request.weight, 100, 900);
  variant.style = request.style;
  variant.stretch = stretch_of_width(request.stretch);
  auto try_family = [&](const std::string& lower) -> std::optional<uint32_t> {
    // Noted before the lookup, so families the book does not have are listed too.
    asked_.push_back(lower + "@" + std::to_string(variant.weight));
    std::optional<size_t> index = font_book_select(book(), lower, variant);
    if (!index) return std::nullopt;
    // A face that the book lists but the World cannot load gives an empty result, and the search
    // moves on to the next family.
    return register_font(*index);
  };
  for (const std::string& family : request.families) {
    if (is_generic_family(family)) continue;
    if (auto id = try_family(case_convert(family, LetterCase::Lower))) return id;
  }
  for (const std::string& family : families_)
    if (auto id = try_family(family)) return id;
  return std::nullopt;
}

std::optional<uint32_t> SvgFontResolver::select_fallback(char32_t c, std::span<const uint32_t> tried) {
  std::lock_guard lock(mutex_);
  FontVariant variant;
  const FontInfo* like = nullptr;
  if (!tried.empty() && tried[0] < fonts_.size()) {
    const FontInfo& info = fonts_[tried[0]].info();
    variant = info.variant;
    like = &info;
  }
  std::string text;
  utils::append_utf8(text, c);
  std::optional<size_t> index = font_book_select_fallback(book(), like, variant, text);
  if (!index) return std::nullopt;
  std::optional<uint32_t> id = register_font(*index);
  // Getting back a face that was already tried counts as finding none, since it would bring the
  // caller nothing new.
  if (!id || std::find(tried.begin(), tried.end(), *id) != tried.end()) return std::nullopt;
  return id;
}

const Font* SvgFontResolver::font(uint32_t id) {
  std::lock_guard lock(mutex_);
  return id < fonts_.size() ? &fonts_[id] : nullptr;
}

Hash128 SvgFontResolver::font_hash() {
  std::lock_guard lock(mutex_);
  // Zero when no text asked for a font.
  if (fonts_.empty()) return Hash128{};
  // Finishing a copy leaves hasher_ open for faces registered later.
  Hasher copy = hasher_;
  return copy.finish();
}

}  // namespace orvel::library::svg
