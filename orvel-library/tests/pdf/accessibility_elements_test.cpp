// The `pdf` module's artifact and the internal marker tag: construction,
// set rules, materialization of an unset kind, hashing and debug text.
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/marker_tag.h"

using namespace orvel::library;

namespace {

const ElementRecord& artifact() { return element_record<ArtifactElem>(); }
const ElementRecord& accessibility_elements_marker() { return element_record<PdfMarkerTag>(); }

Value accessibility_elements_word(const char* text = "word") { return text_element_content(Str(text)); }

// The cast isn't checked, so the value must hold an artifact. The reference points into the
// content behind it, which has to outlive the use.
const ArtifactElem& as_artifact(const Value& v) {
  return static_cast<const ArtifactElem&>(*v.as_content().header);
}

// Runs the real set rule, so the kind must be one of the accepted names. A failure is recorded and
// empty styles are returned, since a function with a return value can't use ASSERT.
Styles set_kind(const char* kind) {
  Args args;
  args.push_named(Str("kind"), Value::str(Str(kind)));
  EngineContext engine;
  auto styles = artifact().set(engine, args);
  EXPECT_TRUE(styles.ok());
  return styles.ok() ? *styles : Styles{};
}

// Fills in each field of the record from the chain and returns the result. The element is taken by
// value, so the caller keeps its own handle, and the tests check that the original's kind hasn't
// changed.
Value realized(Value elem, const StyleChain& chain) {
  for (const FieldRecord& f : artifact().fields) f.materialize(elem, chain);
  return elem;
}

}  // namespace

TEST(ArtifactElem, ConstructTakesTheLastValidKindAndFailsAtTheFirstInvalidOne) {
  const Value header = Value::str(Str("header"));
  const Value footer = Value::str(Str("footer"));
  // With two valid kinds the last wins, so header and footer give the footer. An invalid one fails
  // wherever it stands: a valid kind after it doesn't rescue it, and one before it doesn't hide
  // it. Names match exactly, so "Header" is refused, and so are none and auto.
  struct Case {
    const char* name;
    std::vector<Value> kinds;
    std::optional<ArtifactKind> kind;
    const char* error;  // message prefix, or null
    SpanBits error_span;
  } cases[] = {
      {"no kind", {}, std::nullopt, nullptr, 0},
      {"one", {Value::str(Str("watermark"))}, ArtifactKind::Watermark, nullptr, 0},
      {"two valid", {header, footer}, ArtifactKind::Footer, nullptr, 0},
      {"every name", {Value::str(Str("pagination-other"))}, ArtifactKind::PaginationOther, nullptr, 0},
      {"letter case", {Value::str(Str("Header"))}, std::nullopt, "expected \"header\", \"footer\"", 100},
      {"none", {Value()}, std::nullopt, "expected \"header\"", 100},
      {"auto", {Value::auto_()}, std::nullopt, "expected \"header\"", 100},
      {"invalid first", {Value::str(Str("side")), header}, std::nullopt, "expected \"header\"", 100},
      {"invalid second", {header, Value::str(Str("side"))}, std::nullopt, "expected \"header\"", 101},
  };
  for (const Case& c : cases) {
    Args args(7, {});
    // The kinds get spans 100, 101 and so on, in order, so the span of an error tells which
    // argument was refused. The call itself has span 7.
    SpanBits span = 100;
    for (const Value& k : c.kinds) args.push_named(Str("kind"), k, span++);
    args.push_positional(accessibility_elements_word());
    EngineContext engine;
    auto made = artifact().construct(engine, args);
    if (c.error) {
      ASSERT_FALSE(made.ok()) << c.name;
      // Compares only the start of the message, because the full text goes on to list the other
      // accepted names.
      EXPECT_EQ(made.error()[0].message.view().substr(0, std::string_view(c.error).size()), c.error)
          << c.name << ": " << made.error()[0].message.view();
      EXPECT_EQ(made.error()[0].span, c.error_span) << c.name;
      continue;
    }
    ASSERT_TRUE(made.ok()) << c.name;
    EXPECT_EQ(as_artifact(*made).kind, c.kind) << c.name;
    // The new element is detached; it takes neither the span of the call nor that of a kind.
    EXPECT_EQ(made->span(), kDetachedSpan);
  }

  Args missing(7, {});
  EngineContext engine;
  auto made = artifact().construct(engine, missing);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error()[0].message.view(), "missing argument: body");
}

