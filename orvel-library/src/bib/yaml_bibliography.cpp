// The project's YAML bibliography format read from libyaml's events, with
// the YAML reader's alias and nesting limits. Each wrong shape names the
// field and what it must be, at the node's position.
#include <algorithm>
#include <memory>

#include "../loading/yaml_events.h"
#include "orvel-library/bib/bibliography_readers.h"

namespace orvel::library {
namespace {

using namespace yaml_events;
using lw::csl::Entry;
using lw::csl::NameList;
using lw::csl::RichText;

// One node of the document, aliases already replaced by their copies.
struct YNode {
  // Items are indices into TreeBuilder's node vector, which stay valid while that vector grows. A
  // mapping with two pairs has four items: key, value, key, value.
  enum class Kind : uint8_t { Scalar, Sequence, Mapping } kind = Kind::Scalar;
  Mark mark;
  std::string text;
  std::vector<uint32_t> items;  // a mapping's keys and values alternate
};

// Keeps the raw mark; read_yaml_bibliography turns it into a position through the event source.
struct YamlFailure {
  std::string detail;
  Mark mark;
};

// Builds the node tree; nesting is capped by the collection's budget and
// alias copies by the same repetition limit as the YAML reader's.
class TreeBuilder {
 public:
  // The limit is 100 times the event count but at least 1000: 5 events allow 1000, 50 events allow
  // 5000. The document's own events count towards it from the start.
  explicit TreeBuilder(const EventList& events) : events_(events) {
    limit_ = std::max<uint64_t>(1000, 100 * uint64_t{events.size()});
    converted_ = events.size();
  }

  // Reads the one node that starts at event `at`, leaves `at` just past it and gives its index in
  // `out`. On false, failure holds the reason and the tree is incomplete.
  bool node(size_t& at, int depth, uint32_t& out) {
    // The root is read at depth 1, so a node at exactly kYamlNestingBudget still passes. The mark
    // is clamped to the last event because `at` may be past the end.
    if (at >= events_.size() || depth > kYamlNestingBudget)
      return fail("recursion limit exceeded", events_.empty() ? Mark{} : events_[std::min(at, events_.size() - 1)].mark);
    const Event& e = events_[at];
    if (e.type == YAML_ALIAS_EVENT) {
      if (e.target == kNoAnchor) return fail("unknown anchor", e.mark);
      const Event& anchored = events_[e.target];
      // The size of the copy is charged before it is made, so nested aliases that multiply each
      // other stop before they fill memory. An anchor at event 3 whose end is 8 adds 5; one
      // without an end past its start is charged up to the last event.
      converted_ += (anchored.end > e.target ? anchored.end : events_.size()) - e.target;
      if (converted_ > limit_) return fail("repetition limit exceeded", e.mark);
      // The anchored events are replayed with a cursor of their own, while `at` moves past the
      // alias event alone. An alias inside its own anchored node would replay itself, but each
      // round adds to converted_, so the limits end it.
      size_t from = e.target;
      if (!node(from, depth, out)) return false;
      ++at;
      return true;
    }
    // A node is added before its children, so the root has index 0 and every parent a lower index
    // than its children.
    out = static_cast<uint32_t>(nodes.size());
    nodes.push_back({});
    nodes.back().mark = e.mark;
    if (e.type == YAML_SCALAR_EVENT) {
      nodes.back().text = e.value;
      ++at;
      return true;
    }
    bool mapping = e.type == YAML_MAPPING_START_EVENT;
    if (!mapping && e.type != YAML_SEQUENCE_START_EVENT) return fail("unexpected event", e.mark);
    nodes[out].kind = mapping ? YNode::Kind::Mapping : YNode::Kind::Sequence;
    yaml_event_type_t end = mapping ? YAML_MAPPING_END_EVENT : YAML_SEQUENCE_END_EVENT;
    ++at;
    while (at < events_.size() && events_[at].type != end) {
      uint32_t child = 0;
      if (!node(at, depth + 1, child)) return false;
      // Looks the parent up by index again, since the recursive call may have reallocated the
      // vector and a reference held across it would dangle.
      nodes[out].items.push_back(child);
    }
    if (at >= events_.size()) return fail("recursion limit exceeded", e.mark);
    ++at;
    return true;
  }

  std::vector<YNode> nodes;
  YamlFailure failure;

