// Reading a style: pugixml builds the document (no DOCTYPE, only the five
// predefined entities and character references), then one pass turns it into
// the flat node arena. Macro nodes come first, in definition order, so that
// a call anywhere resolves to its macro's index as soon as it is read.
#include <algorithm>
#include <utility>

#include "lw-csl/style.h"
#include "xml_reader.h"

namespace lw::csl {
namespace {

constexpr Choice<Plural> kPlurals[] = {
    {"contextual", Plural::Contextual}, {"always", Plural::Always}, {"never", Plural::Never}};
constexpr Choice<Display> kDisplays[] = {{"block", Display::Block},
                                         {"left-margin", Display::LeftMargin},
                                         {"right-inline", Display::RightInline},
                                         {"indent", Display::Indent}};
constexpr Choice<NameAnd> kAnds[] = {{"text", NameAnd::Text}, {"symbol", NameAnd::Symbol}};
constexpr Choice<DelimiterBehavior> kDelimiterBehaviors[] = {
    {"contextual", DelimiterBehavior::Contextual},
    {"after-inverted-name", DelimiterBehavior::AfterInvertedName},
    {"always", DelimiterBehavior::Always},
    {"never", DelimiterBehavior::Never}};
constexpr Choice<NameForm> kNameForms[] = {
    {"long", NameForm::Long}, {"short", NameForm::Short}, {"count", NameForm::Count}};
constexpr Choice<NameAsSortOrder> kSortOrders[] = {{"first", NameAsSortOrder::First},
                                                   {"all", NameAsSortOrder::All}};

// Gate for `read_element`, whose last branch takes any name not tested before it as `choose`. A
// name added here needs its own branch there.
bool is_rendering_element(std::string_view name) {
  return name == "text" || name == "number" || name == "label" || name == "names" ||
         name == "date" || name == "group" || name == "choose";
}

}  // namespace

// Builds one `Style` from one document. Nodes refer to each other by index into `s_.nodes_`, never
// by pointer, because that vector grows while elements are being read. Errors don't unwind: a
// reader notes the failure in `r_`, returns some placeholder, and the callers test `failed()`
// before going on. An instance is good for a single `read`, which moves `s_` out at the end.
class StyleReader {
 public:
  support::Result<Style, std::string> read(std::string_view xml);

 private:
  void read_info(const pugi::xml_node& info);
  void read_style_options(const pugi::xml_node& root);
  NameOptions inheritable_name_options(const pugi::xml_node& node);
  void read_citation(const pugi::xml_node& node);
  void read_bibliography(const pugi::xml_node& node);
  std::vector<SortKey> read_sort(const pugi::xml_node& node);
  std::uint32_t read_layout(const pugi::xml_node& node);

  // `depth` is the nesting level of the children about to be read, starting at 1 directly under a
  // macro or layout.
  Range read_children(const pugi::xml_node& xml, std::size_t depth);
  // `index` names a slot that `read_children` has already reserved; the element is stored there
  // only if it is read without failure.
  void read_element(const pugi::xml_node& xml, std::uint32_t index, std::size_t depth);
  void read_common(const pugi::xml_node& xml, Node& node);
  void read_text(const pugi::xml_node& xml, Node& node);
  void read_names(const pugi::xml_node& xml, Node& node, std::size_t depth);
  void read_name(const pugi::xml_node& xml, Node& node);
  void read_date(const pugi::xml_node& xml, Node& node);
  void read_branch(const pugi::xml_node& xml, Node& node);

  std::uint32_t macro_ref(std::string_view name);
  VariableId variable(const pugi::xml_node& xml, std::string_view name);
  Range variable_list(const pugi::xml_node& xml, const char* attr);
  Range string_list(const pugi::xml_node& xml, const char* attr);
  StrRef add(std::string_view text) { return s_.pool_.add(text); }
  std::optional<StrRef> text_attr(const pugi::xml_node& xml, const char* attr) {
    if (auto t = XmlReader::attr(xml, attr)) return add(*t);
    return std::nullopt;
  }
  void check_macro_cycles();

  XmlReader r_;
  Style s_;
  // The names are views of attribute text in the document that `read` holds, so they are usable
  // only while `read` runs.
  std::vector<std::pair<std::string_view, std::uint32_t>> macro_names_;  // sorted by name
};

// Works in a fixed order: check the root, sort out its children, reserve the macro nodes, read the
// macro bodies, then citation and bibliography, and finally look for cycles. Macro names have to
// be registered and sorted before any body is read, because `macro_ref` searches them.
support::Result<Style, std::string> StyleReader::read(std::string_view xml) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return support::err(std::string("invalid XML: ") + parsed.description());
  pugi::xml_node root = doc.document_element();
  if (name_of(root) != "style") return support::err(std::string("expected a `style` element"));
  if (XmlReader::attr(root, "xmlns").value_or("") != kCslNamespace)
    return support::err(std::string("the `style` element is not in the CSL namespace"));
  std::string_view version = XmlReader::attr(root, "version").value_or("");
  // Accepts `1.0` and patch versions such as `1.0.2`. The dot in the prefix matters: without it
  // `1.01` would pass too.
  if (version != "1.0" && !version.starts_with("1.0."))
    return support::err("unsupported CSL version `" + std::string(version) + "`");

