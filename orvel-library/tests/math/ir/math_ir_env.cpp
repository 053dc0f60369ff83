/*
 * Lets the math item tests resolve content without a full engine: realization is swapped for a
 * walk that turns nested content into a flat list of leaves, each with the style chain that
 * applies to it. MathEnv puts that routine and its tracked sink into the engine, stores the
 * content in its arena and resolves it there, then hands back the item or its printed tree. The
 * free functions build input content, or finished items and entries for tests that skip
 * resolution. Chains and content live in the arena, so use an item only while its MathEnv exists.
 */
#include "math_ir_env.h"

#include "orvel-library/foundations/realization.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/ir/debug.h"
#include "orvel-library/math/mod.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/space.h"

namespace orvel::library::math::testing {

namespace {

// Depth-first, so the leaves come out in reading order. A styled sequence of two symbols gives two
// pairs, both with the extended chain.
void flatten_math(const Value& v, const StyleChain& chain, RealizationArena& arena,
             std::vector<ContentStylePair>& out) {
  if (is_sequence(v)) {
    for (const Value& child : static_cast<const SequenceElem&>(*v.as_content().header).children.items)
      flatten_math(child, chain, arena, out);
  } else if (is_styled(v)) {
    const auto& s = static_cast<const StyledElem&>(*v.as_content().header);
    // The list and the chain over it both go into the arena, because the pairs in out are used
    // after this call has returned.
    const Styles& list = arena.store_styles(s.styles.v.as_styles());
    flatten_math(s.child.v, *arena.store_chain(chain.chain(list)), arena, out);
  } else {
    // Like the engine's realization, pairs point into the input itself.
    out.push_back({&v, chain});
  }
}

SourceResult<std::vector<ContentStylePair>> flat_math_realize(RealizationKind, void*, EngineContext&,
                                                         SplitLocator&, RealizationArena& arena,
                                                         const ContentValue& content,
                                                         StyleChain styles) {
  std::vector<ContentStylePair> out;
  flatten_math(content.v, *arena.store_chain(styles), arena, out);
  return out;
}

const Routines& math_routines() {
  // Built on first use and then shared; the engine keeps only a pointer to it, so it has to
  // outlive every MathEnv.
  static const Routines r = [] {
    Routines out;
    out.realize = &flat_math_realize;
    return out;
  }();
  return r;
}

const StyleChain& with_size(MathArena& arena, const StyleChain& root, MathSize size) {
  Styles list;
  list.push_back(make_property(element_record<EquationElem>(), kEquationMathSize, size,
                               kDetachedSpan));
  return arena.extend(root, std::move(list));
}

}  // namespace

// root_list is declared before root, so the empty list already exists when the chain is formed
// over it.
MathEnv::MathEnv() : root(root_list) {
  engine.routines = &math_routines();
  engine.sink = &tracked_sink;
}

const StyleChain& MathEnv::display() { return with_size(arena, root, MathSize::Display); }
const StyleChain& MathEnv::script() { return with_size(arena, root, MathSize::Script); }

SourceResult<MathIrItem> MathEnv::item(const Value& content, const StyleChain& styles) {
  // Tests pass temporaries such as sym("x"), so the content is stored before anything can point
  // into it.
  return resolve_to_item(ctx, arena.store(content), styles);
}

std::string MathEnv::tree(const Value& content, const StyleChain& styles) {
  auto made = item(content, styles);
  // A failure comes back as text, so a comparison shows the message instead of reading an item
  // that is not there.
  if (!made) return join_messages(made.error());
  return describe_math_ir(*made);
}

Value sym(std::string_view s) { return symbol_element_content(s); }
Value txt(std::string_view s) { return text_element_content(Str(s)); }
Value seq(std::initializer_list<Value> children) {
  EcoVec<Value> list;
  for (const Value& v : children) list.push_back(v);
  return content_sequence(std::move(list));
}
Value space() { return make_content(SpaceElem{}); }
Value linebreak() { return make_content(LinebreakElem{}); }
Value align() { return shared_align_point(); }

MathIrItem glyph(std::string_view text, std::optional<MathClass> cls, MathSize size) {
  // Static, because the chain in the returned item still refers to this list after the call.
  static const Styles empty;
  MathHeader header;
  header.cls = cls;
  header.size = size;
  auto g = std::make_unique<GlyphItem>();
  g->text = std::string(text);
  // Without a class the header stays empty while the glyph itself counts as Normal, so tests can
  // tell "no class" from Normal.
  g->cls = cls.value_or(MathClass::Normal);
  return MathIrItem(MathComponent(header, MathIrKind(std::move(g)), StyleChain(empty)));
}

MathIrEntry entry(MathIrItem item) { return MathIrEntry(std::move(item)); }

}  // namespace orvel::library::math::testing