 private:
  bool fail(std::string detail, const Mark& m) {
    failure = {std::move(detail), m};
    return false;
  }

  // Held by reference, so the event list must outlive the builder.
  const EventList& events_;
  uint64_t limit_ = 0, converted_ = 0;
};

constexpr std::string_view kTypes = "`type` must be an entry type such as book or article-journal";

// Turns the node tree into bibliography entries. Its methods return false after storing the first
// failure, and callers pass that straight up, so one failure ends the whole read.
class EntryReader {
 public:
  explicit EntryReader(const std::vector<YNode>& nodes) : nodes_(nodes) {}

  bool library(uint32_t root, lw::csl::Library& out) {
    const YNode& top = nodes_[root];
    if (top.kind == YNode::Kind::Scalar && top.text.empty()) return true;  // an empty document
    if (top.kind != YNode::Kind::Mapping)
      return fail("a bibliography must be a mapping from citation keys to entries", top);
    // Entries keep the document's order, and a key that occurs twice gives two entries.
    for (size_t i = 0; i + 1 < top.items.size(); i += 2) {
      const YNode& key = nodes_[top.items[i]];
      if (key.kind != YNode::Kind::Scalar) return fail("a citation key must be a text", key);
      const YNode& value = nodes_[top.items[i + 1]];
      // The type is needed to construct the entry, so it is looked up ahead of the other fields. A
      // missing type gives "document"; so does an invalid one, but read_entry then rejects it at
      // its own position.
      const YNode* type = value.kind == YNode::Kind::Mapping ? field(value, "type") : nullptr;
      bool typed = type && type->kind == YNode::Kind::Scalar && lw::csl::is_item_type(type->text);
      auto entry = std::make_shared<Entry>(key.text, typed ? type->text : "document");
      if (!read_entry(top.items[i + 1], *entry, key.text)) return false;
      out.entries.push_back(std::move(entry));
    }
    return true;
  }

  const YamlFailure& failure() const { return failure_; }

 private:
  bool fail(std::string detail, const YNode& at) {
    failure_ = {std::move(detail), at.mark};
    return false;
  }

  // Dereferences the lookup without a test, so it may be given only names that are known CSL
  // variables. Callers pass literals, names from kTexts, or a field already matched as author,
  // editor or translator.
  static lw::csl::VariableId var(std::string_view name) { return *lw::csl::find_variable(name); }

  // Returns the value of the first matching key, or null when there is none. Keys that are not
  // scalars are passed over.
  const YNode* field(const YNode& map, std::string_view name) const {
    for (size_t i = 0; i + 1 < map.items.size(); i += 2)
      if (nodes_[map.items[i]].kind == YNode::Kind::Scalar && nodes_[map.items[i]].text == name)
        return &nodes_[map.items[i + 1]];
    return nullptr;
  }

  // Every scalar counts as text, so `volume: 12` arrives as "12".
  bool text(const YNode& n, std::string_view name, std::string& out) {
    if (n.kind != YNode::Kind::Scalar) return fail("`" + std::string(name) + "` must be a text", n);
    out = n.text;
    return true;
  }

  // Accepts a plain scalar or a mapping of name parts. "Doe, Jane" gives family "Doe" and given
  // "Jane". Only the first comma splits, so "Doe, Jane, Jr." gives given "Jane, Jr.".
  bool name_of(const YNode& n, std::string_view field, lw::csl::Name& out) {
    if (n.kind == YNode::Kind::Scalar) {
      std::string_view s = n.text;
      size_t comma = s.find(',');
      auto trimmed = [](std::string_view t) {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return std::string(t);
      };
      if (comma == std::string_view::npos) {
        out.literal = trimmed(s);  // a name without a comma is written as given
      } else {
        out.family = trimmed(s.substr(0, comma));
        out.given = trimmed(s.substr(comma + 1));
      }
      return true;
    }
    if (n.kind != YNode::Kind::Mapping) return fail("`" + std::string(field) + "` must be a name or a list of names", n);
    for (size_t i = 0; i + 1 < n.items.size(); i += 2) {
      const YNode& k = nodes_[n.items[i]];
      // Maps the key to the member it fills; `prefix` goes to the non-dropping particle. An
      // unknown key leaves the slot null and is refused below, before the slot is dereferenced.
      std::string* slot = k.text == "family"   ? &out.family
                          : k.text == "given"  ? &out.given
                          : k.text == "prefix" ? &out.non_dropping_particle
                          : k.text == "suffix" ? &out.suffix
                                               : nullptr;
      if (k.kind != YNode::Kind::Scalar || !slot)
        return fail("a name has only `family`, `given`, `prefix` and `suffix`", k);
      if (!text(nodes_[n.items[i + 1]], k.text, *slot)) return false;
    }
    return true;
  }