  static constexpr Choice<StyleClass> kClasses[] = {{"in-text", StyleClass::InText},
                                                    {"note", StyleClass::Note}};
  s_.info_.style_class = r_.choice(root, "class", kClasses).value_or(StyleClass::InText);
  if (auto locale = XmlReader::attr(root, "default-locale")) s_.info_.default_locale = *locale;
  read_style_options(root);

  // Only remembered here. It matters if no `citation` turns up, when it selects the message about
  // dependent styles over the general one.
  bool independent_parent = false;
  pugi::xml_node citation, bibliography;
  std::vector<pugi::xml_node> macros;
  // Macros, citation and bibliography are just collected in this pass, since a style may place a
  // `citation` before the macros it calls.
  for_each_element(root, [&](const pugi::xml_node& child) {
    std::string_view name = name_of(child);
    if (name == "info") {
      read_info(child);
      for (pugi::xml_node link : child.children("link"))
        if (XmlReader::attr(link, "rel") == "independent-parent") independent_parent = true;
    } else if (name == "locale") {
      auto locale = parse_locale_node(child);
      // `parse_locale_node` works with an `XmlReader` of its own, so its error has to be carried
      // over into `r_` by hand or the test after the loop would miss it.
      if (!locale) return r_.fail(std::move(locale).error());
      s_.locales_.push_back(std::move(locale).value());
    } else if (name == "macro") {
      macros.push_back(child);
    } else if (name == "citation" && !citation) {
      // A second `citation` or `bibliography` fails the emptiness test, falls through to the last
      // branch and is reported as an unknown element.
      citation = child;
    } else if (name == "bibliography" && !bibliography) {
      bibliography = child;
    } else {
      r_.unknown_element(child);
    }
  });
  if (r_.failed()) return support::err(r_.error());
  if (!citation) {
    if (independent_parent) return support::err(std::string("dependent styles are not supported"));
    return support::err(std::string("style has no `citation` element"));
  }

  // One block of Macro nodes, then their bodies.
  s_.macros_ = Range{0, static_cast<std::uint32_t>(macros.size())};
  // Macro `i` gets node `i`, so a macro's index is also its node index. With two macros, nodes 0
  // and 1 are theirs; if the first has three children, those take 2 to 4, and whatever lies deeper
  // starts at 5.
  s_.nodes_.resize(macros.size());
  for (std::uint32_t i = 0; i < macros.size(); ++i) {
    auto name = XmlReader::attr(macros[i], "name");
    if (!name) return support::err(std::string("`macro` needs a `name`"));
    s_.nodes_[i].kind = NodeKind::Macro;
    s_.nodes_[i].data = MacroData{add(*name)};
    macro_names_.emplace_back(*name, i);
  }
  // Serves two purposes: `macro_ref` can use a binary search, and equal names become neighbours,
  // so the loop below finds duplicates by comparing each entry with the one before it.
  std::sort(macro_names_.begin(), macro_names_.end());
  for (std::size_t i = 1; i < macro_names_.size(); ++i)
    if (macro_names_[i].first == macro_names_[i - 1].first)
      return support::err("macro `" + std::string(macro_names_[i].first) + "` is defined twice");
  for (std::uint32_t i = 0; i < macros.size() && !r_.failed(); ++i) {
    // The range is held in a local because `read_children` may reallocate `nodes_`; a reference to
    // `nodes_[i]` taken before the call would dangle.
    Range children = read_children(macros[i], 1);
    s_.nodes_[i].children = children;
  }
  if (!r_.failed()) read_citation(citation);
  if (!r_.failed() && bibliography) read_bibliography(bibliography);
  // Runs only on a style read without failure, so the macro indices it follows are all real ones
  // from `macro_ref`.
  if (!r_.failed()) check_macro_cycles();
  if (r_.failed()) return support::err(r_.error());
  return std::move(s_);
}

// Missing `title` or `id` elements are no error: pugixml answers a lookup on an absent node with
// empty text.
void StyleReader::read_info(const pugi::xml_node& info) {
  s_.info_.title = info.child("title").text().get();
  s_.info_.id = info.child("id").text().get();
}