TEST(ArtifactElem, SetRuleTakesOnlyKindAndRealizationFillsAnUnsetKind) {
  EXPECT_EQ(set_kind("watermark").size(), 1u);
  Args empty;
  EngineContext engine;
  // No arguments give no styles, not a style that holds the default kind.
  EXPECT_TRUE(artifact().set(engine, empty)->empty());

  const Styles watermark = set_kind("watermark");
  const Styles header = set_kind("header");
  const StyleChain outer(watermark);
  const StyleChain inner = outer.chain(header);
  const StyleChain none;

  // The order of precedence, weakest first: the default "other", the outer link, the inner link,
  // and then the element's own kind, which beats both links.
  struct Case {
    std::optional<ArtifactKind> own;
    const StyleChain* chain;
    ArtifactKind expected;
  } cases[] = {
      {std::nullopt, &none, ArtifactKind::Other},
      {std::nullopt, &outer, ArtifactKind::Watermark},
      {std::nullopt, &inner, ArtifactKind::Header},
      {ArtifactKind::Bates, &inner, ArtifactKind::Bates},
  };
  for (const Case& c : cases) {
    const Value made = artifact_content(c.own, accessibility_elements_word());
    EXPECT_EQ(as_artifact(made).kind, c.own);
    // Resolves the kind through the chain without changing the element. Materializing it below
    // must come to the same kind.
    EXPECT_EQ(artifact().fields[0].get_or_style(*made.as_content().header, *c.chain)->as_str().view(),
              artifact_kind_name(c.expected));
    const Value done = realized(made, *c.chain);
    EXPECT_EQ(as_artifact(done).kind, c.expected);
    // The original, possibly shared, is left as it was.
    EXPECT_EQ(as_artifact(made).kind, c.own);
  }
}

// Both elements share one body, so only the kind can make them differ. Unset and Other resolve to
// the same kind on an empty chain, yet they hash and compare as different until the default has
// been written in.
TEST(ArtifactElem, AnUnsetKindDiffersFromOtherUntilRealized) {
  const Value body = accessibility_elements_word();
  const Value unset = artifact_content(std::nullopt, body);
  const Value other = artifact_content(ArtifactKind::Other, body);
  EXPECT_NE(content_data_hash(unset.as_content()), content_data_hash(other.as_content()));
  EXPECT_FALSE(artifact().fields[0].eq(*unset.as_content().header, *other.as_content().header));

  // The chain is empty, so the default Other is filled in, and from then on the two are equal.
  const Value done = realized(unset, StyleChain());
  EXPECT_EQ(content_data_hash(done.as_content()), content_data_hash(other.as_content()));
  EXPECT_TRUE(artifact().fields[0].eq(*done.as_content().header, *other.as_content().header));

  // Cut after the kind, at 34 and 27 characters, so the check doesn't depend on how the body
  // prints. An unset kind shows as None, not as its default.
  EXPECT_EQ(artifact().debug(*other.as_content().header).substr(0, 34),
            "ArtifactElem { kind: Some(Other), ");
  EXPECT_EQ(artifact().debug(*unset.as_content().header).substr(0, 27), "ArtifactElem { kind: None, ");
}

