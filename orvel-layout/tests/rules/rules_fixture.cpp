/*
 * Builds the engine the rule tests run on and turns what comes back into plain text they can
 * compare. The entry points that run something create their own engine, so sinks and routes are
 * not shared between calls. What they do share is the library with its paged rules, the routine
 * table and the measured width, which must be set before a rule or realization that may measure
 * something. Results leave through one formatter that gives either debug text or error lines, with
 * function addresses masked.
 */
#include "rules_fixture.h"

#include <gtest/gtest.h>

#include <cctype>

#include "orvel-eval/eval.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"
#include "orvel-realize/describe.h"
#include "orvel-realize/realize.h"

namespace orvel::layout::testing {

namespace {

// Each source request answers NotFound, so markup that reaches for another file fails with an
// error and the tests depend on nothing on disk.
class NoFiles : public lib::World {
 public:
  const lib::Library& library() const override { return rules_library(); }
  lib::SourceAnswer source(syntax::FileId) const override {
    return support::err(lib::FileError{lib::FileError::Kind::NotFound, "/none", {}, {}});
  }
};

// The layout routine is a plain function pointer and can't capture anything, so the width travels
// through this global. `show`, `show_in` and `realize_markup` set it on each call; `show_made` and
// `eval_markup` leave the last value in place.
double g_measured_width = 0;

lib::SourceResult<lib::Frame> stand_in_frame(lib::EngineContext&, const lib::ContentValue&,
                                             const lib::Locator&, lib::StyleChain,
                                             const lib::LayoutRegion&) {
  return lib::Frame(lib::Size{g_measured_width, 10});
}

const lib::Routines& routines() {
  static const lib::Routines r = [] {
    lib::Routines out = eval::eval_routines();
    out.realize = &realize::realize;
    out.layout_frame = &stand_in_frame;
    return out;
  }();
  return r;
}

std::string rules_fixture_describe(const std::vector<lib::Diagnostic>& list) {
  std::string out;
  for (const auto& d : list) {
    out += std::string(d.message.view());
    for (const auto& h : d.hints) out += " | " + std::string(h.text.view());
    out += "\n";
  }
  return out;
}

// An engine over a world without files, with a sink and a route.
struct RulesFixtureEngine {
  // The order of these members matters: each wrapper is built from a member declared above it, and
  // `level` takes the address of `troot` as its parent. The engine then points into this same
  // object, so a copy would still refer to the original's members.
  NoFiles world;
  utils::Tracked<lib::World> tracked{world};
  lib::DiagnosticSink sink;
  utils::TrackedMut<lib::DiagnosticSink> tsink{sink};
  lib::NestingRoute root;
  utils::Tracked<lib::NestingRoute> troot{root};
  lib::NestingRoute level{&troot, std::nullopt, 0};
  utils::Tracked<lib::NestingRoute> route{level};
  lib::EngineContext engine;
  RulesFixtureEngine() {
    engine.routines = &routines();
    engine.world = &tracked;
    engine.sink = &tsink;
    engine.route = &route;
  }
};

// Routine addresses differ from run to run: each reads "fn".
std::string without_addresses(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // In "f: 0x7f3a }" the prefix and the digits up to the space are dropped, which gives "f: fn
    // }". The loop stops on the space, and stepping back one lets the outer increment land on it,
    // so it is kept.
    if (text.compare(i, 2, "0x") == 0) {
      out += "fn";
      i += 2;
      while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
      --i;
      continue;
    }
    out += text[i];
  }
  return out;
}

Shown shown_of(const lib::SourceResult<lib::Value>& shown) {
  if (!shown) return {"", rules_fixture_describe({shown.error().begin(), shown.error().end()})};
  return {without_addresses(lib::debug_string(*shown)), ""};
}

}  // namespace

