// A hand-built laid-out document for the introspection tests: four pages,
// twelve located elements (headings, figures, labelled metadata and two
// nested containers), fed to the builder as page layout would feed it.
//
//   pos page element                       label        key
//    0   1  heading level 1                <intro>      heading-key
//    1   1  metadata(1)                    <unit-start>
//    2   2  container (outer) ..6
//    3   2    figure
//    4   2    container (inner) ..5
//    5   3      figure                     <dup>
//    6   3    heading level 2                           heading-key
//    7   3  metadata(2)                    <unit-end>
//    8   3  heading level 1                <dup>
//    9   4  figure
//   10   4  metadata(none)
//   11   4  heading level 2
//
// Pages 1 to 3 carry a stored numbering ("i.", none, "1"); page 4 has none
// stored.
#pragma once

#include <string_view>
#include <vector>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-utils/pico.h"

namespace orvel::library::testing {

class FixtureHeadingElem : public ContentHeader {
 public:
  int64_t level = 1;
  static constexpr ElementInfo info{"heading", "Heading", "A section heading.", "HeadingElem"};
  static auto fields() { return FieldList{Required<&FixtureHeadingElem::level>{"level", "The level."}}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};

class FixtureFigureElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{"figure", "Figure", "A figure.", "FigureElem"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};

class ContainerElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{"block", "Block", "A container.", "ContainerElem"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};

inline uint64_t label_id(std::string_view name) {
  return orvel::utils::intern_pico_string(name).id();
}

inline Location loc(uint64_t n) { return Location{Hash128{n, 0x6c6f63ULL}}; }
// The location of the element at a position of the fixture.
inline Location at(size_t pos) { return loc(100 + pos); }

inline Value located(Value content, Location where, std::optional<std::string_view> label = {}) {
  ContentHeader* h = make_content_unique(content);
  h->location = where;
  if (label) h->label = label_id(*label);
  return content;
}

inline Value heading(int64_t level) {
  FixtureHeadingElem h;
  h.level = level;
  return make_content(std::move(h));
}

inline const Hash128 kHeadingKey{7, 7};
inline const Hash128 kOtherKey{8, 8};

inline NumberingPattern pattern(NumberingKind kind, std::string_view suffix) {
  NumberingPattern p;
  p.pieces.push_back(NumberingPiece{Str(""), kind});
  p.suffix = Str(suffix);
  return p;
}

inline Rc<DocumentIntrospector> build_fixture() {
  DocumentIntrospector::Builder b;
  size_t next = 0;
  auto start = [&](Value content, uint64_t page, std::optional<std::string_view> label = {}) {
    size_t pos = next++;
    b.start(located(std::move(content), at(pos), label),
            PagedPosition{page, 72.0 * kUnitsPerPt, (100.0 + 10.0 * double(pos)) * kUnitsPerPt});
    return pos;
  };
  auto end = [&](size_t pos, Hash128 key = kOtherKey) { b.end(at(pos), key); };
  auto leaf = [&](Value content, uint64_t page, std::optional<std::string_view> label = {},
                  Hash128 key = kOtherKey) { end(start(std::move(content), page, label), key); };

  leaf(heading(1), 1, "intro", kHeadingKey);
  leaf(metadata_content(Value::integer(1)), 1, "unit-start");
  size_t outer = start(make_content(ContainerElem{}), 2);
  leaf(make_content(FixtureFigureElem{}), 2);
  size_t inner = start(make_content(ContainerElem{}), 2);
  leaf(make_content(FixtureFigureElem{}), 3, "dup");
  end(inner);
  leaf(heading(2), 3, std::nullopt, kHeadingKey);
  end(outer);
  leaf(metadata_content(Value::integer(2)), 3, "unit-end");
  leaf(heading(1), 3, "dup");
  leaf(make_content(FixtureFigureElem{}), 4);
  leaf(metadata_content(Value::none()), 4);
  leaf(heading(2), 4);

  b.page(Numbering::pattern(pattern(NumberingKind::LowerRoman, ".")), Value::none());
  b.page(std::nullopt, Value::none());
  b.page(Numbering::pattern(pattern(NumberingKind::Arabic, "")), Value::none());
  return b.finish();
}

// The fixture positions of a match list.
inline std::vector<size_t> positions(const ContentMatches& list) {
  std::vector<size_t> out;
  for (const Value& c : list) out.push_back(c.as_content().header->location->hash.lo - 100);
  return out;
}

}  // namespace orvel::library::testing