TEST(ArtifactElem, RecordAndNativeConstruction) {
  EXPECT_EQ(artifact().name, "artifact");
  EXPECT_EQ(artifact().title, "Artifact");
  // The ids are also the indexes into the field list, which is why the tests reach the kind as
  // fields[0]. An unknown name gives an empty optional.
  EXPECT_EQ(artifact().field_id("kind"), 0);
  EXPECT_EQ(artifact().field_id("body"), 1);
  EXPECT_EQ(artifact().field_id("other"), std::nullopt);
  EXPECT_TRUE(artifact().has(Capability::Tagged));
  EXPECT_FALSE(artifact().has(Capability::Locatable));
  EXPECT_EQ(artifact().fields[0].default_value()->as_str().view(), "other");
  const CastInfo input = artifact().fields[0].input();
  // The cast must list as many names as there are kinds, and the positions 5 and 11 checked below
  // fix their order too.
  ASSERT_EQ(input.members().size(), kArtifactKindCount);
  EXPECT_EQ(input.members()[5].value().as_str().view(), "redaction");
  EXPECT_EQ(input.members()[11].docs(), "Other artifacts.");

  Value body = accessibility_elements_word();
  body.set_span(42);
  const Value made = artifact_content(ArtifactKind::LineNumber, body);
  // Native construction takes the span of the body, 42, whereas the constructor called with
  // arguments leaves the element detached. The location is still unset at this point.
  EXPECT_EQ(made.span(), 42u);
  EXPECT_FALSE(made.as_content().header->location.has_value());
  EXPECT_EQ(artifact().fields[0].get(*made.as_content().header)->as_str().view(), "line-number");
}

TEST(PdfMarkerTag, IsInternalAndHashesItsKind) {
  EngineContext engine;
  Args args(9, {});
  args.push_positional(accessibility_elements_word());
  // A valid body is passed on purpose, so the refusal can't come from a missing argument. The
  // error points at the span of the call, 9.
  auto made = accessibility_elements_marker().construct(engine, args);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error()[0].message.view(), "cannot be constructed manually");
  EXPECT_EQ(made.error()[0].span, 9u);
  // Unlike construction, the set rule succeeds, but it gives no styles and leaves the arguments
  // untouched: the positional body is still there afterwards.
  auto set = accessibility_elements_marker().set(engine, args);
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->empty());
  EXPECT_EQ(args.items.size(), 1u);  // nothing read
  EXPECT_EQ(accessibility_elements_marker().name, "pdf-marker-tag");
  EXPECT_EQ(accessibility_elements_marker().title, "Pdf Marker Tag");
  EXPECT_TRUE(accessibility_elements_marker().has(Capability::Tagged));
  EXPECT_EQ(accessibility_elements_marker().fields.size(), 1u);

  using V = PdfMarkerTagKind::Variant;
  Value body = accessibility_elements_word();
  body.set_span(77);
  // All nine markers wrap the same body, so a difference in hash can only come from the kind. The
  // bibliography appears twice, with false and true, to show that its flag is hashed as well as
  // its variant.
  const Value kinds[] = {
      pdf_marker_outline_body(body),      pdf_marker_bibliography(false, body),
      pdf_marker_bibliography(true, body), pdf_marker_bib_entry(body),
      pdf_marker_list_item_label(body),   pdf_marker_list_item_body(body),
      pdf_marker_terms_item_label(body),  pdf_marker_terms_item_body(body),
      pdf_marker_label(body),
  };
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(kinds[i].span(), 77u);
    // Compares each marker with the ones before it, which covers the 36 pairs once each.
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(content_data_hash(kinds[i].as_content()), content_data_hash(kinds[j].as_content()))
          << i << " " << j;
  }
  // Index 2 is the bibliography with the flag set to true, and index 4 below is the list item
  // label; reordering the array breaks both.
  const auto& grid = static_cast<const PdfMarkerTag&>(*kinds[2].as_content().header);
  EXPECT_EQ(grid.kind, PdfMarkerTagKind::bibliography(true));
  EXPECT_EQ(static_cast<const PdfMarkerTag&>(*kinds[4].as_content().header).kind.variant,
            V::ListItemLabel);
  const std::string debug = accessibility_elements_marker().debug(*kinds[2].as_content().header);
  // The debug text has the body first and the kind last. The first 25 and last 28 characters are
  // checked, which leaves the body's own text out.
  EXPECT_EQ(debug.substr(0, 25), "PdfMarkerTag { body: Text");
  EXPECT_EQ(debug.substr(debug.size() - 28), ", kind: Bibliography(true) }");
  // A kind without a flag prints as its bare name, with no parentheses.
  EXPECT_EQ(pdf_marker_tag_kind_debug(PdfMarkerTagKind::of(V::TermsItemBody)), "TermsItemBody");
}