const lib::Library& rules_library() {
  // The library stores a pointer to this registry, so both are static and the registry is built
  // first.
  static const lib::NativeShowRules registry = [] {
    lib::NativeShowRules r;
    for (const lib::NativeShowRule& rule : paged_show_rules())
      r.add(*rule.element, rule.target, rule.rule);
    return r;
  }();
  static const lib::Library library = [] {
    lib::Library l = eval::interim_library();
    l.show_rules = &registry;
    return l;
  }();
  return library;
}

namespace {

Shown shown_by_rule(const lib::Value& elem, RulesFixtureEngine& e, const lib::Styles& styles) {
  lib::NativeShowRuleFn rule =
      rules_library().show_rules->find(elem.as_content().elem, lib::Target::Paged);
  // A missing rule is reported as error text, so the comparison in the test fails with the
  // element's name in it.
  if (!rule) return {"", "no paged rule for " + std::string(elem.as_content().elem->name) + lib::debug_string(elem) + "\n"};
  return shown_of(rule(elem, e.engine, lib::StyleChain(styles)));
}

}  // namespace

Shown show(const lib::Value& elem, const lib::Styles& styles, double measured_width) {
  RulesFixtureEngine e;
  g_measured_width = measured_width;
  return shown_by_rule(elem, e, styles);
}

Shown show_in(const lib::Value& elem, const lib::Introspector& introspector,
              const lib::Styles& styles) {
  RulesFixtureEngine e;
  g_measured_width = 0;
  // The engine holds only a pointer to this wrapper, so it has to live until the rule has
  // returned.
  utils::Tracked<lib::Introspector> tracked(introspector);
  e.engine.introspector = &tracked;
  return shown_by_rule(elem, e, styles);
}

Shown show_made(const std::function<lib::SourceResult<lib::Value>(lib::EngineContext&)>& make) {
  RulesFixtureEngine e;
  return shown_of(make(e.engine));
}

lib::Value eval_markup(std::string_view markup) {
  RulesFixtureEngine e;
  lib::CallContext context;
  auto out = eval::evaluate_text_source(e.tracked, rules_library(), e.tsink, e.route, context,
                                        markup, eval::StringSpans::fixed(lib::kDetachedSpan),
                                        eval::EvalMode::Markup, lib::Scope());
  if (!out) {
    // Records a failure without stopping the test; the caller goes on with empty content.
    ADD_FAILURE() << "evaluation failed: " << rules_fixture_describe({out.error().begin(), out.error().end()});
    return lib::empty_content();
  }
  return *out;
}

std::string realize_markup(std::string_view markup, double measured_width) {
  lib::Value content = eval_markup(markup);
  // Evaluation ran on an engine of its own, so the delayed errors printed at the end are those of
  // realization alone.
  RulesFixtureEngine e;
  g_measured_width = measured_width;
  lib::DocumentInfo info;
  lib::SplitLocator locator;
  lib::RealizationArena arena;
  lib::Styles none;
  auto pairs = realize::realize(lib::RealizationKind::Document, &info, e.engine, locator, arena,
                                lib::ContentValue{content}, lib::StyleChain(none));
  if (!pairs) return rules_fixture_describe({pairs.error().begin(), pairs.error().end()});
  std::string out;
  for (const lib::ContentStylePair& p : *pairs)
    out += without_addresses(realize::describe_pair(p)) + "\n";
  return out + rules_fixture_describe(e.sink.delayed());
}

lib::Styles set_rule(std::string_view markup) {
  lib::Value v = eval_markup(markup);
  lib::ContentRef c = v.as_content();
  // The cast below is unchecked, so the element is compared first. Callers put some text after the
  // set rule, which gives it content to wrap.
  if (c.elem != &lib::element_record<lib::StyledElem>()) {
    ADD_FAILURE() << "not a set rule: " << markup;
    return {};
  }
  return static_cast<const lib::StyledElem&>(*c.header).styles.v.as_styles();
}

}  // namespace orvel::layout::testing
