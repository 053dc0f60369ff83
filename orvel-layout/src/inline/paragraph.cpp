// The paragraph entry: configuration, collection, preparation, lines and
// their commit.
#include "orvel-layout/inline/paragraph.h"

#include <cmath>
#include <deque>
#include <unordered_map>

#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/commit.h"
#include "orvel-layout/inline/line.h"
#include "orvel-layout/inline/prepare.h"
#include "orvel-layout/inline/slice.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/memo.h"

namespace orvel::layout {

using namespace library;

namespace {

double fr_of(const InlineLine& line) {
  double fr = 0;
  for (const LineItem& li : line.items)
    if (const FrSpacingItem* item = li.item().as_fr_spacing()) fr += item->fr;
  return fr;
}

SourceResult<std::vector<Frame>> finalize_paragraph(EngineContext& engine,
                                                    const Preparation& prep, Size region,
                                                    bool expand, SplitLocator& split) {
  const ParagraphConfig& config = *prep.config;
  double available = region.x - config.hanging_indent;
  if (std::isnan(available)) available = 0;
  std::vector<InlineLine> lines = break_into_lines(engine, prep, available);
  double width;
  bool fr = false;
  double widest = 0;
  for (const InlineLine& l : lines) {
    fr = fr || fr_of(l) != 0;
    support::expect(!std::isnan(l.width), "float is NaN");
    widest = std::max(widest, l.width);
  }
  if (std::isfinite(region.x) && (expand || fr))
    width = region.x;
  else
    width = std::min(region.x, config.hanging_indent + widest);

  std::vector<Frame> frames;
  frames.reserve(4);
  for (const InlineLine& l : lines) {
    LW_TRY(auto frame, commit_line(engine, prep, l, width, region.y, split));
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The configuration and preparation of a paragraph of plain text, over
// copies of the style chains its children came with: the children's chains
// live in their caller's realization, which ends with the call.
struct PreparedText final : RcObject {
  // The children, held for the tags the items point into.
  std::vector<Value> contents;
  std::deque<Styles> lists;
  std::deque<StyleChain> links;
  ParagraphConfig config;
  Preparation prep;

  // A copy of the outer link `chain` in this object, made once per link.
  const StyleChain* own(const StyleChain* chain,
                        std::unordered_map<const StyleChain*, const StyleChain*>& done) {
    if (!chain) return nullptr;
    if (auto it = done.find(chain); it != done.end()) return it->second;
    const StyleChain* copy = &links.emplace_back(copy_link(*chain, done));
    done.emplace(chain, copy);
    return copy;
  }
  // A copy of `link` over copies of its outer links.
  StyleChain copy_link(const StyleChain& link,
                       std::unordered_map<const StyleChain*, const StyleChain*>& done) {
    const StyleChain* outer = own(link.outer(), done);
    Styles& list = lists.emplace_back();
    list.reserve(link.size());
    for (size_t i = 0; i < link.size(); ++i) list.push_back(link.begin()[i]);
    return StyleChain(list, outer);
  }
};

// Children whose collection reads neither the region nor the locator and
// cannot fail.
bool plain_text(std::span<const ContentStylePair> children) {
  for (const ContentStylePair& child : children) {
    const library::ElementRecord* elem = child.content->as_content().elem;
    if (elem != &element_record<SpaceElem>() && elem != &element_record<TextElem>() &&
        elem != &element_record<LinebreakElem>() && elem != &element_record<SmartQuoteElem>() &&
        elem != &element_record<TagElem>())
      return false;
  }
  return true;
}

// The chain as the preparation reads it: page properties left out. The
// page set-up holds the margins, which change the width and nothing the
// text is shaped or configured by.
void hash_text_styles(const StyleChain& chain, utils::Hasher& h) {
  const ElementRecord* page = &element_record<PageElem>();
  for (const StyleChain* link = &chain; link; link = link->outer()) {
    size_t kept = 0;
    for (size_t i = 0; i < link->size(); ++i) {
      const Property* p = link->begin()[i].property();
      if (p && p->element == page) continue;
      h.write_hash(link->begin()[i].hash());
      ++kept;
    }
    h.write_len(kept);
    h.write_bool(link->outer() != nullptr);
  }
}

// The fonts the text is shaped with are the world's questions, recorded by
// the cache; everything else it depends on is here.
utils::Hash128 prepared_text_key(std::span<const ContentStylePair> children,
                                 const StyleChain& styles, ParagraphPosition position,
                                 const ParagraphSettings& settings) {
  utils::Hasher h;
  hash_text_styles(styles, h);
  h.write_u8(static_cast<uint8_t>(position));
  h.write_bool(settings.first_line_indent.has_value());
  if (settings.first_line_indent) {
    h.write_f64(settings.first_line_indent->abs);
    h.write_f64(settings.first_line_indent->em);
  }
  h.write_bool(settings.first_line_indent_all.has_value());
  if (settings.first_line_indent_all) h.write_bool(*settings.first_line_indent_all);
  h.write_f64(settings.hanging_indent);
  h.write_bool(settings.justify);
  h.write_u8(static_cast<uint8_t>(settings.linebreaks));
  h.write_len(children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    hash_content(h, children[i].content->as_content());
    // Runs of children with the very same chain are shaped together.
    size_t first = i;
    for (size_t j = 0; j < i; ++j)
      if (same_chain(children[j].styles, children[i].styles)) {
        first = j;
        break;
      }
    h.write_len(first);
    if (first == i) hash_text_styles(children[i].styles, h);
  }
  return h.finish();
}

Rc<const PreparedText> prepare_text_paragraph(EngineContext& engine,
                                              std::span<const ContentStylePair> children,
                                              const StyleChain& styles, Size region,
                                              ParagraphPosition position,
                                              const ParagraphSettings& settings) {
  auto made = make_rc<PreparedText>();
  std::unordered_map<const StyleChain*, const StyleChain*> done;
  made->contents.reserve(children.size());
  for (const ContentStylePair& child : children) made->contents.push_back(*child.content);
  std::vector<ContentStylePair> own_children;
  own_children.reserve(children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    // The innermost link is held by value: children that had the very same
    // one get one copy, so that `same_chain` holds as before.
    const StyleChain* earlier = nullptr;
    for (size_t j = 0; j < i; ++j)
      if (same_chain(children[j].styles, children[i].styles)) {
        earlier = &own_children[j].styles;
        break;
      }
    own_children.push_back(ContentStylePair{
        &made->contents[i], earlier ? *earlier : made->copy_link(children[i].styles, done)});
  }
  made->config = configure_paragraph(own_children, styles, position, settings);
  SplitLocator unused;
  auto collection = collect_inline_items(own_children, engine, unused, made->config, region);
  support::expect(collection.ok(), "plain text collects without failing");
  made->prep = prepare_paragraph_text(engine, made->config, std::move(collection->text),
                                      collection->segments, std::move(collection->spans));
  return Rc<const PreparedText>(std::move(made));
}

// The shaped form of a plain-text paragraph, found again whatever width it
// is laid out at.
Rc<const PreparedText> prepared_text(EngineContext& engine,
                                     std::span<const ContentStylePair> children,
                                     const StyleChain& styles, Size region,
                                     ParagraphPosition position, const ParagraphSettings& settings) {
  static utils::MemoCache<Rc<const PreparedText>, utils::Tracked<World>> cache("prepared_text");
  return utils::memoized(
      cache, prepared_text_key(children, styles, position, settings),
      [&](const utils::Tracked<World>& w) {
        EngineContext inner{engine.routines, &w, engine.introspector, engine.traced, engine.sink,
                            engine.route};
        return prepare_text_paragraph(inner, children, styles, region, position, settings);
      },
      *engine.world);
}

// A preparation of this call's own over the shared one: the line breaker
// adds fonts and hyphens to what it is given while it reshapes.
Preparation own_preparation(const PreparedText& shared) {
  Preparation prep = shared.prep;
  prep.config = &shared.config;
  auto fonts = make_rc<FontTable>();
  for (size_t i = 0; i < shared.prep.fonts->size(); ++i)
    fonts->index_of(shared.prep.fonts->shared(static_cast<uint16_t>(i)));
  prep.fonts = fonts;
  for (PreparedItem& item : prep.items)
    if (ShapedText* text = item.item.as_text_mut()) text->fonts = fonts;
  return prep;
}

}  // namespace

SourceResult<std::vector<Frame>> lay_out_paragraph(
    EngineContext& engine, std::span<const library::ContentStylePair> children,
    const Locator& locator, const StyleChain& styles, Size region, bool expand,
    ParagraphPosition position, const ParagraphSettings& settings) {
  if (engine.world && utils::memoization_enabled() && plain_text(children)) {
    Rc<const PreparedText> shared =
        prepared_text(engine, children, styles, region, position, settings);
    Preparation prep = own_preparation(*shared);
    SplitLocator split(locator);
    return finalize_paragraph(engine, prep, region, expand, split);
  }
  ParagraphConfig config = configure_paragraph(children, styles, position, settings);
  SplitLocator split(locator);
  LW_TRY(auto collection, collect_inline_items(children, engine, split, config, region));
  Preparation prep = prepare_paragraph_text(engine, config, std::move(collection.text),
                                            collection.segments, std::move(collection.spans));
  return finalize_paragraph(engine, prep, region, expand, split);
}

}  // namespace orvel::layout