// Used for the style root, `citation`, `bibliography` and `name` alike. Absent options stay unset
// rather than getting a default, because `NameOptions::inherit` can only fill in what is unset.
// `form` and the two delimiters are left to the callers, as their attributes are named differently
// on the outer levels and on `name`.
NameOptions StyleReader::inheritable_name_options(const pugi::xml_node& node) {
  NameOptions o;
  o.and_ = r_.choice(node, "and", kAnds);
  o.delimiter_precedes_et_al = r_.choice(node, "delimiter-precedes-et-al", kDelimiterBehaviors);
  o.delimiter_precedes_last = r_.choice(node, "delimiter-precedes-last", kDelimiterBehaviors);
  o.et_al_min = r_.count(node, "et-al-min");
  o.et_al_use_first = r_.count(node, "et-al-use-first");
  o.et_al_subsequent_min = r_.count(node, "et-al-subsequent-min");
  o.et_al_subsequent_use_first = r_.count(node, "et-al-subsequent-use-first");
  o.et_al_use_last = r_.flag(node, "et-al-use-last");
  o.initialize = r_.flag(node, "initialize");
  o.initialize_with = text_attr(node, "initialize-with");
  o.name_as_sort_order = r_.choice(node, "name-as-sort-order", kSortOrders);
  o.sort_separator = text_attr(node, "sort-separator");
  return o;
}

void StyleReader::read_style_options(const pugi::xml_node& root) {
  static constexpr Choice<DemoteParticle> kDemote[] = {
      {"display-and-sort", DemoteParticle::DisplayAndSort},
      {"sort-only", DemoteParticle::SortOnly},
      {"never", DemoteParticle::Never}};
  // `chicago` and `chicago-15` are two spellings of the same format, so later code has one value
  // to handle.
  static constexpr Choice<PageRangeFormat> kPageRanges[] = {
      {"chicago", PageRangeFormat::Chicago15},     {"chicago-15", PageRangeFormat::Chicago15},
      {"chicago-16", PageRangeFormat::Chicago16},  {"expanded", PageRangeFormat::Expanded},
      {"minimal", PageRangeFormat::Minimal},       {"minimal-two", PageRangeFormat::MinimalTwo}};
  StyleOptions& o = s_.options_;
  o.names = inheritable_name_options(root);
  // On the outer levels the `name` and `names` options carry prefixed names.
  o.names.form = r_.choice(root, "name-form", kNameForms);
  o.names.delimiter = text_attr(root, "name-delimiter");
  o.names.names_delimiter = text_attr(root, "names-delimiter");
  // These three options get their defaults at once, unlike the name options above, which stay open
  // for inheritance.
  o.demote_non_dropping_particle =
      r_.choice(root, "demote-non-dropping-particle", kDemote).value_or(DemoteParticle::DisplayAndSort);
  o.initialize_with_hyphen = r_.flag(root, "initialize-with-hyphen").value_or(true);
  o.page_range_format = r_.choice(root, "page-range-format", kPageRanges).value_or(PageRangeFormat::None);
}

// Fills `s_.citation_` in place. The flags and rules get their defaults here: no disambiguation,
// `by-cite` for given names, no collapsing and a near-note distance of 5. The name options and the
// three delimiters may stay unset.
void StyleReader::read_citation(const pugi::xml_node& node) {
  static constexpr Choice<Collapse> kCollapse[] = {{"citation-number", Collapse::CitationNumber},
                                                   {"year", Collapse::Year},
                                                   {"year-suffix", Collapse::YearSuffix},
                                                   {"year-suffix-ranged", Collapse::YearSuffixRanged}};
  static constexpr Choice<GivenNameRule> kRules[] = {
      {"all-names", GivenNameRule::AllNames},
      {"all-names-with-initials", GivenNameRule::AllNamesWithInitials},
      {"primary-name", GivenNameRule::PrimaryName},
      {"primary-name-with-initials", GivenNameRule::PrimaryNameWithInitials},
      {"by-cite", GivenNameRule::ByCite}};
  Citation& c = s_.citation_;
  c.names = inheritable_name_options(node);
  c.names.form = r_.choice(node, "name-form", kNameForms);
  c.names.delimiter = text_attr(node, "name-delimiter");
  c.names.names_delimiter = text_attr(node, "names-delimiter");
  c.disambiguate_add_names = r_.flag(node, "disambiguate-add-names").value_or(false);
  c.disambiguate_add_givenname = r_.flag(node, "disambiguate-add-givenname").value_or(false);
  c.disambiguate_add_year_suffix = r_.flag(node, "disambiguate-add-year-suffix").value_or(false);
  c.givenname_rule = r_.choice(node, "givenname-disambiguation-rule", kRules).value_or(GivenNameRule::ByCite);
  c.collapse = r_.choice(node, "collapse", kCollapse).value_or(Collapse::None);
  c.cite_group_delimiter = text_attr(node, "cite-group-delimiter");
  c.year_suffix_delimiter = text_attr(node, "year-suffix-delimiter");
  c.after_collapse_delimiter = text_attr(node, "after-collapse-delimiter");
  c.near_note_distance = r_.count(node, "near-note-distance").value_or(5);
  // `read_sort` and `read_layout` go through the same element: the first passes over `layout`, and
  // the second looks up nothing but `layout`. Other children are reported by `read_sort`, so
  // dropping that call would let them through silently.
  c.sort = read_sort(node);
  c.layout = read_layout(node);
}

