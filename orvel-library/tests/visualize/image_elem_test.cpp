/*
 * Exercises the image element in two stages: constructing it from call arguments, and turning a
 * constructed element into a loaded picture with load_image. The helpers follow that path:
 * image_elem_build makes an element value, load passes such a value on to load_image with an empty
 * style chain, and image_set makes style lists for the test of set rules. The tests pin down the
 * messages and spans of refused input, which inputs share a loaded record, and which setting wins.
 * Loaded records are compared by address across separate elements and engines, so those tests rely
 * on results being kept between calls.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../foundations/native_call.h"
#include "../foundations/value_makers.h"
#include "gzip_bytes.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/text/lang.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/image/load.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

using testing::make_args;

const ElementRecord& image() { return element_record<ImageElem>(); }

// The fill value is fixed, so two calls with the same n give equal bytes in separate values.
Value some_bytes(size_t n) { return bytes_of_vector(std::vector<uint8_t>(n, 1)); }

using orvel::library::testing::dict;

// Runs the constructor on a fresh engine and hands back its result untouched, so a caller can look
// at the error as well as at the value.
SourceResult<Value> image_elem_build(std::initializer_list<std::pair<const char*, Value>> items) {
  EngineContext engine;
  Args args = make_args(items);
  return image().construct(engine, args);
}

// Folds a result into one string, so that a table can hold success and failure in the same column.
// Errors after the first are dropped.
std::string image_elem_error_of(const SourceResult<Value>& r) { return r ? "ok" : r.error()[0].message.str(); }

// The cast checks nothing: v has to hold content made by the image element's record. The reference
// points into that content, so it must not be used after the content is gone.
const ImageElem& image_elem_elem(const Value& v) { return static_cast<const ImageElem&>(*v.as_content().header); }

// The size is passed on as given, which lets a test ask for one that the cast refuses, such as a
// width of -1.
Value image_elem_luma(int64_t w, int64_t h) {
  return dict({{"encoding", Value::str(Str("luma8"))}, {"width", Value::integer(w)}, {"height", Value::integer(h)}});
}

TEST(ImageElement, ArgumentsCastOrFailWithTheirMessages) {
  struct Case {
    std::vector<std::pair<const char*, Value>> named;
    const char* error;  // "ok" when the call succeeds
  };
  // The repeated format shows that a bad earlier value fails the call even though the later "png"
  // is valid. The two fraction rows show that height takes a fraction while width does not.
  const Case cases[] = {
      {{{"format", image_elem_luma(4, 4)}}, "ok"},
      {{{"format", dict({{"encoding", Value::str(Str("luma8"))}, {"width", Value::integer(4)}})}},
       "dictionary does not contain key \"height\""},
      {{{"format", dict({{"encoding", Value::str(Str("luma8"))},
                         {"width", Value::integer(4)},
                         {"height", Value::integer(4)},
                         {"depth", Value::integer(1)}})}},
       "unexpected key \"depth\", valid keys are \"encoding\", \"width\", and \"height\""},
      {{{"format", image_elem_luma(-1, 4)}}, "number must be at least zero"},
      {{{"format", Value::str(Str("bmp"))}, {"format", Value::str(Str("png"))}},
       "expected \"png\", \"jpg\", \"gif\", \"webp\", dictionary, \"svg\", \"pdf\", or auto"},
      {{{"fit", Value::auto_()}}, "expected \"cover\", \"contain\", or \"stretch\", found auto"},
      {{{"page", Value::integer(0)}}, "number must be positive"},
      {{{"height", Value::fraction({1})}}, "ok"},
      {{{"width", Value::fraction({1})}}, "expected relative length or auto, found fraction"},
      {{{"alt", Value::integer(5)}}, "expected string or none, found integer"},
      {{{"scaling", Value::str(Str("crisp"))}}, "expected \"smooth\", \"pixelated\", or auto"},
  };
  for (const Case& c : cases) {
    EngineContext engine;
    Args args = make_args({{nullptr, some_bytes(16)}});
    // Appended behind a valid positional source, so a failure comes from the named arguments. This
    // test compares messages alone, so the fixed numbers 30 and 40 have no bearing on the outcome.
    for (const auto& [name, v] : c.named) args.items.push_back(Arg{Str(name), v, 30, 40});
    auto r = image().construct(engine, args);
    // A failing case is labelled with its first named argument, so a new case needs at least one.
    EXPECT_EQ(image_elem_error_of(r), c.error) << c.named[0].first;
  }
}

TEST(ImageElement, SourceAndFieldsReadBack) {
  auto built = image_elem_build({{nullptr, some_bytes(16)}, {"format", image_elem_luma(4, 4)}, {"scaling", Value::auto_()}});
  ASSERT_TRUE(built);
  const ElementRecord& r = image();
  // Fields are reached by their position in the record, here 0 for the source and 1 for the
  // format. Reordering the record's fields means changing these numbers too.
  EXPECT_TRUE(r.fields[0].get(*built->as_content().header)->is(ValueKind::Bytes));
  EXPECT_EQ(repr_string(*r.fields[1].get(*built->as_content().header)),
            "(encoding: \"luma8\", width: 4, height: 4)");
  // An explicit auto counts as set; an unpassed field stays unset.
  EXPECT_TRUE(r.fields[7].has(*built->as_content().header));
  EXPECT_FALSE(r.fields[6].has(*built->as_content().header));
  // The source was passed as bytes and not as a path, so it does not count as coming from a file.
  EXPECT_FALSE(image_elem_elem(*built).source.loaded.from_file());
  EXPECT_EQ(image_elem_error_of(image_elem_build({})), "missing argument: source");
}

TEST(ImageElement, EqualityFollowsTheLoadedSpan) {
  EngineContext engine;
  // One value serves all three calls, so the bytes themselves cannot be what makes two elements
  // differ.
  Value data = some_bytes(8);
  // The same bytes as the first and as the second argument: other spans.
  Args a = make_args({{nullptr, data}});
  Args b = make_args({{"alt", Value::none()}, {nullptr, data}});
  Args c = make_args({{nullptr, data}});
  auto x = image().construct(engine, a), y = image().construct(engine, b), z = image().construct(engine, c);
  ASSERT_TRUE(x && y && z);
  EXPECT_FALSE(value_equal(*x, *y));
  // x and z come from separate argument lists, but the source stands first in both, so the spans
  // agree and the elements are equal.
  EXPECT_TRUE(value_equal(*x, *z));
}

TEST(ImageElement, DerivingStoresTheLocaleOnAFreshCopy) {
  EngineContext engine;
  auto built = image_elem_build({{nullptr, some_bytes(16)}});
  ASSERT_TRUE(built);
  Value shared = *built;
  Value derived = shared;
  // The element is given a source and nothing else, so the language "de" can reach it through the
  // style chain alone.
  Styles german = {Style(text_property(text_field::kLang, *cast_lang(Value::str(Str("de")))))};
  StyleChain chain(german);
  // derive_fields writes through its first argument. derived began as a copy of shared, so it must
  // get content of its own before the locale is stored, or the write would show up in shared as
  // well.
  ASSERT_TRUE(image().capability<DeriveFieldsOps>()->derive_fields(derived, engine, chain).ok());
  ASSERT_TRUE(image_elem_elem(derived).locale);
  EXPECT_EQ(image_elem_elem(derived).locale->lang.text(), "de");
  EXPECT_FALSE(image_elem_elem(shared).locale);  // the value it was copied from keeps none
}

TEST(ImageElement, AnSvgWithAForeignObjectLoadsWithAWarning) {
  const std::string picture =
      "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><foreignObject width='4' "
      "height='4'><p xmlns='http://www.w3.org/1999/xhtml'>x</p></foreignObject>"
      "<rect width='1' height='1'/></svg>";
  struct Case {
    const char* what;
    std::string data;
    size_t warnings;
  } cases[] = {
      {"plain", picture, 1},
      // The search runs over the stored bytes, which compression hides.
      {"compressed", testing::gzip_bytes(picture, Z_BEST_COMPRESSION), 0},
  };
  // Given to load_image separately from the element. Finding it on the warning shows that the
  // warning points where the caller of the load asked.
  constexpr SpanBits kElemSpan = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto built = image_elem_build({{nullptr, bytes_of_vector(std::vector<uint8_t>(c.data.begin(), c.data.end()))}});
    ASSERT_TRUE(built);
    DiagnosticSink sink;
    // The engine holds a pointer to this wrapper, which in turn wraps the sink, so both have to
    // stay alive until the load is done.
    utils::TrackedMut<DiagnosticSink> tracked(sink);
    EngineContext engine;
    engine.sink = &tracked;
    auto loaded = load_image(image_elem_elem(*built), kElemSpan, engine, StyleChain());
    ASSERT_TRUE(loaded);
    // Checked for both cases: the compressed picture is unpacked and decoded like the plain one,
    // and just the warning is absent.
    EXPECT_EQ((*loaded)->kind, Image::Kind::Svg);
    EXPECT_EQ((*loaded)->width(), 4);
    ASSERT_EQ(sink.warnings().size(), c.warnings);
    // Without this the compressed case would index into an empty warning list.
    if (c.warnings == 0) continue;
    const Diagnostic& w = sink.warnings()[0];
    EXPECT_EQ(w.severity, Severity::Warning);
    EXPECT_EQ(w.span, kElemSpan);
    EXPECT_EQ(w.message.str(), "image contains foreign object");
    ASSERT_EQ(w.hints.size(), 2u);
    EXPECT_EQ(w.hints[0].text.str(), "SVG images with foreign objects might render incorrectly in Orvel");
    // The start and end of this hint are pinned, but not the address between them, so the address
    // can change without breaking the test.
    const std::string see = w.hints[1].text.str();
    EXPECT_TRUE(see.starts_with("see https://") && see.ends_with(" for more information")) << see;
  }
}

// Binary mode keeps the platform from translating any byte. A missing file marks the test as
// failed but does not stop it: reading goes on and yields empty bytes.
Value fixture_bytes(const char* name) {
  std::string path = support::test_dir();
  path.append("/fixtures/images/").append(name);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  return bytes_of_vector(
      std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Builds and loads in one step, with a separate engine for each and no styles set. A construction
// error is returned like a load error, but it also fails the test, so a test of load failures has
// to pass arguments that construct.
SourceResult<Rc<Image>> load(std::initializer_list<std::pair<const char*, Value>> items, SpanBits span) {
  auto built = image_elem_build(items);
  EXPECT_TRUE(built);
  if (!built) return support::err(std::move(built).error());
  EngineContext engine;
  return load_image(image_elem_elem(*built), span, engine, StyleChain());
}

TEST(ImageLoading, FailuresAreReportedAtTheCall) {
  constexpr SpanBits kCall = 91;
  // Sixteen bytes of 1 start no known format.
  auto unknown = load({{nullptr, some_bytes(16)}}, kCall);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error()[0].message.str(), "unknown image format");
  EXPECT_EQ(unknown.error()[0].span, kCall);
  // A stated format is trusted: JPEG bytes said to be PNG fail in the PNG
  // decoder.
  auto stated = load({{nullptr, fixture_bytes("jfif.jpg")}, {"format", Value::str(Str("png"))}}, kCall);
  ASSERT_FALSE(stated);
  // The part in brackets is the decoder's own wording, so just the frame around it is checked. The
  // full text is kept to compare with the second failure.
  const std::string message = stated.error()[0].message.str();
  EXPECT_TRUE(message.starts_with("failed to decode image (") && message.ends_with(")")) << message;
  EXPECT_EQ(stated.error()[0].span, kCall);
  // A failure kept from an earlier load is reported at the new call.
  auto again =
      load({{nullptr, fixture_bytes("jfif.jpg")}, {"format", Value::str(Str("png"))}}, kCall + 1);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error()[0].message.str(), message);
  // The span is now 92 where the first failure had 91. If the kept failure brought its old span
  // along, the error would point at the wrong call.
  EXPECT_EQ(again.error()[0].span, kCall + 1);
  // The same bytes load once the format is left to detection, so the failure kept for the stated
  // PNG does not spread to them.
  EXPECT_TRUE(load({{nullptr, fixture_bytes("jfif.jpg")}}, kCall));
}

TEST(ImageLoading, EqualInputsShareOneImageAndOneRaster) {
  Value data = fixture_bytes("rgb.png");
  // Loads the same bytes each time and varies the alternative text and the scaling. A failed load
  // gives a null handle, which the assertion below catches before anything is dereferenced.
  auto with = [&](const char* alt, const char* scaling) {
    auto r = load({{nullptr, data}, {"alt", Value::str(Str(alt))}, {"scaling", Value::str(Str(scaling))}}, 5);
    EXPECT_TRUE(r);
    return r ? *r : Rc<Image>();
  };
  Rc<Image> a = with("a cat", "smooth"), again = with("a cat", "smooth");
  Rc<Image> other_alt = with("a dog", "smooth"), other_scaling = with("a cat", "pixelated");
  ASSERT_TRUE(a && again && other_alt && other_scaling);
  // Compared by address: although a new element was built for the second load, it must give the
  // very same record and not an equal copy.
  EXPECT_EQ(a.get(), again.get());
  // Alternative text and scaling belong to the outer record, so a change in either gives a new
  // Image, while the raster inside stays the shared one.
  EXPECT_NE(a.get(), other_alt.get());
  EXPECT_NE(a.get(), other_scaling.get());
  // The picture itself is decoded once and shared.
  EXPECT_EQ(a->raster.get(), other_alt->raster.get());
  EXPECT_EQ(a->raster.get(), other_scaling->raster.get());
  EXPECT_EQ(other_alt->alt->str(), "a dog");
}

// Every input a loaded picture depends on keeps its record apart: the
// bytes, the format, an imposed profile, the alternative text (absent and
// empty differ) and the scaling (absent and smooth differ). Loading any of
// them again gives its record back.
TEST(ImageLoading, EveryInputOfALoadedPictureKeepsItsOwnRecord) {
  using Items = std::initializer_list<std::pair<const char*, Value>>;
  const Value data = some_bytes(16), other_data = bytes_of_vector(std::vector<uint8_t>(16, 2));
  // Both profiles are three bytes long, so they have to be told apart by content and not by size.
  const Value profile = bytes_of_vector({'o', 'n', 'e'}),
              other_profile = bytes_of_vector({'t', 'w', 'o'});
  const Value lumaa = dict({{"encoding", Value::str(Str("lumaa8"))},
                            {"width", Value::integer(4)},
                            {"height", Value::integer(2)}});
  // Sizes are chosen so that 16 bytes fit: 4 * 4, 2 * 8 and 8 * 2 at one byte per pixel, and 4 * 2
  // at two bytes for lumaa8. The order matters, since entries 6 and 7 are loaded again by index
  // after the loop.
  const Items cases[] = {
      {{nullptr, data}, {"format", image_elem_luma(4, 4)}},
      {{nullptr, other_data}, {"format", image_elem_luma(4, 4)}},
      {{nullptr, data}, {"format", image_elem_luma(2, 8)}},
      {{nullptr, data}, {"format", image_elem_luma(8, 2)}},
      {{nullptr, data}, {"format", lumaa}},
      {{nullptr, data}, {"format", image_elem_luma(4, 4)}, {"icc", profile}},
      {{nullptr, data}, {"format", image_elem_luma(4, 4)}, {"icc", other_profile}},
      {{nullptr, data}, {"format", image_elem_luma(4, 4)}, {"alt", Value::str(Str(""))}},
      {{nullptr, data}, {"format", image_elem_luma(4, 4)}, {"alt", Value::str(Str("a"))}},
      {{nullptr, data}, {"format", image_elem_luma(4, 4)}, {"scaling", Value::str(Str("smooth"))}},
      {{nullptr, data}, {"format", image_elem_luma(4, 4)}, {"scaling", Value::str(Str("pixelated"))}},
  };
  std::vector<const Image*> records;
  for (const Items& items : cases) {
    // The number of records so far equals the index of the current case, which labels a failure.
    SCOPED_TRACE(records.size());
    // The two spans differ, so getting the same record back shows that the span of the call takes
    // no part in finding it.
    auto first = load(items, 3), again = load(items, 4);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->get(), again->get());
    // The addresses are compared after the handles of earlier rounds are gone, so this rests on
    // loaded records staying alive between loads. A freed record could hand its address to a later
    // case.
    for (const Image* earlier : records) EXPECT_NE(first->get(), earlier);
    records.push_back(first->get());
  }
  auto empty_alt = load(cases[7], 3);
  // An empty text still counts as present: alt is set and holds "", which differs from the first
  // case, where no alt was passed.
  ASSERT_TRUE(empty_alt && (*empty_alt)->alt);
  EXPECT_EQ((*empty_alt)->alt->str(), "");
  // Entry 6 carries "two". Three bytes starting with 't' show that its raster holds that profile
  // and not the "one" of entry 5.
  auto imposed = load(cases[6], 3);
  ASSERT_TRUE(imposed && (*imposed)->raster->icc);
  EXPECT_EQ((*imposed)->raster->icc->bytes().size(), 3u);
  EXPECT_EQ((*imposed)->raster->icc->bytes()[0], 't');
}

// Runs the element's set rule. A refusal fails the test with its message and gives empty styles,
// so the caller carries on without them.
Styles image_set(std::initializer_list<std::pair<const char*, Value>> items) {
  EngineContext engine;
  Args args = make_args(items);
  auto styles = ImageElem::set(engine, args);
  EXPECT_TRUE(styles) << (styles ? "" : styles.error()[0].message.str());
  return styles ? *styles : Styles();
}

// The format, alternative text, scaling and profile a load reads come from
// the element's own fields first, then from the innermost set rule: a
// later entry of a list before an earlier one, an inner list before an
// outer one.
TEST(ImageLoading, SettingsComeFromTheElementThenTheInnermostSetRule) {
  using Items = std::initializer_list<std::pair<const char*, Value>>;
  // Filled with 3 where the other tests use 1 and 2, so no picture kept from them can be returned
  // here.
  const Value data = bytes_of_vector(std::vector<uint8_t>(16, 3));
  const Value profile = bytes_of_vector({'s', 'e', 't'});
  // None of the elements below states a format, so their loads depend on finding this one through
  // the chain.
  Styles outer = image_set({{"format", image_elem_luma(4, 4)}, {"alt", Value::str(Str("outer"))},
                            {"scaling", Value::str(Str("pixelated"))}, {"icc", profile}});
  Styles inner = image_set({{"alt", Value::str(Str("first"))}});
  // Added to the same list behind "first", so inner holds two alt entries and the later one has to
  // win.
  for (const Style& s : image_set({{"alt", Value::str(Str("inner"))}})) inner.push_back(s);
  const StyleChain outer_chain(outer);
  // Lookups meet inner before outer. The alt is found in inner, while the format, scaling and
  // profile fall through to outer.
  const StyleChain chain = outer_chain.chain(inner);
  struct Case {
    Items own;
    const char* alt;
    std::optional<ImageScaling> scaling;
    size_t icc_size;
  };
  // The profile sizes tell the sources apart: 3 is "set" from the outer list and 4 is the
  // element's own "own!".
  const Case cases[] = {
      {{{nullptr, data}}, "inner", ImageScaling::Pixelated, 3},
      {{{nullptr, data}, {"alt", Value::str(Str("own"))}}, "own", ImageScaling::Pixelated, 3},
      {{{nullptr, data}, {"scaling", Value::str(Str("smooth"))}, {"icc", bytes_of_vector({'o', 'w', 'n', '!'})}},
       "inner", ImageScaling::Smooth, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alt);
    auto built = image_elem_build(c.own);
    ASSERT_TRUE(built);
    EngineContext engine;
    auto loaded = load_image(image_elem_elem(*built), 3, engine, chain);
    ASSERT_TRUE(loaded) << loaded.error()[0].message.str();
    ASSERT_TRUE((*loaded)->alt && (*loaded)->raster && (*loaded)->raster->icc);
    EXPECT_EQ((*loaded)->alt->str(), c.alt);
    EXPECT_EQ((*loaded)->scaling, c.scaling);
    EXPECT_EQ((*loaded)->raster->icc->bytes().size(), c.icc_size);
  }
  // The outer list alone: its own settings.
  auto built = image_elem_build({{nullptr, data}});
  ASSERT_TRUE(built);
  EngineContext engine;
  // Making chain from outer_chain left outer_chain as it was, so the alt entries of the inner list
  // do not show here.
  auto loaded = load_image(image_elem_elem(*built), 3, engine, outer_chain);
  ASSERT_TRUE(loaded && (*loaded)->alt);
  EXPECT_EQ((*loaded)->alt->str(), "outer");
}

}  // namespace
}  // namespace orvel::library
