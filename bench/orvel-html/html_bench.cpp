// The HTML model's hot paths: validating and interning a tag name, the tag
// category lookup realization asks for every HTML element, the CSS text of
// a colour and of a two-term length, and html.elem with three attributes
// and a body called through its element record.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "orvel-html/css.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/html/html_names.h"
#include "orvel-library/html/html_tags.h"

using namespace orvel::library;

namespace {

// Times single calls into the HTML model, with the inputs prepared before each loop where they can
// be shared. Results go to DoNotOptimize, so the compiler cannot drop the calls as unused. Where
// the cost depends on the input, the loop cycles through a small array and the figure is a mean
// over its entries. The array lengths are powers of two, which lets the index wrap with a bit
// mask.
void BM_ValidateTagName(benchmark::State& state) {
  std::string_view name = "section";
  for (auto _ : state) {
    // Makes the compiler treat the name as changed on each round, so it cannot work out the result
    // once and reuse it.
    benchmark::DoNotOptimize(name);
    auto tag = validate_tag_name(name);
    benchmark::DoNotOptimize(tag);
  }
}
BENCHMARK(BM_ValidateTagName);

void BM_HtmlTagCategory(benchmark::State& state) {
  // The names range from plain elements to a hyphenated custom one and "math", so the lookup is
  // not timed on a single case.
  const std::array<orvel::utils::PicoString, 8> tags = {
      orvel::utils::pico_constant("p"),    orvel::utils::pico_constant("span"),
      orvel::utils::pico_constant("div"),  orvel::utils::pico_constant("h5"),
      orvel::utils::pico_constant("td"),   orvel::utils::pico_constant("my-el"),
      orvel::utils::pico_constant("math"), orvel::utils::pico_constant("strong")};
  std::size_t i = 0;
  for (auto _ : state) {
    uint8_t c = html_tag_category(tags[i]);
    benchmark::DoNotOptimize(c);
    // The mask 7 takes index 7 back to 0 and is right only for exactly eight tags.
    i = (i + 1) & 7;
  }
}
BENCHMARK(BM_HtmlTagCategory);

void BM_CssColor(benchmark::State& state) {
  // The set mixes three colour spaces and includes both an opaque RGB colour and one with a fourth
  // value of 0.5, so different forms of output are covered.
  const std::array<ProcessColor, 4> colors = {{
      {ColorSpace::Rgb, {1, 128 / 255.f, 0, 1}},
      {ColorSpace::Rgb, {0.5f, 0.25f, 0, 0.5f}},
      {ColorSpace::Oklch, {0.6f, 0.12f, 250, 1}},
      {ColorSpace::Luma, {0.4f, 1, 0, 0}},
  }};
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    Color c;
    c.process = colors[i];
    // One string serves all iterations. Clearing it removes the last text but normally keeps its
    // buffer, so the figure is mostly free of allocation.
    out.clear();
    orvel::html::css_color(c, out);
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) & 3;
  }
}
BENCHMARK(BM_CssColor);

void BM_CssLengthTwoTerms(benchmark::State& state) {
  // Both parts are non-zero, so neither term can be left out of the text.
  Length length{12 * kUnitsPerPt, 1.5};
  for (auto _ : state) {
    benchmark::DoNotOptimize(length);
    std::string text = orvel::html::css_length(length);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_CssLengthTwoTerms);

void BM_HtmlElemConstruct(benchmark::State& state) {
  OrderedMap<Value> map;
  map.insert("id", Value::str("intro"));
  map.insert("class", Value::str("lead wide"));
  map.insert("data-level", Value::str("2"));
  // The dictionary and the body are built once; the loop only passes them on.
  Value attrs = make_dict(std::move(map));
  Value body = text_element_content("The body of the element.");
  const ElementRecord& record = element_record<HtmlElem>();
  EngineContext engine;
  for (auto _ : state) {
    // The list is filled anew each round, so the figure covers gathering the arguments as well as
    // constructing the element. The tag name must come before the body, as both are positional.
    Args args;
    args.push_positional(Value::str("section"));
    args.push_named("attrs", attrs);
    args.push_positional(body);
    auto made = record.construct(engine, args);
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_HtmlElemConstruct);

}  // namespace
