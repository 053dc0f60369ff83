/*
 * Turns the bibliographies and citation groups of a document into rendered references and citation
 * content. generate_bibliography_works drives it: Assignment splits groups into subgroups and
 * appends them to bibliographies, process_bibliography runs the CSL processor once per
 * bibliography, and render_references and render_group convert the output. Assignment must finish
 * before the first run, since a citation may belong to a bibliography that comes later. The runs
 * then go in document order because they share number counters. Indices tie the stages together:
 * subgroup s of a bibliography is request s and output citation s of its run.
 */
#include "works_generate.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "lw-csl/archive.h"
#include "lw-csl/entry.h"
#include "lw-csl/locale.h"
#include "lw-csl/run.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-utils/pico.h"
#include "support/expect.h"
#include "works_render.h"

namespace orvel::library {

namespace {

namespace csl = lw::csl;

// The cast is unchecked, so the value must hold a BibliographyElem. The reference points into the
// value's content and is valid just while that content lives.
const BibliographyElem& bib_of(const Value& v) { return static_cast<const BibliographyElem&>(*v.as_content().header); }

template <class E>
bool is(const Value& v) {
  return v.is(ValueKind::Content) && v.as_content().elem == &element_record<E>();
}

Location location_of(const Value& v) {
  const std::optional<Location>& l = v.as_content().header->location;
  support::expect(l.has_value(), "a queried element has a location");
  return *l;
}

std::string key_text(uint64_t label) {
  return std::string(utils::resolve_pico_string(utils::PicoString::from_id(label)).as_str());
}

// Null when no derived sources are attached. has_key treats that as an empty bibliography, while
// process_bibliography requires them to be there.
const Bibliography* entries_of(const Value& bibliography) {
  const BibliographySources& s = bib_of(bibliography).sources;
  return s.derived ? s.derived.get() : nullptr;
}

bool has_key(const Value& bibliography, uint64_t label) {
  const Bibliography* b = entries_of(bibliography);
  return b && b->contains(label);
}

// An auto bibliography competes for citations by position and key; one with a selector receives
// just the citations its query matched.
bool target_is_auto(const Value& bibliography) {
  const auto& t = bib_of(bibliography).target;
  return !t || !t->selector;
}

const CslStyleValue& bibliography_style(const Value& bibliography) {
  const auto& s = bib_of(bibliography).style;
  if (s) return *s;
  // Being static, the fallback outlives the call, so a reference to it can be returned.
  static const CslStyleValue fallback = default_csl_style();
  return fallback;
}

std::string element_locale(const std::optional<Lang>& lang, const std::optional<OptRegion>& region) {
  Lang l = lang.value_or(Lang{});  // "en"
  return locale_code(l, region.value_or(OptRegion()));
}

Diagnostic diagnostic(SpanBits span, std::string message) {
  Diagnostic d;
  d.span = span;
  d.message = Str(std::move(message));
  return d;
}

Diagnostic with_hint(Diagnostic d, SpanBits span, std::string hint) {
  d.hints.push_back(DiagnosticHint{span, 0, Str(std::move(hint))});
  return d;
}

// ---- Assignment ----

struct GroupPiece {
  // The kind decides which fields count: a subgroup piece uses the two indices, a verbatim piece
  // uses the value.
  enum class Kind : uint8_t { Subgroup, Verbatim } kind = Kind::Verbatim;
  size_t bibliography = 0, subgroup = 0;
  Value verbatim;
};
using GroupOutcome = std::variant<std::vector<GroupPiece>, DiagList>;

// Keeps references to the engine and the bibliography list, so both must outlive it. claim_targets
// has to run before the first assign_group, or bibliographies with a target selector would receive
// no citations.
class Assignment {
 public:
  Assignment(EngineContext& engine, std::vector<AssignedBibliography>& bibliographies)
      : engine_(engine), bibs_(bibliographies) {}

  void claim_targets() {
    for (size_t i = 0; i < bibs_.size(); ++i) {
      const auto& target = bib_of(bibs_[i].element).target;
      if (!target || !target->selector) continue;
      ContentMatches found = query_recorded(engine_, *target->selector, bibs_[i].element.span());
      for (const Value& v : found) {
        const auto& l = v.as_content().header->location;
        // emplace keeps an existing claim, so an element matched by the targets of bibliographies
        // 0 and 2 belongs to 0.
        if (l) claims_.emplace(*l, i);
      }
    }
  }