void StyleReader::read_bibliography(const pugi::xml_node& node) {
  static constexpr Choice<SecondFieldAlign> kAligns[] = {{"flush", SecondFieldAlign::Flush},
                                                         {"margin", SecondFieldAlign::Margin}};
  static constexpr Choice<SubstituteRule> kRules[] = {{"complete-all", SubstituteRule::CompleteAll},
                                                      {"complete-each", SubstituteRule::CompleteEach},
                                                      {"partial-each", SubstituteRule::PartialEach},
                                                      {"partial-first", SubstituteRule::PartialFirst}};
  // Built in a local and stored in the style at the end. Without a `bibliography` element this
  // method isn't called, and the style keeps its initial value.
  Bibliography b;
  b.names = inheritable_name_options(node);
  b.names.form = r_.choice(node, "name-form", kNameForms);
  b.names.delimiter = text_attr(node, "name-delimiter");
  b.names.names_delimiter = text_attr(node, "names-delimiter");
  b.hanging_indent = r_.flag(node, "hanging-indent").value_or(false);
  b.second_field_align = r_.choice(node, "second-field-align", kAligns).value_or(SecondFieldAlign::None);
  b.line_spacing = r_.count(node, "line-spacing").value_or(1);
  b.entry_spacing = r_.count(node, "entry-spacing").value_or(1);
  b.subsequent_author_substitute = text_attr(node, "subsequent-author-substitute");
  b.subsequent_author_substitute_rule =
      r_.choice(node, "subsequent-author-substitute-rule", kRules).value_or(SubstituteRule::CompleteAll);
  b.sort = read_sort(node);
  b.layout = read_layout(node);
  s_.bibliography_ = std::move(b);
}

// Returns the keys in document order, or an empty list when there is no `sort`. A key with both
// `variable` and `macro` uses the variable, because that is tested first.
std::vector<SortKey> StyleReader::read_sort(const pugi::xml_node& node) {
  // The table maps straight to `descending`, so `ascending` and an absent attribute both give
  // false.
  static constexpr Choice<bool> kOrders[] = {{"ascending", false}, {"descending", true}};
  std::vector<SortKey> keys;
  for_each_element(node, [&](const pugi::xml_node& child) {
    std::string_view name = name_of(child);
    if (name == "layout") return;
    if (name != "sort") return r_.unknown_element(child);
    for_each_element(child, [&](const pugi::xml_node& key_node) {
      if (name_of(key_node) != "key") return r_.unknown_element(key_node);
      SortKey key;
      if (auto v = XmlReader::attr(key_node, "variable")) {
        key.variable = variable(key_node, *v);
      } else if (auto m = XmlReader::attr(key_node, "macro")) {
        key.macro = macro_ref(*m);
      } else {
        // Leaves only the lambda for this key, which is then not added; the failure noted in `r_`
        // is what makes `read` refuse the style.
        return r_.fail("a sort `key` needs a `variable` or a `macro`");
      }
      key.descending = r_.choice(key_node, "sort", kOrders).value_or(false);
      key.names_min = r_.count(key_node, "names-min");
      key.names_use_first = r_.count(key_node, "names-use-first");
      key.names_use_last = r_.flag(key_node, "names-use-last");
      keys.push_back(key);
    });
  });
  return keys;
}

std::uint32_t StyleReader::read_layout(const pugi::xml_node& node) {
  pugi::xml_node layout = node.child("layout");
  if (!layout) {
    r_.fail("`" + std::string(node.name()) + "` needs a `layout`");
    // A placeholder that goes with the failure just noted, so it doesn't reach a finished style.
    return kNoNode;
  }
  // The layout's slot is taken before its children are read, which puts the layout node ahead of
  // them. The node itself is put together in the local `n` and moved in last, because reading
  // children can move the whole vector.
  auto index = static_cast<std::uint32_t>(s_.nodes_.size());
  s_.nodes_.emplace_back();
  Node n;
  n.kind = NodeKind::Layout;
  read_common(layout, n);
  n.children = read_children(layout, 1);
  s_.nodes_[index] = std::move(n);
  return index;
}

// Reserves one unbroken block for all children of an element before reading any of them, so that a
// first index and a count describe them. With 10 nodes present and 3 children, the range is {10,
// 3} and the vector grows to 13; if child 10 is a group with 2 children, these get 13 and 14, past
// its siblings.
Range StyleReader::read_children(const pugi::xml_node& xml, std::size_t depth) {
  // Reading recurses once per level through `read_element`, so this limit also bounds the call
  // stack for a style of any depth.
  if (depth > kMaxNesting) {
    r_.fail("style is nested too deeply");
    return {};
  }
  std::uint32_t count = 0;
  for_each_element(xml, [&](const pugi::xml_node&) { ++count; });
  Range range{static_cast<std::uint32_t>(s_.nodes_.size()), count};
  s_.nodes_.resize(s_.nodes_.size() + count);
  std::uint32_t i = 0;
  for_each_element(xml, [&](const pugi::xml_node& child) {
    // After a failure the remaining slots keep their default nodes. That does no harm, since
    // `read` then returns the error and not the style.
    if (!r_.failed()) read_element(child, range.first + i, depth);
    ++i;
  });
  return range;
}

