// Run shaping: one run of a paragraph (one embedding level, one script)
// into glyphs, walking the font families with fallback, then word spacing,
// tracking, CJK punctuation and justification limits applied per glyph.
//
//   ShapedText run = shape_run(engine, fonts, 0, "Hello", styles, Dir::Ltr, lang, std::nullopt);
//
// Contract: never fails; characters no font covers give missing-glyph
// records of the first unrestricted font tried, or no glyphs when no font
// is there at all. Shaping plans are memoized process-wide by font identity
// with its coordinates, direction, script, language and features, shared
// between threads and dropped with the other memo caches.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-layout/inline/shaped_text.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/text/shaping.h"

struct hb_shape_plan_t;

namespace orvel::layout {

ShapedText shape_run(library::EngineContext& engine, const library::Rc<FontTable>& fonts,
                     size_t base, std::string_view text, const library::StyleChain& styles,
                     library::Dir dir, const library::Lang& lang,
                     const std::optional<library::Region>& region);

// The built-in coverage of `latin-in-cjk`: everything but the marks CJK
// fonts draw better.
bool latin_in_cjk_covers(char32_t c);

// The memoized plan; `script` an HarfBuzz script, `language` empty for
// none. Shared and immutable.
class ShapePlan final : public library::RcObject {
 public:
  explicit ShapePlan(hb_shape_plan_t* plan) : plan_(plan) {}
  ~ShapePlan();
  ShapePlan(const ShapePlan&) = delete;
  ShapePlan& operator=(const ShapePlan&) = delete;
  hb_shape_plan_t* get() const { return plan_; }

 private:
  hb_shape_plan_t* plan_;
};
library::Rc<const ShapePlan> shape_text_memo(const library::FontInstance& font, library::Dir dir,
                                             uint32_t script, std::string_view language,
                                             std::span<const library::ShapingFeature> features);
// Plans built and plans asked for since the process started (for the
// benchmarks).
size_t shape_plans_built();
size_t shape_plan_lookups();

}  // namespace orvel::layout