  // `before`: how many bibliographies precede the group.
  GroupOutcome assign_group(const Value& group, size_t before) {
    // Consecutive citations of one bibliography form a subgroup. For the children a1, space, a2,
    // space, b1 the pieces are the subgroup a1 a2, the second space and the subgroup b1. Other
    // content survives just where the bibliography changes; it is dropped inside a subgroup and at
    // either end of the group.
    const EcoVec<Value>& children = static_cast<const CiteGroup&>(*group.as_content().header).children.items;
    DiagList errors;
    std::vector<GroupPiece> pieces;
    std::optional<size_t> open;
    std::vector<Value> open_citations;
    size_t scan = 0;
    for (size_t c = 0; c < children.size(); ++c) {
      const Value& child = children[c];
      if (!is<CiteElem>(child)) continue;
      auto assigned = assign_citation(child, before);
      if (!assigned) {
        errors.push_back(std::move(assigned).error());
      } else if (!open || *open == *assigned) {
        open = *assigned;
        open_citations.push_back(child);
      } else {
        close(pieces, *open, group, open_citations);
        // scan is the child after the previous citation, so this copies what lies between the two
        // subgroups.
        for (size_t k = scan; k < c; ++k) pieces.push_back(GroupPiece{GroupPiece::Kind::Verbatim, 0, 0, children[k]});
        open = *assigned;
        open_citations.push_back(child);
      }
      scan = c + 1;
    }
    if (open) close(pieces, *open, group, open_citations);
    // Subgroups closed by now stay in their bibliographies even when errors replace the pieces, so
    // the valid citations of a failed group still enter the run.
    if (!errors.empty()) return errors;
    return pieces;
  }

 private:
  void close(std::vector<GroupPiece>& pieces, size_t bibliography, const Value& group,
             std::vector<Value>& citations) {
    auto [b, s] = push_citation_subgroup(bibs_, bibliography, group, std::move(citations));
    // The vector has been moved from; clearing it gives a defined empty state for the next
    // subgroup.
    citations.clear();
    pieces.push_back(GroupPiece{GroupPiece::Kind::Subgroup, b, s, Value()});
  }

  // A claim by a target is final: if that bibliography lacks the key, the citation fails even when
  // another one has it.
  support::Result<size_t, Diagnostic> assign_citation(const Value& citation, size_t before) {
    const CiteElem& cite = cite_of(citation);
    uint64_t key = cite.key.label;
    SpanBits span = citation.span();
    if (const auto& l = citation.as_content().header->location) {
      auto claimed = claims_.find(*l);
      if (claimed != claims_.end()) {
        const Value& b = bibs_[claimed->second].element;
        if (has_key(b, key)) return claimed->second;
        return support::err(with_hint(diagnostic(span, "key `" + key_text(key) + "` does not exist in the bibliography"),
                                      b.span(), "the citation was assigned to this bibliography"));
      }
    }
    // The nearest bibliography that follows, else the nearest before.
    for (size_t i = before; i < bibs_.size(); ++i)
      if (target_is_auto(bibs_[i].element) && has_key(bibs_[i].element, key)) return i;
    // Counts down from before - 1 to 0, and the body is skipped when before is 0 because the old
    // value is tested. With three bibliographies and before at 1, the order tried is 1, 2, 0.
    for (size_t i = before; i-- > 0;)
      if (target_is_auto(bibs_[i].element) && has_key(bibs_[i].element, key)) return i;
    if (bibs_.empty()) return support::err(diagnostic(span, "the document does not contain a bibliography"));
    // The auto bibliographies have all been searched by now, so a match here has a selector that
    // did not claim the citation.
    for (const AssignedBibliography& b : bibs_)
      if (has_key(b.element, key))
        return support::err(with_hint(diagnostic(span, "citation is not covered by any bibliography"),
                                      b.element.span(),
                                      "a bibliography containing the key `" + key_text(key) +
                                          "` exists, but its `target` excludes this citation"));
    return support::err(diagnostic(span, "citation key `" + key_text(key) + "` is not present in " +
                                             (bibs_.size() == 1 ? "the bibliography" : "any bibliography")));
  }