// Reads the attributes shared by layouts and the elements inside them, before the element's kind
// is known. `read_name` depends on this having run, as it takes its delimiter from the node.
void StyleReader::read_common(const pugi::xml_node& xml, Node& node) {
  node.formatting = r_.formatting(xml);
  node.text_case = r_.text_case(xml);
  node.display = r_.choice(xml, "display", kDisplays).value_or(Display::None);
  node.quotes = r_.flag(xml, "quotes").value_or(false);
  node.strip_periods = r_.flag(xml, "strip-periods").value_or(false);
  if (auto t = XmlReader::attr(xml, "prefix")) node.prefix = add(*t);
  if (auto t = XmlReader::attr(xml, "suffix")) node.suffix = add(*t);
  if (auto t = XmlReader::attr(xml, "delimiter")) node.delimiter = add(*t);
}

// Which children an element may have: rendering elements inside the
// containers, fixed sub-elements inside names, date and choose, none inside
// the leaves.
void StyleReader::read_element(const pugi::xml_node& xml, std::uint32_t index, std::size_t depth) {
  std::string_view name = name_of(xml);
  // The same element name can mean different things under different parents, so the XML parent
  // picks the branch. A `label` in a `group` needs a `variable`; a `label` in `names` is read
  // without one.
  std::string_view parent = name_of(xml.parent());
  // Assembled locally and stored by the last line. Reading the children resizes `nodes_`, which
  // would invalidate a reference to the reserved slot.
  Node node;
  read_common(xml, node);
  bool container = false;
  // `names` and `date` are missing here on purpose: they take only their own sub-elements.
  // `substitute` is listed, so a full `names` or `text` may stand inside it.
  bool in_container = parent == "macro" || parent == "layout" || parent == "group" ||
                      parent == "substitute" || parent == "if" || parent == "else-if" ||
                      parent == "else";
  if (in_container && is_rendering_element(name)) {
    if (name == "text") {
      node.kind = NodeKind::Text;
      read_text(xml, node);
    } else if (name == "number") {
      static constexpr Choice<NumberForm> kForms[] = {{"numeric", NumberForm::Numeric},
                                                      {"ordinal", NumberForm::Ordinal},
                                                      {"long-ordinal", NumberForm::LongOrdinal},
                                                      {"roman", NumberForm::Roman}};
      node.kind = NodeKind::Number;
      NumberData d;
      auto v = XmlReader::attr(xml, "variable");
      // An early return like this leaves the slot with its default node and skips the children;
      // the failure in `r_` stops the rest.
      if (!v) return r_.fail("`number` needs a `variable`");
      d.variable = variable(xml, *v);
      d.form = r_.choice(xml, "form", kForms).value_or(NumberForm::Numeric);
      node.data = d;
    } else if (name == "label") {
      node.kind = NodeKind::Label;
      LabelData d;
      auto v = XmlReader::attr(xml, "variable");
      if (!v) return r_.fail("`label` needs a `variable`");
      d.variable = variable(xml, *v);
      d.form = r_.choice(xml, "form", kTermForms).value_or(TermForm::Long);
      d.plural = r_.choice(xml, "plural", kPlurals).value_or(Plural::Contextual);
      node.data = d;
    } else if (name == "names") {
      node.kind = NodeKind::Names;
      read_names(xml, node, depth);
    } else if (name == "date") {
      node.kind = NodeKind::Date;
      read_date(xml, node);
    } else if (name == "group") {
      node.kind = NodeKind::Group;
      container = true;
    } else {
      // Only `choose` can arrive here, as the other six names let through by
      // `is_rendering_element` are handled above.
      node.kind = NodeKind::Choose;
      container = true;
    }
  } else if (parent == "names" && (name == "name" || name == "et-al" || name == "label")) {
    if (name == "name") {
      node.kind = NodeKind::Name;
      read_name(xml, node);
    } else if (name == "et-al") {
      node.kind = NodeKind::EtAl;
      std::string_view term = XmlReader::attr(xml, "term").value_or("et-al");
      // Two terms are allowed, and `et-al` is the default when the attribute is absent.
      if (term != "et-al" && term != "and others") r_.bad_value(xml, "term", term);
      node.data = EtAlData{add(term)};
    } else {
      node.kind = NodeKind::Label;
      // No variable is read for this label, in contrast to the standalone one above.
      LabelData d;
      d.form = r_.choice(xml, "form", kTermForms).value_or(TermForm::Long);
      d.plural = r_.choice(xml, "plural", kPlurals).value_or(Plural::Contextual);
      node.data = d;
    }
  } else if (parent == "names" && name == "substitute") {
    node.kind = NodeKind::Substitute;
    container = true;
  } else if (parent == "date" && name == "date-part") {
    node.kind = NodeKind::DatePart;
    // The same `XmlReader` helper reads the parts of a locale's `date`, so a change to it affects
    // both.
    node.data = r_.date_part(xml, s_.pool_);
  } else if (parent == "choose" && (name == "if" || name == "else-if" || name == "else")) {
    node.kind = name == "if" ? NodeKind::If : name == "else-if" ? NodeKind::ElseIf : NodeKind::Else;
    // `else` must not go through `read_branch`, which refuses an element without a condition.
    if (node.kind != NodeKind::Else) read_branch(xml, node);
    container = true;
  } else {
    return r_.unknown_element(xml);
  }
  // Stops before descending, so children are not read for an element that is already refused.
  if (r_.failed()) return;
  if (container || node.kind == NodeKind::Names || node.kind == NodeKind::Date) {
    node.children = read_children(xml, depth + 1);
    if (node.kind == NodeKind::Names) {
      // `read_names` has stored a `NamesData` by now, so the `get` can't throw. The children's
      // indices are known only after `read_children`, which is why they are filled in here.
      auto& d = std::get<NamesData>(node.data);
      bool seen_name = false;
      for (std::uint32_t i = 0; i < node.children.count; ++i) {
        std::uint32_t child = node.children.first + i;
        switch (s_.nodes_[child].kind) {
          case NodeKind::Name: d.name = child; seen_name = true; break;
          case NodeKind::EtAl: d.et_al = child; break;
          // `seen_name` tells on which side the label stands. For `label, name` it is still false,
          // giving `label_before_name` true; for `name, label` it gives false. A label with no
          // `name` at all counts as before.
          case NodeKind::Label: d.label = child; d.label_before_name = !seen_name; break;
          case NodeKind::Substitute: d.substitute = child; break;
          default: break;
        }
      }
    }
  } else if (name != "name") {
    pugi::xml_node stray;
    for_each_element(xml, [&](const pugi::xml_node& c) {
      // Keeps the first child element, as the loop can't be left early from inside the lambda.
      if (!stray) stray = c;
    });
    if (stray) return r_.unknown_element(stray);
  }
  s_.nodes_[index] = std::move(node);
}

