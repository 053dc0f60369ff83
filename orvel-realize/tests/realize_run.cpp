/*
 * Takes markup or handmade content through evaluation and realization and turns the outcome into
 * strings and hashes that tests compare. realize_markup evaluates with eval_markup and passes the
 * content to realize_content, which sets up an engine on its own stack, calls the routine table's
 * `realize` entry and describes the pairs while the arena they point into is alive. Kept hashes
 * and paragraph keys are checked against ones computed afresh, and a mismatch is recorded in the
 * result instead of failing the test here. The routine table is made once and shared, while world,
 * sink, route and arena are new for each call.
 */
#include "realize_run.h"

#include <gtest/gtest.h>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/locator.h"
#include "orvel-realize/describe.h"
#include "orvel-realize/realize.h"

namespace orvel::realize::testing {

using library::Value;

// The static is initialized once even when several threads arrive first together, and its address
// stays valid, which matters because engines keep a pointer to it.
const library::Routines& test_routines() {
  static const library::Routines routines = [] {
    library::Routines r = eval::eval_routines();
    r.realize = &realize;
    return r;
  }();
  return routines;
}

// The library is borrowed, so one that is passed in must outlive the world.
const library::Library& StringWorld::library() const {
  return lib_ ? *lib_ : eval::interim_library();
}

library::SourceAnswer StringWorld::source(syntax::FileId) const {
  return support::err(library::FileError{library::FileError::Kind::NotFound, "/none", {}, {}});
}

// An empty list gives an empty string, which is what tests compare with to say that nothing was
// reported.
std::string describe_diagnostics(const std::vector<library::Diagnostic>& list) {
  std::string out;
  for (const auto& d : list) {
    out += std::string(d.message.view());
    for (const auto& h : d.hints) out += " | " + std::string(h.text.view());
    out += "\n";
  }
  return out;
}

// Recurses by comparing the element record's address and only then casting the header: each cast
// is valid only because its record matched just before.
std::string shape(const Value& v) {
  namespace lib = library;
  lib::ContentRef c = v.as_content();
  auto join = [](const lib::EcoVec<Value>& items) {
    std::string out;
    // An empty sequence has an empty shape: at the front it adds no separator, later on it still
    // adds a space.
    for (const Value& i : items) out += (out.empty() ? "" : " ") + shape(i);
    return out;
  };
  if (c.elem == &lib::element_record<lib::TextElem>())
    return "'" + std::string(static_cast<const lib::TextElem&>(*c.header).text.view()) + "'";
  if (c.elem == &lib::element_record<lib::SpaceElem>()) return "_";
  if (c.elem == &lib::element_record<lib::TagElem>()) {
    const lib::Tag& t = static_cast<const lib::TagElem&>(*c.header).tag;
    // Decided before the content is read, since only a start tag is named by its element.
    if (t.kind == lib::Tag::Kind::End) return ">";
    return "<" + std::string(t.content.as_content().elem->name);
  }
  // A sequence adds no brackets, so a paragraph over text, space and text reads par['a' _ 'b'].
  if (c.elem == &lib::element_record<lib::SequenceElem>())
    return join(static_cast<const lib::SequenceElem&>(*c.header).children.items);
  if (c.elem == &lib::element_record<lib::StyledElem>())
    return "{" + shape(static_cast<const lib::StyledElem&>(*c.header).child.v) + "}";
  if (c.elem == &lib::element_record<lib::ParElem>())
    return "par[" + shape(static_cast<const lib::ParElem&>(*c.header).body.v) + "]";
  if (c.elem == &lib::element_record<lib::CiteGroup>())
    return "cite-group[" + join(static_cast<const lib::CiteGroup&>(*c.header).children.items) + "]";
  // Serves lists and enums alike; a `tight` that was not set is shown as tight.
  auto list = [&](const auto& l) {
    return std::string(c.elem->name) + (l.tight.value_or(true) ? "(tight)[" : "(loose)[") +
           join(l.children.items) + "]";
  };
  if (c.elem == &lib::element_record<lib::ListElem>())
    return list(static_cast<const lib::ListElem&>(*c.header));
  if (c.elem == &lib::element_record<lib::EnumElem>())
    return list(static_cast<const lib::EnumElem&>(*c.header));
  if (c.elem == &lib::element_record<lib::ListItem>())
    return "item[" + shape(static_cast<const lib::ListItem&>(*c.header).body.v) + "]";
  if (c.elem == &lib::element_record<lib::EnumItem>())
    return "item[" + shape(static_cast<const lib::EnumItem&>(*c.header).body.v) + "]";
  // Only the name is given, so a difference inside the body of, say, a strong element doesn't show
  // in the shape.
  return std::string(c.elem->name);
}

Value eval_markup(std::string_view markup, const library::Library* lib) {
  StringWorld world(lib);
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  library::NestingRoute root;
  utils::Tracked<library::NestingRoute> route(root);
  library::CallContext context;
  auto out = eval::evaluate_text_source(tracked, world.library(), tsink, route, context, markup,
                                        eval::StringSpans::fixed(library::kDetachedSpan),
                                        eval::EvalMode::Markup, library::Scope());
  if (!out) {
    // ADD_FAILURE marks the test as failed but doesn't leave it, so the caller goes on with empty
    // content.
    ADD_FAILURE() << "evaluation failed: "
                  << describe_diagnostics({out.error().begin(), out.error().end()});
    return library::empty_content();
  }
  return *out;
}

namespace {

// The data hash of a copy whose cell starts empty: what the kept one must be.
utils::Hash128 fresh_data_hash(const Value& content) {
  library::ContentRef c = content.as_content();
  Value copy = Value::content(library::Rc<library::ContentHeader>(c.elem->clone(*c.header)),
                              c.elem, c.span);
  // A hash carried over by the clone would be returned as it is, and the check would compare the
  // kept hash with itself.
  copy.as_content().header->hash.clear();
  return library::content_data_hash(copy.as_content());
}

void check_kept_hashes(const Value& content, size_t i, Realized& out) {
  // The kept hash is taken from the original before any copy is made; `i` is the pair's index, as
  // the caller passes the size of `hashes` before this push.
  out.hashes.push_back(library::content_data_hash(content.as_content()));
  if (out.hashes.back() != fresh_data_hash(content)) out.stale_hashes.push_back(std::to_string(i));
  library::ContentRef c = content.as_content();
  // A paragraph's body keeps a hash of its own, which a layout pass may
  // take as remembered from the last one.
  if (c.elem == &library::element_record<library::ParElem>()) {
    const Value& body = static_cast<const library::ParElem&>(*c.header).body.v;
    if (library::content_data_hash(body.as_content()) != fresh_data_hash(body))
      out.stale_hashes.push_back(std::to_string(i) + " body");
  }
  if (c.elem != &library::element_record<library::TagElem>()) return;
  const library::Tag& t = static_cast<const library::TagElem&>(*c.header).tag;
  // A start tag holds a copy of the element apart from the prepared one, with a hash of its own
  // that can go stale separately.
  if (t.kind == library::Tag::Kind::Start &&
      library::content_data_hash(t.content.as_content()) != fresh_data_hash(t.content))
    out.stale_hashes.push_back(std::to_string(i) + " tag");
}

// The key of a paragraph as grouping makes one over the body and at the
// span of the prepared one.
utils::Hash128 grouped_paragraph_key(const Value& prepared) {
  library::ParElem par;
  // Only the body is taken over: fields filled in by preparation and the location stay out, so a
  // paragraph given its own `leading` gets another key here than its end tag has.
  par.body = static_cast<const library::ParElem&>(*prepared.as_content().header).body;
  Value fresh = library::make_content(std::move(par));
  // The content hash covers the span, so without this the keys would differ for any paragraph with
  // a span of its own.
  fresh.set_span(prepared.span());
  utils::Hasher h;
  library::hash_content(h, fresh.as_content());
  return h.finish();
}

// For each end tag, walks back to the nearest start tag with the same location and, if that one
// opened a paragraph, compares keys. In "<par | par | >" the end tag at 2 passes the paragraph at
// 1 and meets its start at 0; a mismatch is recorded as "2".
void check_paragraph_keys(const std::vector<library::ContentStylePair>& pairs, Realized& out) {
  for (size_t i = 0; i < pairs.size(); ++i) {
    library::ContentRef c = pairs[i].content->as_content();
    if (c.elem != &library::element_record<library::TagElem>()) continue;
    const library::Tag& end = static_cast<const library::TagElem&>(*c.header).tag;
    if (end.kind != library::Tag::Kind::End) continue;
    // The test comes before the decrement, so the unsigned index can't wrap: i = 2 visits 1 and 0,
    // i = 0 visits nothing.
    for (size_t j = i; j-- > 0;) {
      library::ContentRef s = pairs[j].content->as_content();
      if (s.elem != &library::element_record<library::TagElem>()) continue;
      const library::Tag& start = static_cast<const library::TagElem&>(*s.header).tag;
      // Elements nest, so the nearest start tag may belong to an inner one: the end of a strike
      // around a paragraph has to pass the paragraph's start.
      if (start.kind != library::Tag::Kind::Start ||
          start.content.as_content().header->location != end.location)
        continue;
      if (start.content.as_content().elem == &library::element_record<library::ParElem>() &&
          grouped_paragraph_key(start.content) != end.key)
        out.stale_paragraph_keys.push_back(std::to_string(i));
      // The search ends at the matching start whatever its element is.
      break;
    }
  }
}

}  // namespace

Realized realize_content(const Value& content, const RealizeOptions& options) {
  StringWorld world(options.lib);
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  library::NestingRoute root;
  utils::Tracked<library::NestingRoute> root_handle(root);
  // This level is chained to the root through `root_handle`, so both are declared first and
  // outlive it.
  library::NestingRoute level(&root_handle, std::nullopt, 0);
  utils::Tracked<library::NestingRoute> route(level);
  library::EngineContext engine;
  engine.routines = &test_routines();
  engine.world = &tracked;
  engine.sink = &tsink;
  engine.route = &route;

  Realized out;
  // The pointer is untyped, so it must fit the kind: document info for a document, a fragment kind
  // for a fragment, and null for other kinds.
  void* payload = nullptr;
  if (options.kind == library::RealizationKind::Document) payload = &out.info;
  if (options.kind == library::RealizationKind::Fragment) payload = &out.fragment;
  library::SplitLocator locator;
  // Pairs point at values rather than own them, so everything taken from them is copied into `out`
  // before the arena goes at return.
  library::RealizationArena arena;
  library::ContentValue body{content};
  auto pairs = engine.routines->realize(options.kind, payload, engine, locator, arena, body,
                                        library::StyleChain(options.base));
  if (pairs) {
    out.room = pairs->capacity();
    for (const library::ContentStylePair& p : *pairs) {
      out.pairs.push_back(describe_pair(p));
      out.shape += (out.shape.empty() ? "" : " | ") + shape(*p.content);
      // The size is read before the call adds a hash, which makes it the index of this pair.
      check_kept_hashes(*p.content, out.hashes.size(), out);
      if (options.keep) out.kept.push_back(*p.content);
    }
    // Waits for the loop's end only in form: it needs the whole list, since tags are matched
    // across pairs.
    check_paragraph_keys(*pairs, out);
  } else {
    out.errors = describe_diagnostics({pairs.error().begin(), pairs.error().end()});
  }
  // Read on success and failure alike, as a realization that succeeds can still have delayed
  // errors.
  out.delayed = describe_diagnostics(sink.delayed());
  out.warnings = describe_diagnostics(sink.warnings());
  return out;
}

// Both stages get the same library, so evaluation and realization can't disagree on it; null means
// the interim one in both.
Realized realize_markup(std::string_view markup, const RealizeOptions& options) {
  return realize_content(eval_markup(markup, options.lib), options);
}

}  // namespace orvel::realize::testing