  EngineContext& engine_;
  std::vector<AssignedBibliography>& bibs_;
  std::unordered_map<Location, size_t, LocationKeyHash> claims_;
};

// ---- Processing ----

bool supplements_equal(const void* a, const void* b) {
  // The locators carry untyped pointers; both must point to a Value, as process_bibliography sets
  // them up.
  return value_equal(*static_cast<const Value*>(a), *static_cast<const Value*>(b));
}

// An absent form maps to no purpose; the item's hidden flag carries that case instead.
csl::Purpose purpose_of(std::optional<CitationForm> form) {
  if (!form) return csl::Purpose::None;
  switch (*form) {
    case CitationForm::Normal: return csl::Purpose::None;
    case CitationForm::Prose: return csl::Purpose::Prose;
    case CitationForm::Full: return csl::Purpose::Full;
    case CitationForm::Author: return csl::Purpose::AuthorOnly;
    case CitationForm::Year: return csl::Purpose::YearOnly;
  }
  return csl::Purpose::None;
}

// What one run of one bibliography reads: the items and supplements it
// points to live here until the run's output is converted.
struct BibliographyRun {
  // The requests hold raw pointers to these items and supplements. Both containers keep the
  // addresses of their elements while they grow, which a vector would not.
  std::unordered_map<const csl::Entry*, csl::ItemData> items;
  std::deque<Value> supplements;
  csl::RunOutput output;