// The four sources are tried in the order variable, macro, term, value, and the first one present
// wins; the others are then not looked at.
void StyleReader::read_text(const pugi::xml_node& xml, Node& node) {
  TextData d;
  if (auto v = XmlReader::attr(xml, "variable")) {
    d.source = TextData::Source::Variable;
    d.variable = variable(xml, *v);
    // Variables have just two forms, whereas the `term` branch accepts the full `kTermForms`.
    static constexpr Choice<TermForm> kForms[] = {{"long", TermForm::Long}, {"short", TermForm::Short}};
    d.form = r_.choice(xml, "form", kForms).value_or(TermForm::Long);
  } else if (auto m = XmlReader::attr(xml, "macro")) {
    d.source = TextData::Source::Macro;
    // Resolves at once, even for a macro defined further down, because all macro names are
    // registered before any body is read. The name is kept beside the index.
    d.macro = macro_ref(*m);
    d.text = add(*m);
  } else if (auto t = XmlReader::attr(xml, "term")) {
    d.source = TextData::Source::Term;
    d.text = add(*t);
    d.form = r_.choice(xml, "form", kTermForms).value_or(TermForm::Long);
    d.plural = r_.flag(xml, "plural").value_or(false);
  } else if (auto value = XmlReader::attr(xml, "value")) {
    d.source = TextData::Source::Value;
    d.text = add(*value);
  } else {
    r_.fail("`text` needs a `variable`, `macro`, `term` or `value`");
  }
  node.data = d;
}

void StyleReader::read_names(const pugi::xml_node& xml, Node& node, std::size_t) {
  NamesData d;
  d.variables = variable_list(xml, "variable");
  // Complains only if nothing failed earlier, for example while `read_common` was reading the
  // attributes of this element.
  if (d.variables.count == 0 && !r_.failed()) r_.fail("`names` needs a `variable`");
  node.data = d;
}

// Here the attributes are plain `form` and `delimiter`, without the `name-` prefix of the outer
// levels. The delimiter option is set only if the attribute is there; otherwise it stays unset and
// can be inherited.
void StyleReader::read_name(const pugi::xml_node& xml, Node& node) {
  NameData d;
  d.options = inheritable_name_options(xml);
  d.options.form = r_.choice(xml, "form", kNameForms);
  // A `name` element's `delimiter` separates names, not the names lists.
  if (!node.delimiter.empty() || XmlReader::attr(xml, "delimiter")) d.options.delimiter = node.delimiter;
  for_each_element(xml, [&](const pugi::xml_node& part) {
    if (name_of(part) != "name-part") return r_.unknown_element(part);
    std::string_view which = XmlReader::attr(part, "name").value_or("");
    if (which != "family" && which != "given") return r_.bad_value(part, "name", which);
    // Selects the format to fill by reference, so the lines below write straight into `d`. Any
    // part other than `family` and `given` has been turned away before this.
    NamePartFormat& f = which == "family" ? d.family : d.given;
    f.formatting = r_.formatting(part);
    f.text_case = r_.text_case(part);
    if (auto t = XmlReader::attr(part, "prefix")) f.prefix = add(*t);
    if (auto t = XmlReader::attr(part, "suffix")) f.suffix = add(*t);
  });
  node.data = d;
}

