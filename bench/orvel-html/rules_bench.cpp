// The HTML rules a text runs through most: a heading, a long list, a
// link to a located element with an introspector that knows its anchor,
// and an image whose loading the memo answers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "../files_world.h"

#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-syntax/span.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

// Times the show rules that turn a heading, a list, a link and an image into HTML. Each benchmark
// builds its element once, wraps it as a content value and calls the rule on that same value in
// every iteration. The engine context holds just what the case needs: nothing for the heading and
// list, an introspector for the link, a world with the picture for the image. The two locations
// are fixed and distinct, one for the link itself and one for its target.
const Location kOwn{Hash128{1, 1}};
const Location kDest{Hash128{2, 2}};

// Every location lies in one document and has the anchor "x".
class OneAnchor final : public EmptyIntrospector {
 public:
  std::optional<Str> document_of_location(Location) const override { return Str("/index.html"); }
  std::optional<Str> location_anchor(Location) const override { return Str("x"); }
};

void BM_HtmlHeadingRule(benchmark::State& state) {
  HeadingElem heading;
  heading.body = ContentValue{text_element_content(Str("Introduction"))};
  const Value elem = make_content(std::move(heading));
  EngineContext engine;
  for (auto _ : state) benchmark::DoNotOptimize(orvel::html::html_show_rule_heading(elem, engine, {}));
}
BENCHMARK(BM_HtmlHeadingRule);

void BM_HtmlListRuleHundredItems(benchmark::State& state) {
  ListElem list;
  for (int i = 0; i < 100; ++i) {
    ListItem item;
    item.body = ContentValue{text_element_content(Str("item"))};
    // The items are separate content values in the list, so the rule has 100 children to go
    // through on each call.
    list.children.items.push_back(make_content(std::move(item)));
  }
  const Value elem = make_content(std::move(list));
  EngineContext engine;
  for (auto _ : state) benchmark::DoNotOptimize(orvel::html::html_show_rule_list(elem, engine, {}));
}
BENCHMARK(BM_HtmlListRuleHundredItems);

void BM_HtmlLinkRuleToLocation(benchmark::State& state) {
  LinkElem link;
  Destination d;
  d.kind = Destination::Kind::Location;
  d.location = kDest;
  link.dest.dest = d;
  link.body = ContentValue{text_element_content(Str("see"))};
  // The link needs a location of its own besides its target's, so that both ends can be looked up
  // in the introspector.
  link.location = kOwn;
  const Value elem = make_content(std::move(link));
  OneAnchor introspector;
  const TrackedIntrospector tracked(introspector);
  EngineContext engine;
  // The engine keeps only a pointer, so the tracker and the introspector behind it must outlive
  // the loop.
  engine.introspector = &tracked;
  for (auto _ : state) benchmark::DoNotOptimize(orvel::html::html_show_rule_link(elem, engine, {}));
}
BENCHMARK(BM_HtmlLinkRuleToLocation);

// Stops the whole program, not just one benchmark, since a figure taken without a loaded picture
// would mean nothing.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "HTML rules benchmark: %s\n", why.c_str());
  std::abort();
}

// `image("box.png")` (640 x 480) called from /main.orv, shown once before
// timing so that loading is a memo hit.
void BM_HtmlImageRuleMemoHit(benchmark::State& state) {
  // The picture is the HTML goldens' own.
  std::ifstream in(support::source_dir("/tools/orvel/tests/html/box.png"), std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that failed to open yields no characters and does not throw, so this test catches a
  // missing file as well as an empty one.
  if (png.empty()) fail("no image at " + support::source_dir("/tools/orvel/tests/html/box.png"));
  bench_files::FilesWorld world;
  world.add("/box.png", png);
  const orvel::utils::Tracked<World> tracked(world);
  EngineContext engine;
  engine.world = &tracked;
  // Only the id of /main.orv is needed, for the spans below; the file itself is not added to the
  // world. The spans tie the call to that file, so the relative "box.png" leads to /box.png.
  const orvel::syntax::FileId main = bench_files::file_id("/main.orv");
  const SpanBits arg = orvel::syntax::Span::from_number(main, 10).raw();
  Args args(orvel::syntax::Span::from_number(main, 2).raw(), {});
  args.items.push_back(Arg{std::nullopt, Value::str(Str("box.png")), arg, arg});
  auto elem = ImageElem::construct(engine, args);
  if (!elem) fail("the image does not load: " + elem.error()[0].message.str());
  // This untimed call does the loading, so the timed ones below find it in the memo. It also shows
  // that the rule succeeds, which the loop does not check.
  if (!orvel::html::html_show_rule_image(*elem, engine, {})) fail("the image rule fails");
  for (auto _ : state) benchmark::DoNotOptimize(orvel::html::html_show_rule_image(*elem, engine, {}));
}
BENCHMARK(BM_HtmlImageRuleMemoHit);

}  // namespace