  // Converts an entry on its first use and reuses the result, so repeated citations of a work
  // share one item.
  const csl::ItemData* item(const csl::Entry& entry) {
    auto [it, fresh] = items.try_emplace(&entry);
    if (fresh) it->second = entry.to_item();
    return &it->second;
  }
};

// Assignment has already found the key with has_key, so a missing entry here is a broken
// invariant.
const csl::Entry& entry_for(const Bibliography& b, uint64_t key) {
  const csl::Entry* e = b.find(key);
  support::expect(e != nullptr, "entry to be present");
  return *e;
}

bool has_citation_number(const csl::Rendered& r, uint32_t node) {
  const auto* elem = std::get_if<csl::RElem>(&r.nodes[node]);
  if (!elem) return false;
  if (elem->mark == csl::RElem::Mark::CitationNumber) return true;
  for (uint32_t c : elem->children)
    if (has_citation_number(r, c)) return true;
  return false;
}

// The output must contain a bibliography, as it is dereferenced without a test. The first field of
// an item is searched separately from the item's root.
bool output_shows_numbers(const csl::RunOutput& out) {
  for (const csl::BibliographyItem& item : out.bibliography->items) {
    if (has_citation_number(item.content, item.content.root)) return true;
    if (item.first_field && has_citation_number(item.content, *item.first_field)) return true;
  }
  for (const csl::Rendered& c : out.citations)
    if (has_citation_number(c, c.root)) return true;
  return false;
}

void process_bibliography(AssignedBibliography& assigned, BibliographyRun& run,
                          std::map<std::string, uint32_t>& counters) {
  const BibliographyElem& bib = bib_of(assigned.element);
  const Bibliography* entries = entries_of(assigned.element);
  support::expect(entries != nullptr, "a bibliography holds its decoded sources");
  BibliographyGroup group = bib.group.value_or(BibliographyGroup{});
  uint32_t* counter = nullptr;
  // Bibliographies of the same group share one counter, and the kind None has no counter. The =
  // prefix keeps the keys of named groups apart from the key of the auto group.
  if (group.kind != BibliographyGroup::Kind::None)
    counter = &counters[group.kind == BibliographyGroup::Kind::Auto ? std::string() : "=" + group.name.str()];

  csl::RunInput input;
  // Numbering continues where the group stopped: if its first bibliography shows numbers and has 5
  // items, the next one gets the offset 5.
  input.citation_number_offset = counter ? *counter : 0;
  input.requests.reserve(assigned.subgroups.size() + (bib.full.value_or(false) ? entries->entries().size() : 0));
  // One request per subgroup, in order, so that render_group can find the output by the subgroup
  // index.
  for (const CitationSubgroup& sub : assigned.subgroups) {
    csl::CitationRequest request;
    request.style = &sub.style->style();
    request.items.reserve(sub.citations.size());
    for (size_t i = 0; i < sub.citations.size(); ++i) {
      const CiteElem& cite = cite_of(sub.citations[i]);
      const csl::Entry& entry = entry_for(*entries, cite.key.label);
      csl::CitationItem item;
      item.key = entry.key();
      item.entry = run.item(entry);
      if (std::optional<Value> supplement = cite_supplement(cite)) {
        run.supplements.push_back(std::move(*supplement));
        // The locator points into the deque, so the supplement has to be stored there first.
        item.locator = csl::Locator{&run.supplements.back(), &supplements_equal};
      }
      std::optional<CitationForm> form = cite_form(cite);
      item.hidden = !form;
      item.purpose = purpose_of(form);
      item.position = static_cast<uint32_t>(i);
      request.items.push_back(item);
    }
    // One locale serves the whole subgroup, taken from its first citation; push_citation_subgroup
    // guarantees that there is one.
    const CiteElem& first = cite_of(sub.citations.front());
    request.locale = element_locale(first.lang, first.region);
    input.requests.push_back(std::move(request));
  }
  const csl::Style& own_style = bibliography_style(assigned.element).derived->style();
  std::string own_locale = element_locale(bib.lang, bib.region);
  // A full bibliography adds its entries as hidden requests of one item, so uncited works take
  // part in the run. They come after the subgroup requests and leave those indices unchanged.
  if (bib.full.value_or(false)) {
    for (const auto& entry : entries->entries()) {
      csl::CitationRequest request;
      request.style = &own_style;
      request.locale = own_locale;
      csl::CitationItem item;
      item.key = entry->key();
      item.entry = run.item(*entry);
      item.hidden = true;
      request.items.push_back(item);
      input.requests.push_back(std::move(request));
    }
  }
  input.bibliography = csl::BibliographyRequest{&own_style, own_locale};
  run.output = csl::run(input);
  // Output without visible numbers leaves the counter alone, so it opens no gap in the numbering
  // of the group's next bibliography.
  if (counter && run.output.bibliography && output_shows_numbers(run.output))
    *counter += static_cast<uint32_t>(run.output.bibliography->items.size());
}

using Links = CitationLinks;

support::Result<BibliographyReferences, DiagList> render_references(EngineContext& engine,
                                                                   const AssignedBibliography& assigned,
                                                                   const csl::RunOutput& output) {
  SpanBits span = assigned.element.span();
  if (!output.bibliography)
    return support::err(error_at(span, csl_style_not_for_bibliographies_error(bibliography_style(assigned.element))));
  // try_emplace keeps the earliest group that cites a key, as subgroups were appended in document
  // order. The stored location is that of the group, not of the citation.
  std::unordered_map<std::string, Location> first_occurrence;
  for (const CitationSubgroup& sub : assigned.subgroups)
    for (const Value& c : sub.citations)
      first_occurrence.try_emplace(key_text(cite_of(c).key.label), location_of(sub.group));
  WorksRenderer renderer{&engine, span, {}, {}};
  Location here = location_of(assigned.element);
  BibliographyReferences out;
  out.hanging_indent = output.bibliography->hanging_indent;
  out.entries.reserve(output.bibliography->items.size());
  for (size_t k = 0; k < output.bibliography->items.size(); ++k) {
    const csl::BibliographyItem& item = output.bibliography->items[k];
    std::optional<Value> prefix;
    if (item.first_field) {
      auto rendered = render_elem_child(renderer, item.content, *item.first_field, nullptr, false);
      if (!rendered) return support::err(error_at(span, std::move(rendered).error()));
      prefix = std::move(*rendered);
    }
    const auto* root = std::get_if<csl::RElem>(&item.content.nodes[item.content.root]);
    support::expect(root != nullptr, "a rendered item's root is an element");
    // The body is rendered while the prefix is still plain, since the call receives it by address;
    // the link is wrapped around it afterwards.
    auto body = render_elem_children(renderer, item.content, root->children, &prefix, false);
    if (!body) return support::err(error_at(span, std::move(body).error()));
    if (prefix) {
      // An entry listed without being cited, as a full bibliography allows, has no occurrence, and
      // its prefix stays unlinked.
      auto first = first_occurrence.find(item.key);
      if (first != first_occurrence.end()) {
        std::string alt;
        content_plain_text(*prefix, alt);
        Value linked = std::move(*prefix);
        if (linked.span() == kDetachedSpan) linked.set_span(span);
        DirectLinkElem link;
        link.loc = first->second;
        link.body = ContentValue{std::move(linked)};
        link.alt = Str(alt);
        prefix = make_content(std::move(link));
      }
    }
    // The number k + 1 must match the one used for the links in generate_bibliography_works, or
    // citations would point to locations that no reference has.
    out.entries.push_back(ReferenceEntry{location_variant(here, k + 1), std::move(*body), std::move(prefix)});
  }
  return out;
}

SourceResult<Value> render_group(EngineContext& engine, const std::vector<GroupPiece>& pieces,
                                 const std::vector<AssignedBibliography>& bibs,
                                 const std::vector<BibliographyRun>& runs, const Links& links) {
  EcoVec<Value> parts;
  parts.reserve(pieces.size());
  for (const GroupPiece& piece : pieces) {
    if (piece.kind == GroupPiece::Kind::Verbatim) {
      parts.push_back(piece.verbatim);
      continue;
    }
    const CitationSubgroup& sub = bibs[piece.bibliography].subgroups[piece.subgroup];
    // The subgroup counts as hidden when none of its citations has a form. A single shown citation
    // with a form other than normal keeps the whole subgroup out of a footnote.
    bool all_hidden = true, keeps_inline = false;
    SpanBits span = kDetachedSpan;
    for (const Value& c : sub.citations) {
      std::optional<CitationForm> form = cite_form(cite_of(c));
      if (form) all_hidden = false;
      if (form && *form != CitationForm::Normal) keeps_inline = true;
      if (span == kDetachedSpan) span = c.span();
    }
    if (all_hidden) {
      parts.push_back(empty_content());
      continue;
    }
    const std::vector<Value>& citations = sub.citations;
    size_t bibliography = piece.bibliography;
    WorksRenderer renderer{
        &engine, span,
        [&citations](uint32_t i) { return citation_supplement(citations, i); },
        [&links, &citations, bibliography](uint32_t i) {
          return citation_link_target(links, bibliography, citations, i);
        }};
    // The requests for a full bibliography follow those of the subgroups, so the subgroup index is
    // also the right index into the output.
    const csl::Rendered& rendered = runs[piece.bibliography].output.citations[piece.subgroup];
    const auto* root = std::get_if<csl::RElem>(&rendered.nodes[rendered.root]);
    support::expect(root != nullptr, "a rendered citation's root is an element");
    auto content = render_elem_children(renderer, rendered, root->children, nullptr, true);
    if (!content) return support::err(error_at(span, std::move(content).error()));
    Value part = std::move(*content);
    // A note style gives each subgroup its own footnote, so a group split over two bibliographies
    // can produce two notes.
    if (sub.style->style().info().style_class == csl::StyleClass::Note && !keeps_inline) {
      FootnoteElem note;
      note.body = FootnoteBody{ContentValue{std::move(part)}, std::nullopt};
      part = make_content(std::move(note));
    }
    parts.push_back(std::move(part));
  }
  // A group without citations has no pieces and gives empty content; a single part is returned
  // without a sequence around it.
  if (parts.empty()) return empty_content();
  if (parts.size() == 1) return parts[0];
  return content_sequence(std::move(parts));
}

}  // namespace

std::optional<Value> citation_supplement(const std::vector<Value>& citations, uint32_t i) {
  if (i >= citations.size()) return std::nullopt;
  return cite_supplement(cite_of(citations[i]));
}

std::optional<Location> citation_link_target(const Links& links, size_t bibliography,
                                             const std::vector<Value>& citations, uint32_t i) {
  if (i >= citations.size()) return std::nullopt;
  // Nothing is found when the run made no bibliography or the key is not among its items. The
  // bibliography index is part of the lookup, so a work listed in two bibliographies links to the
  // one its citation was assigned to.
  auto found = links.find({bibliography, key_text(cite_of(citations[i]).key.label)});
  if (found == links.end()) return std::nullopt;
  return found->second;
}

std::string locale_code(const Lang& lang, const OptRegion& region) {
  std::string out(lang.text());
  if (region) {
    out += '-';
    out += region->text();
  }
  return out;
}

Location location_variant(Location location, uint64_t n) {
  // The result depends on nothing but the location and n, so a reference and the links to it
  // arrive at the same location independently.
  return Location{utils::hash128([&](Hasher& h) {
    h.write_u64(location.hash.lo);
    h.write_u64(location.hash.hi);
    h.write_u64(n);
  })};
}

Str csl_style_not_for_bibliographies_error(const CslStyleValue& style) {
  if (const auto* builtin = std::get_if<BuiltinStyleSource>(&style.source))
    return Str("CSL style \"" + std::string(csl::archive_title(builtin->index)) +
               "\" is not suitable for bibliographies");
  return Str("CSL style is not suitable for bibliographies");
}

std::pair<size_t, size_t> push_citation_subgroup(std::vector<AssignedBibliography>& bibliographies,
                                                 size_t index, const Value& group,
                                                 std::vector<Value> citations) {
  support::expect(index < bibliographies.size(), "a subgroup goes to an existing bibliography");
  support::expect(!citations.empty(), "a subgroup holds a citation");
  AssignedBibliography& b = bibliographies[index];
  const std::optional<CslStyleValue>& own = cite_custom_style(cite_of(citations.front()));
  Rc<CslStyle> style = own ? own->derived : bibliography_style(b.element).derived;
  // The shared pointer keeps the style alive for the raw pointer in the request. Subgroups are
  // appended and not removed here, so the returned indices stay valid.
  b.subgroups.push_back(CitationSubgroup{group, std::move(style), std::move(citations)});
  return {index, b.subgroups.size() - 1};
}

BibliographyWorks generate_bibliography_works(EngineContext& engine, std::span<const Value> elements) {
  std::vector<AssignedBibliography> bibs;
  for (const Value& e : elements)
    if (is<BibliographyElem>(e)) bibs.push_back(AssignedBibliography{e, {}});
  Assignment assignment(engine, bibs);
  assignment.claim_targets();

  std::vector<std::pair<Location, GroupOutcome>> outcomes;
  // Counts the bibliographies passed so far, which is also the index of the first one after the
  // current group.
  size_t before = 0;
  for (const Value& e : elements) {
    if (is<BibliographyElem>(e)) ++before;
    else if (is<CiteGroup>(e)) outcomes.emplace_back(location_of(e), assignment.assign_group(e, before));
  }

  std::vector<BibliographyRun> runs(bibs.size());
  std::map<std::string, uint32_t> counters;
  for (size_t i = 0; i < bibs.size(); ++i) process_bibliography(bibs[i], runs[i], counters);

  BibliographyWorks works;
  Links links;
  for (size_t i = 0; i < bibs.size(); ++i) {
    works.references.insert_or_assign(location_of(bibs[i].element),
                                      render_references(engine, bibs[i], runs[i].output));
    // Without a bibliography there is nothing to link to; render_references has already stored the
    // error for it.
    if (!runs[i].output.bibliography) continue;
    Location here = location_of(bibs[i].element);
    const auto& items = runs[i].output.bibliography->items;
    for (size_t k = 0; k < items.size(); ++k) links.insert_or_assign({i, items[k].key}, location_variant(here, k + 1));
  }
  // Citations are rendered once the links are complete. A group whose assignment failed stores its
  // errors under its own location, and the other groups are still rendered.
  for (auto& [location, outcome] : outcomes) {
    if (auto* errors = std::get_if<DiagList>(&outcome)) {
      works.citations.insert_or_assign(location, SourceResult<Value>(support::err(std::move(*errors))));
      continue;
    }
    works.citations.insert_or_assign(
        location, render_group(engine, std::get<std::vector<GroupPiece>>(outcome), bibs, runs, links));
  }
  return works;
}

}  // namespace orvel::library