void StyleReader::read_date(const pugi::xml_node& xml, Node& node) {
  static constexpr Choice<DateForm> kForms[] = {{"text", DateForm::Text}, {"numeric", DateForm::Numeric}};
  static constexpr Choice<DateParts> kParts[] = {{"year-month-day", DateParts::YearMonthDay},
                                                 {"year-month", DateParts::YearMonth},
                                                 {"year", DateParts::Year}};
  DateData d;
  auto v = XmlReader::attr(xml, "variable");
  if (!v) return r_.fail("`date` needs a `variable`");
  d.variable = variable(xml, *v);
  // `form` stays unset when the attribute is absent, so later code can tell a date with a form
  // from one without. `date-parts`, by contrast, falls back to the full date.
  d.form = r_.choice(xml, "form", kForms);
  d.parts = r_.choice(xml, "date-parts", kParts).value_or(DateParts::YearMonthDay);
  node.data = d;
}

// Collects every test of an `if` or `else-if` into one `Condition`, kept in a separate array; the
// node holds only its index.
void StyleReader::read_branch(const pugi::xml_node& xml, Node& node) {
  static constexpr Choice<Match> kMatches[] = {{"all", Match::All}, {"any", Match::Any}, {"none", Match::None}};
  static constexpr Choice<Position> kPositions[] = {{"first", Position::First},
                                                    {"subsequent", Position::Subsequent},
                                                    {"ibid", Position::Ibid},
                                                    {"ibid-with-locator", Position::IbidWithLocator},
                                                    {"near-note", Position::NearNote}};
  Condition c;
  c.match = r_.choice(xml, "match", kMatches).value_or(Match::All);
  c.disambiguate = r_.flag(xml, "disambiguate");
  c.is_numeric = variable_list(xml, "is-numeric");
  c.is_uncertain_date = variable_list(xml, "is-uncertain-date");
  c.variable = variable_list(xml, "variable");
  c.types = string_list(xml, "type");
  c.locators = string_list(xml, "locator");
  if (auto positions = XmlReader::attr(xml, "position")) {
    for_each_word(*positions, [&](std::string_view word) {
      auto it = std::find_if(std::begin(kPositions), std::end(kPositions),
                             [&](const auto& p) { return p.name == word; });
      if (it == std::end(kPositions)) return r_.bad_value(xml, "position", word);
      // Several positions may be listed, and their bits are combined: `first ibid` sets both. This
      // relies on the `Position` values being distinct bits, so a new one needs a bit of its own.
      c.positions |= static_cast<std::uint8_t>(it->value);
    });
  }
  // One test of any sort is enough. `disambiguate` counts as soon as it is stated, even as false,
  // because the check asks whether the optional is set and not what it holds.
  if (!c.disambiguate && c.is_numeric.count + c.is_uncertain_date.count + c.variable.count +
                                 c.types.count + c.locators.count == 0 &&
      c.positions == 0 && !r_.failed())
    return r_.fail("`" + std::string(xml.name()) + "` needs a condition");
  // The index has to be taken before the `push_back`: with 3 conditions stored, the new one gets
  // index 3.
  node.data = BranchData{static_cast<std::uint32_t>(s_.conditions_.size())};
  s_.conditions_.push_back(c);
}

// Looks up a call's target by binary search in the sorted `macro_names_`. The result is a node
// index, since the macros occupy the first nodes.
std::uint32_t StyleReader::macro_ref(std::string_view name) {
  auto it = std::lower_bound(macro_names_.begin(), macro_names_.end(), name,
                             [](const auto& entry, std::string_view n) { return entry.first < n; });
  if (it == macro_names_.end() || it->first != name) {
    r_.fail("undefined macro `" + std::string(name) + "`");
    return kNoNode;
  }
  return it->second;
}

// On an unknown name the return value is just a filler for the caller's field; the failure noted
// beside it is what counts.
VariableId StyleReader::variable(const pugi::xml_node& xml, std::string_view name) {
  auto id = find_variable(name);
  if (!id) {
    r_.fail("unknown variable `" + std::string(name) + "` in `" + xml.name() + "`");
    return kNoVariable;
  }
  return *id;
}

// All variable lists share one flat array, and a list is a start and a count in it. With 4 entries
// present, `author editor` is appended as entries 4 and 5 and returns {4, 2}. An unknown variable
// still takes a place, but the failure is noted.
Range StyleReader::variable_list(const pugi::xml_node& xml, const char* attr) {
  Range range{static_cast<std::uint32_t>(s_.variable_lists_.size()), 0};
  for_each_word(XmlReader::attr(xml, attr).value_or(""), [&](std::string_view word) {
    s_.variable_lists_.push_back(variable(xml, word));
    ++range.count;
  });
  return range;
}

// Works like `variable_list` on an array of strings. The words are stored as written, with no
// check that a type or locator of that name exists.
Range StyleReader::string_list(const pugi::xml_node& xml, const char* attr) {
  Range range{static_cast<std::uint32_t>(s_.string_lists_.size()), 0};
  for_each_word(XmlReader::attr(xml, attr).value_or(""), [&](std::string_view word) {
    s_.string_lists_.push_back(add(word));
    ++range.count;
  });
  return range;
}