  // Takes either one name or a list of names. A list inside the list is refused, and an empty list
  // succeeds with no names.
  bool names(const YNode& n, std::string_view field, NameList& out) {
    if (n.kind == YNode::Kind::Sequence) {
      for (uint32_t item : n.items) {
        lw::csl::Name name;
        if (nodes_[item].kind == YNode::Kind::Sequence)
          return fail("`" + std::string(field) + "` must be a name or a list of names", nodes_[item]);
        if (!name_of(nodes_[item], field, name)) return false;
        out.names.push_back(std::move(name));
      }
      return true;
    }
    lw::csl::Name name;
    if (!name_of(n, field, name)) return false;
    out.names.push_back(std::move(name));
    return true;
  }

  // `field` serves only the message; a value that is not a scalar and a text that does not parse
  // give the same one.
  bool date(const YNode& n, std::string_view field, lw::csl::Date& out) {
    std::string detail = "`" + std::string(field) + "` must be a date such as 2024-03-05";
    if (n.kind != YNode::Kind::Scalar) return fail(detail, n);
    auto d = lw::csl::parse_date_text(n.text);
    if (!d) return fail(detail, n);
    out = std::move(*d);
    return true;
  }

  // Reads the fields in document order into `e`, which may be partly filled when this fails. It
  // and parent() call each other, and the nesting limit kept by TreeBuilder bounds that recursion.
  bool read_entry(uint32_t index, Entry& e, std::string_view key) {
    const YNode& n = nodes_[index];
    if (n.kind != YNode::Kind::Mapping) return fail("entry `" + std::string(key) + "` must be a mapping", n);
    // Pairs each plain text field with its CSL variable. Names can differ: `location` fills
    // publisher-place and `page-range` fills page.
    static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
        {"title", "title"},       {"publisher", "publisher"}, {"location", "publisher-place"},
        {"doi", "DOI"},           {"isbn", "ISBN"},           {"issn", "ISSN"},
        {"volume", "volume"},     {"issue", "issue"},         {"page-range", "page"},
        {"edition", "edition"},   {"language", "language"},   {"note", "note"}};
    for (size_t i = 0; i + 1 < n.items.size(); i += 2) {
      const YNode& k = nodes_[n.items[i]];
      const YNode& v = nodes_[n.items[i + 1]];
      if (k.kind != YNode::Kind::Scalar) return fail("a field name must be a text", k);
      const std::string& f = k.text;
      const auto* t = std::find_if(std::begin(kTexts), std::end(kTexts), [&](const auto& p) { return p.first == f; });
      if (t != std::end(kTexts)) {
        std::string s;
        if (!text(v, f, s)) return false;
        // An empty text is accepted but leaves the variable unset.
        if (!s.empty()) e.set_text(var(t->second), RichText::plain(std::move(s)));
      } else if (f == "type") {
        // Only checks the value, since the entry's type was fixed when it was constructed. In a
        // parent the type is checked too but has no further effect.
        if (v.kind != YNode::Kind::Scalar || !lw::csl::is_item_type(v.text)) return fail(std::string(kTypes), v);
      } else if (f == "author" || f == "editor" || f == "translator") {
        NameList list;
        if (!names(v, f, list)) return false;
        e.set_names(var(f), std::move(list));
      } else if (f == "date") {
        lw::csl::Date d;
        if (!date(v, f, d)) return false;
        // The entry's own date is the issue date; a date inside `url` becomes the access date
        // instead.
        e.set_date(var("issued"), std::move(d));
      } else if (f == "url") {
        if (!url(v, e)) return false;
      } else if (f == "parent") {
        if (!parent(v, e)) return false;
      } else {
        // Reported at the key rather than the value, so the message points to the unknown name.
        return fail("unknown field `" + f + "`", k);
      }
    }
    return true;
  }