// A macro that reaches itself through its calls would make rendering recurse
// without end, so such a style is refused. The walk is iterative: a style
// from outside may chain any number of macros.
void StyleReader::check_macro_cycles() {
  const std::uint32_t count = s_.macros_.count;
  std::vector<std::vector<std::uint32_t>> calls(count);
  std::vector<std::uint32_t> stack;
  for (std::uint32_t m = 0; m < count; ++m) {
    // Gathers the calls of macro `m` by visiting all nodes below it. The walk follows `children`
    // only and never enters a called macro, so it stays within one body. Calls inside any branch
    // of a `choose` count, whether or not that branch could be taken.
    stack.assign(1, m);
    while (!stack.empty()) {
      const Node& n = s_.nodes_[stack.back()];
      stack.pop_back();
      if (const auto* t = std::get_if<TextData>(&n.data); t && t->macro != kNoNode)
        calls[m].push_back(t->macro);
      for (std::uint32_t c = 0; c < n.children.count; ++c) stack.push_back(n.children.first + c);
    }
  }
  // White is not yet visited, Gray is on the current path, and Black is finished with no cycle
  // reachable from it. Meeting a Gray macro thus means the path has closed on itself.
  enum : std::uint8_t { White, Gray, Black };
  std::vector<std::uint8_t> color(count, White);
  std::vector<std::pair<std::uint32_t, std::size_t>> path;  // macro, next call to follow
  for (std::uint32_t start = 0; start < count; ++start) {
    if (color[start] != White) continue;
    path.assign(1, {start, 0});
    color[start] = Gray;
    while (!path.empty()) {
      auto& [m, next] = path.back();
      if (next == calls[m].size()) {
        color[m] = Black;
        path.pop_back();
        continue;
      }
      // Copies the callee and advances `next` before anything is pushed: `m` and `next` are
      // references into `path`, and the `emplace_back` below may invalidate them.
      std::uint32_t callee = calls[m][next++];
      if (color[callee] == Gray) {
        // The cycle is the path from the callee on; name its first macro.
        std::uint32_t first = callee;
        // With macros 0, 1 and 2 calling in the order 0, 1, 2, 1, the callee is 1 and the path
        // holds 0, 1, 2. Walking back passes 2 and stops at 1, so macro 1 is named; 0 leads into
        // the cycle but isn't part of it.
        for (auto it = path.rbegin(); it != path.rend() && it->first != callee; ++it)
          first = std::min(first, it->first);
        r_.fail("macro `" + std::string(s_.str(std::get<MacroData>(s_.nodes_[first].data).name)) +
                "` calls itself");
        return;
      }
      // A Black callee is skipped, so each macro is expanded once however many others call it.
      if (color[callee] == White) {
        color[callee] = Gray;
        path.emplace_back(callee, 0);
      }
    }
  }
}

// A fresh reader for each call, because `read` leaves its reader emptied.
support::Result<Style, std::string> parse_style(std::string_view xml) {
  return StyleReader().read(xml);
}

// Goes through the macros one by one, as their nodes are in definition order and not sorted by
// name. At most one can match, since a parsed style has no duplicate names.
std::optional<std::uint32_t> Style::find_macro(std::string_view name) const {
  for (std::uint32_t i = macros_.first; i < macros_.first + macros_.count; ++i)
    if (str(std::get<MacroData>(nodes_[i].data).name) == name) return i;
  return std::nullopt;
}

// Returns a copy in which unset options are taken from `outer`, while options set here win. If a
// `name` sets `et_al_min` to 4 and the outer level has 3, the result is 4; left unset, it would be
// 3. A new option needs its own `take` line, or it won't be inherited.
NameOptions NameOptions::inherit(const NameOptions& outer) const {
  NameOptions o = *this;
  auto take = [](auto& mine, const auto& theirs) {
    if (!mine) mine = theirs;
  };
  take(o.and_, outer.and_);
  take(o.delimiter, outer.delimiter);
  take(o.delimiter_precedes_et_al, outer.delimiter_precedes_et_al);
  take(o.delimiter_precedes_last, outer.delimiter_precedes_last);
  take(o.et_al_min, outer.et_al_min);
  take(o.et_al_use_first, outer.et_al_use_first);
  take(o.et_al_subsequent_min, outer.et_al_subsequent_min);
  take(o.et_al_subsequent_use_first, outer.et_al_subsequent_use_first);
  take(o.et_al_use_last, outer.et_al_use_last);
  take(o.form, outer.form);
  take(o.initialize, outer.initialize);
  take(o.initialize_with, outer.initialize_with);
  take(o.name_as_sort_order, outer.name_as_sort_order);
  take(o.sort_separator, outer.sort_separator);
  take(o.names_delimiter, outer.names_delimiter);
  return o;
}

}  // namespace lw::csl