  bool url(const YNode& v, Entry& e) {
    constexpr std::string_view kShape = "`url` must be a text or a mapping with `value` and `date`";
    if (v.kind == YNode::Kind::Scalar) {
      e.set_text(var("URL"), RichText::plain(v.text));
      return true;
    }
    if (v.kind != YNode::Kind::Mapping) return fail(std::string(kShape), v);
    const YNode* value = field(v, "value");
    // `value` is required in the mapping form, while `date` is optional.
    if (!value || value->kind != YNode::Kind::Scalar) return fail(std::string(kShape), v);
    // Refuses any other key. A key that is not a scalar has empty text and so fails here as well.
    for (size_t i = 0; i < v.items.size(); i += 2)
      if (nodes_[v.items[i]].text != "value" && nodes_[v.items[i]].text != "date")
        return fail(std::string(kShape), nodes_[v.items[i]]);
    e.set_text(var("URL"), RichText::plain(value->text));
    if (const YNode* accessed = field(v, "date")) {
      lw::csl::Date d;
      if (!date(*accessed, "date", d)) return false;
      e.set_date(var("accessed"), std::move(d));
    }
    return true;
  }

  // The container lends its title and, where the entry has none, its
  // names, publication data and date; a second parent gives the series.
  bool parent(const YNode& v, Entry& e) {
    constexpr std::string_view kShape = "`parent` must be an entry or a list of entries";
    std::vector<const YNode*> parents;
    // A single mapping is treated as a list of one, so both forms share the loop below. A scalar
    // or an empty list leaves the vector empty and is refused.
    if (v.kind == YNode::Kind::Mapping) parents.push_back(&v);
    else if (v.kind == YNode::Kind::Sequence)
      for (uint32_t i : v.items) parents.push_back(&nodes_[i]);
    if (parents.empty()) return fail(std::string(kShape), v);
    for (size_t i = 0; i < parents.size(); ++i) {
      if (parents[i]->kind != YNode::Kind::Mapping) return fail(std::string(kShape), *parents[i]);
      // A temporary entry collects the parent's fields under the same rules as a top-level entry,
      // including a parent of its own. Its empty key and "document" type go no further.
      Entry p("", "document");
      // The index comes from the pointer's offset in the node vector, which holds because each
      // pointer refers to an element of nodes_ and the vector no longer changes.
      if (!read_entry(static_cast<uint32_t>(parents[i] - nodes_.data()), p, "parent")) return false;
      const RichText* title = p.text(var("title"));
      if (i == 0) {
        if (title) e.set_text(var("container-title"), *title);
        if (const NameList* a = p.names(var("author"))) e.set_names(var("container-author"), *a);
        for (const auto& [id, t] : p.texts())
          if (lw::csl::variable_info(id).name != "title") e.set_text(id, t);
        for (const auto& [id, names] : p.name_lists())
          if (lw::csl::variable_info(id).name != "author") e.set_names(id, names);
        for (const auto& [id, d] : p.dates()) e.set_date(id, d);
      } else if (i == 1 && title) {
        // From the second parent only the title is used. Later ones are still read, so their
        // errors are reported, but they add nothing.
        e.set_text(var("collection-title"), *title);
      }
    }
    return true;
  }

  // Refers to the tree builder's vector, which must outlive the reader and stay unchanged while it
  // runs.
  const std::vector<YNode>& nodes_;
  YamlFailure failure_;
};

}  // namespace

support::Result<lw::csl::Library, DataReadError> read_yaml_bibliography(std::span<const uint8_t> data) {
  Events source(data);
  EventList events;
  bool more = false;
  if (!source.collect(events, more)) return support::err(source.parser_error());
  // More than one document is an error about the input as a whole, so it carries no position.
  if (more) return support::err(DataReadError{"deserializing from YAML containing more than one document is not supported",
                                              LoadErrorPosition::none()});
  lw::csl::Library out;
  // Input without events is an empty bibliography; the tree builder would report a failure for it.
  if (events.empty()) return out;
  TreeBuilder tree(events);
  size_t at = 0;
  uint32_t root = 0;
  if (!tree.node(at, 1, root))
    return support::err(DataReadError{tree.failure.detail, source.position(tree.failure.mark)});
  // Created only once the tree is complete, as the reader depends on nodes that no longer move.
  EntryReader reader(tree.nodes);
  if (!reader.library(root, out))
    return support::err(DataReadError{reader.failure().detail, source.position(reader.failure().mark)});
  return out;
}

}  // namespace orvel::library
