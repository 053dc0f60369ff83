#include <algorithm>
#include <charconv>
#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "render_context.h"

namespace lw::csl {
namespace {

// Whether `text` ends in a colon, white space aside; a text of white space
// only leaves `before` as it was.
bool ends_in_colon(std::string_view text, bool before) {
  std::size_t end = text.find_last_not_of(" \t\n");
  if (end == std::string_view::npos) return before;
  return text[end] == ':';
}

}  // namespace

namespace {

// The walk's stack outlives its renderer on each thread, so that rendering
// item after item does not allocate it anew. A renderer made while another
// one on the thread holds the stack makes one of its own.
thread_local std::vector<WalkFrame> spare_walk_stack;

}  // namespace

Renderer::~Renderer() {
  walk_stack_.clear();
  spare_walk_stack = std::move(walk_stack_);
}

Renderer::Renderer(const Style& style, Section section, const ItemData& item, const ItemState& state,
                   const LocaleChain& locale, const RenderOptions& options)
    : style_(style), section_(section), item_(item), state_(state), locale_(locale), options_(options) {
  // An entry writes some tens of nodes, more with what empty groups drop.
  out_.nodes.reserve(128);
  walk_stack_ = std::move(spare_walk_stack);
  // A frame per level of the style's nesting, which reaches some tens in
  // the larger styles: the walk's stack need not grow.
  if (walk_stack_.capacity() < 64) walk_stack_.reserve(64);
  const NameOptions& own = section == Section::Citation || !style.bibliography()
                               ? style.citation().names
                               : style.bibliography()->names;
  section_names_ = own.inherit(style.options().names);
  for (const Locale* l : locale.links())
    if (!l->lang().empty()) {
      lang_ = l->lang();
      break;
    }
}

Rendered Renderer::run() {
  const Bibliography* bib = style_.bibliography() ? &*style_.bibliography() : nullptr;
  std::uint32_t layout_index = section_ == Section::Citation ? style_.citation().layout
                               : bib                         ? bib->layout
                                                             : kNoNode;
  Ids body;
  if (layout_index != kNoNode) {
    const Node& layout = style_.node(layout_index);
    body = options_.wrap_first_field ? render_layout_fields(layout) : render_children(layout_index, layout.formatting, "");
    if (options_.names == RenderOptions::Names::FirstOnly) body = std::move(first_names_);
    // A citation's affixes and delimiter belong to the whole citation; an
    // entry's are its own.
    else if (section_ == Section::Bibliography && !body.empty()) {
      if (!layout.prefix.empty()) body.insert(body.begin(), add_text(std::string(str(layout.prefix)), layout.formatting));
      if (!layout.suffix.empty()) {
        // An entry that ends in a display block ends its last line there,
        // so the suffix goes inside rather than onto a line of its own.
        std::uint32_t suffix = add_text(std::string(str(layout.suffix)), layout.formatting);
        auto* last = std::get_if<RElem>(&out_.nodes[body.back()]);
        if (last && last->display && *last->display != Display::None) last->children.push_back(suffix);
        else body.push_back(suffix);
      }
    }
  }
  std::uint32_t root = add_elem(std::move(body));
  auto& e = std::get<RElem>(out_.nodes[root]);
  if (section_ == Section::Bibliography) {
    e.mark = RElem::Mark::Entry;
    e.mark_value = state_.item_position;
  }
  out_.root = root;
  settle_punctuation(out_, close_quotes_, locale_.punctuation_in_quote(), section_ == Section::Bibliography);
  return std::move(out_);
}

std::uint32_t Renderer::add_text(std::string text, const Formatting& f) {
  out_.nodes.emplace_back(RText{std::move(text), f});
  return static_cast<std::uint32_t>(out_.nodes.size() - 1);
}

void Renderer::truncate(std::size_t size) {
  // Once the author alone is written, nothing undoes it. Most calls come
  // from elements that wrote nothing, and have nothing to drop.
  if (stopped_ || size >= out_.nodes.size()) return;
  out_.nodes.resize(size);
  std::erase_if(close_quotes_, [&](std::uint32_t id) { return id >= size; });
  std::erase_if(keep_case_, [&](std::uint32_t id) { return id >= size; });
}

Ids Renderer::add_rich_text(std::string_view text, const Formatting& f) {
  Ids ids;
  auto plain = [&](std::string_view part) {
    // A close mark without its open one is dropped.
    std::string t(part);
    if (t.find(kKeepCaseClose) != std::string::npos) std::erase(t, kKeepCaseClose);
    if (!t.empty()) ids.push_back(add_text(std::move(t), f));
  };
  while (!text.empty()) {
    std::size_t at = std::min(text.find('$'), text.find(kKeepCaseOpen));
    if (at == std::string_view::npos) {
      plain(text);
      break;
    }
    char opener = text[at];
    std::size_t close = text.find(opener == '$' ? '$' : kKeepCaseClose, at + 1);
    if (opener == '$' && close == std::string_view::npos) {
      // A lone "$" is text; a protected run after it still counts.
      std::size_t run = text.find(kKeepCaseOpen, at);
      plain(text.substr(0, run));
      if (run == std::string_view::npos) break;
      text.remove_prefix(run);
      continue;
    }
    plain(text.substr(0, at));
    if (opener == '$') {
      out_.nodes.emplace_back(RMarkup{std::string(text.substr(at, close - at + 1))});
      ids.push_back(static_cast<std::uint32_t>(out_.nodes.size() - 1));
    } else {
      std::string_view kept = text.substr(at + 1, close == std::string_view::npos ? close : close - at - 1);
      if (!kept.empty()) {
        ids.push_back(add_text(std::string(kept), f));
        keep_case_.push_back(ids.back());
      }
    }
    text.remove_prefix(close == std::string_view::npos ? text.size() : close + 1);
  }
  return ids;
}

std::uint32_t Renderer::add_elem(Ids children, std::optional<Display> display) {
  out_.nodes.emplace_back(RElem{std::move(children), display, RElem::Mark::None, 0});
  return static_cast<std::uint32_t>(out_.nodes.size() - 1);
}

std::string Renderer::term(std::string_view name, TermForm form, bool plural) const {
  auto t = locale_.term(name, form);
  if (!t) return {};
  return std::string(plural ? t->multiple : t->single);
}

Gender Renderer::gender_of(std::string_view noun) const {
  auto t = locale_.term(noun, TermForm::Long);
  return t ? t->gender : Gender::Neuter;
}

bool Renderer::suppressed(VariableId v) const {
  return std::find(suppressed_.begin(), suppressed_.end(), v) != suppressed_.end();
}

const std::string* Renderer::text_variable(VariableId v) const {
  return suppressed(v) ? nullptr : item_.text(v);
}

bool Renderer::has_variable(VariableId v) const {
  if (suppressed(v)) return false;
  std::string_view name = variable_info(v).name;
  if (name == "citation-number") return state_.citation_number > 0;
  if (name == "year-suffix") return !state_.year_suffix.empty();
  if (name == "locator") return state_.has_locator;
  if (name == "citation-label") return !citation_label(item_).empty();
  switch (variable_info(v).kind) {
    case VariableKind::Name: return item_.names(v) != nullptr;
    case VariableKind::Date: return item_.date(v) != nullptr;
    default: return item_.text(v) != nullptr;
  }
}

std::string Renderer::run_sort_macro(std::uint32_t macro) {
  Ids body = render(macro, {});
  out_.root = add_elem(std::move(body));
  return out_.plain();
}

// Strips periods and applies the element's text case to the texts it
// rendered, in output order: affixes and delimiters are made after the
// output they surround, so node order is not reading order.
void Renderer::shape_texts(const Node& node, const Ids& body, std::size_t first_new) {
  Ids leaves;
  Ids stack(body.rbegin(), body.rend());
  while (!stack.empty()) {
    std::uint32_t id = stack.back();
    stack.pop_back();
    if (const auto* e = std::get_if<RElem>(&out_.nodes[id])) stack.insert(stack.end(), e->children.rbegin(), e->children.rend());
    else if (id >= first_new) leaves.push_back(id);
  }
  // The first and last pieces that hold a word: punctuation around them
  // ("(", ".") does not move where the text starts or ends. The last piece
  // may be math or a link, after which a text's last word is no longer the
  // element's last.
  auto holds_word = [&](std::uint32_t i) {
    const auto* t = std::get_if<RText>(&out_.nodes[i]);
    if (!t) return true;
    std::int32_t at = 0, n = static_cast<std::int32_t>(t->text.size());
    while (at < n) {
      UChar32 c;
      U8_NEXT(t->text.data(), at, n, c);
      if (c >= 0 && u_isalnum(c)) return true;
    }
    return false;
  };
  auto first_it = std::find_if(leaves.begin(), leaves.end(), holds_word);
  if (first_it == leaves.end()) first_it = leaves.begin();
  auto last_it = std::find_if(leaves.rbegin(), leaves.rend(), holds_word);
  std::uint32_t first = first_it == leaves.end() ? kNoNode : *first_it;
  std::uint32_t last = last_it == leaves.rend() ? (leaves.empty() ? kNoNode : leaves.back()) : *last_it;
  // A colon may close an earlier text (a title before a subtitle, a
  // protected run, an affix): the word after it still opens a part of the
  // title.
  bool after_colon = false;
  for (std::uint32_t i : leaves) {
    RNode& n = out_.nodes[i];
    if (std::holds_alternative<RMarkup>(n)) after_colon = false;
    if (const auto* link = std::get_if<RLink>(&n)) after_colon = ends_in_colon(link->text, after_colon);
    auto* t = std::get_if<RText>(&n);
    if (!t) continue;
    if (node.strip_periods) t->text = strip_periods(t->text);
    if (node.text_case != TextCase::None && !keeps_case(i))
      t->text = apply_text_case(t->text, node.text_case, lang_, i == first, i == last, after_colon);
    after_colon = ends_in_colon(t->text, after_colon);
  }
}

Ids Renderer::render_layout_fields(const Node& layout) {
  Ids out;
  bool first = true;
  for (std::uint32_t i = 0; i < layout.children.count; ++i) {
    Ids child = render(layout.children.first + i, layout.formatting);
    if (child.empty()) continue;
    if (first) {
      child = {add_elem(std::move(child))};
      first = false;
    }
    out.insert(out.end(), child.begin(), child.end());
  }
  return out;
}

// The engine's locator: a node it fills in, with the formatting in force.
Ids Renderer::render_locator(const Formatting& f) {
  count_variable(state_.has_locator);
  if (!state_.has_locator) return {};
  out_.nodes.emplace_back(RTransparent{state_.item_position, f});
  return {static_cast<std::uint32_t>(size() - 1)};
}

Ids Renderer::render_text(const Node& node, const Formatting& f) {
  const auto& d = std::get<TextData>(node.data);
  switch (d.source) {
    case TextData::Source::Value: return add_rich_text(str(d.text), f);
    case TextData::Source::Term: {
      std::string t = term(str(d.text), d.form, d.plural);
      if (t.empty()) return {};
      return {add_text(std::move(t), f)};
    }
    case TextData::Source::Macro: return {};  // the walk renders the macro
    case TextData::Source::Variable: break;
  }
  std::string_view name = variable_info(d.variable).name;
  if (name == "locator") {
    return render_locator(f);
  }
  if (name == "citation-number") {
    count_variable(state_.citation_number > 0);
    if (state_.citation_number == 0) return {};
    std::uint32_t elem = add_elem({add_text(std::to_string(state_.citation_number), f)});
    auto& e = std::get<RElem>(out_.nodes[elem]);
    e.mark = RElem::Mark::CitationNumber;
    e.mark_value = state_.citation_number;
    return {elem};
  }
  if (name == "year-suffix") {
    // A suffix the run did not give calls nothing: styles write it beside
    // a term ("n.d.") in a group that must not vanish for want of it.
    if (state_.year_suffix.empty()) return {};
    count_variable(true);
    year_suffix_written_ = true;
    return {add_text(state_.year_suffix, f)};
  }
  if (name == "citation-label") {
    std::string label = citation_label(item_);
    count_variable(!label.empty());
    if (label.empty()) return {};
    return {add_text(label, f)};
  }
  const std::string* value = nullptr;
  if (d.form == TermForm::Short) {
    if (auto short_var = find_variable(std::string(name) + "-short")) value = text_variable(*short_var);
  }
  if (!value) value = text_variable(d.variable);
  count_variable(value != nullptr);
  if (!value) return {};
  if (name == "URL") {
    out_.nodes.emplace_back(RLink{*value, f, *value});
    return {static_cast<std::uint32_t>(size() - 1)};
  }
  if (name == "DOI") {
    out_.nodes.emplace_back(RLink{*value, f, "https://doi.org/" + *value});
    return {static_cast<std::uint32_t>(size() - 1)};
  }
  if (name == "page") {
    std::string delimiter = term("page-range-delimiter", TermForm::Long, false);
    return {add_text(format_page_range(*value, style_.options().page_range_format,
                                       delimiter.empty() ? "\u2013" : delimiter),
                     f)};
  }
  return add_rich_text(*value, f);
}

namespace {

bool defines_ordinals(const Locale& l) {
  auto terms = l.terms();
  auto it = std::lower_bound(terms.begin(), terms.end(), std::string_view("ordinal"),
                             [&](const Term& t, std::string_view k) { return l.str(t.name) < k; });
  return it != terms.end() && l.str(it->name).starts_with("ordinal");
}

}  // namespace

// The suffix whose term matches `n`: the last two digits' term (10 to 99),
// then the last digit's, each as its `match` allows, then "ordinal". The
// suffixes come as one set from the first locale that defines any, so that
// French never borrows English's "nd".
std::string Renderer::ordinal_suffix(std::uint64_t n, Gender gender) const {
  const Locale* set = nullptr;
  for (const Locale* l : locale_.links())
    if (defines_ordinals(*l)) {
      set = l;
      break;
    }
  if (!set) return {};
  auto find = [&](std::string_view name) { return set->term(name, TermForm::Long, gender); };
  auto lookup = [&](std::uint64_t key) -> std::optional<TermText> {
    char name[16];
    std::snprintf(name, sizeof name, "ordinal-%02u", static_cast<unsigned>(key));
    auto t = find(name);
    if (!t) return std::nullopt;
    bool fits = t->match == OrdinalMatch::WholeNumber     ? n == key
                : t->match == OrdinalMatch::LastTwoDigits ? n % 100 == key
                                                          : n % 10 == key;
    return fits ? t : std::nullopt;
  };
  bool two_digit_term = false;
  if (n % 100 >= 10) {
    if (auto t = lookup(n % 100)) return std::string(t->single);
    char name[16];
    std::snprintf(name, sizeof name, "ordinal-%02u", static_cast<unsigned>(n % 100));
    two_digit_term = find(name).has_value();
  }
  // Locales without the teens' terms still write 11th to 13th.
  bool teen = n % 100 >= 11 && n % 100 <= 13;
  if (two_digit_term || !teen)
    if (auto t = lookup(n % 10)) return std::string(t->single);
  auto t = find("ordinal");
  return t ? std::string(t->single) : std::string();
}

std::string Renderer::format_number(std::string_view value, NumberForm form, Gender gender) const {
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] < '0' || value[i] > '9') {
      // A hyphen between numbers is a range: an en dash.
      if (value[i] == '-' && !out.empty() && out.back() >= '0' && out.back() <= '9')
        out += "\u2013";
      else
        out += value[i];
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
    std::uint64_t n = 0;
    auto [ptr, ec] = std::from_chars(value.data() + i, value.data() + end, n);
    (void)ptr;
    std::string digits(value.substr(i, end - i));
    i = end;
    if (ec != std::errc() || form == NumberForm::Numeric) {
      out += digits;
      continue;
    }
    if (form == NumberForm::Roman && n > 0 && n < 4000) {
      static constexpr std::pair<unsigned, const char*> kRoman[] = {
          {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
          {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
      for (auto [v, s] : kRoman)
        while (n >= v) {
          out += s;
          n -= v;
        }
      continue;
    }
    if (form == NumberForm::LongOrdinal && n >= 1 && n <= 10) {
      char name[20];
      std::snprintf(name, sizeof name, "long-ordinal-%02u", static_cast<unsigned>(n));
      if (auto t = locale_.term(name, TermForm::Long, gender); t && !t->single.empty()) {
        out += t->single;
        continue;
      }
    }
    if (form == NumberForm::Roman) {
      out += digits;
      continue;
    }
    out += digits + ordinal_suffix(n, gender);
  }
  return out;
}

Ids Renderer::render_number(const Node& node, const Formatting& f) {
  const auto& d = std::get<NumberData>(node.data);
  std::string_view name = variable_info(d.variable).name;
  if (name == "locator") {
    return render_locator(f);
  }
  std::string special;
  if (name == "citation-number" && state_.citation_number > 0) special = std::to_string(state_.citation_number);
  const std::string* value = special.empty() ? text_variable(d.variable) : &special;
  count_variable(value != nullptr);
  if (!value) return {};
  if (!is_numeric_text(*value)) return add_rich_text(*value, f);
  if (sort_key_) {
    // Fixed-width digits so that collating the key's text orders numbers.
    std::uint64_t n = 0;
    std::size_t at = value->find_first_of("0123456789");
    if (at != std::string::npos) std::from_chars(value->data() + at, value->data() + value->size(), n);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(n));
    return {add_text(digits, f)};
  }
  bool ordinal = d.form == NumberForm::Ordinal || d.form == NumberForm::LongOrdinal;
  return {add_text(format_number(*value, d.form, ordinal ? gender_of(name) : Gender::Neuter), f)};
}

Ids Renderer::render_label(const Node& node, const Formatting& f) {
  const auto& d = std::get<LabelData>(node.data);
  if (d.variable == kNoVariable) return {};
  std::string_view name = variable_info(d.variable).name;
  if (name == "locator") return {};  // the engine's locator has no label here
  const std::string* value = text_variable(d.variable);
  if (!value) return {};
  bool plural = d.plural == Plural::Always ||
                (d.plural == Plural::Contextual &&
                 value->find_first_of("-,&\xe2") != std::string::npos && is_numeric_text(*value));
  if (name == "number-of-pages" || name == "number-of-volumes") {
    std::uint64_t n = 0;
    std::from_chars(value->data(), value->data() + value->size(), n);
    plural = d.plural == Plural::Always || (d.plural == Plural::Contextual && n > 1);
  }
  std::string t = term(name, d.form, plural);
  if (t.empty()) return {};
  return {add_text(std::move(t), f)};
}

bool Renderer::matches(const Condition& c) const {
  // Only how many tests there were and how many held decide the match.
  std::size_t tested = 0, held = 0;
  auto test = [&](bool result) {
    ++tested;
    if (result) ++held;
  };
  if (c.disambiguate) test(state_.disambiguate == *c.disambiguate);
  for (VariableId v : style_.variables(c.is_numeric)) {
    const std::string* value = variable_info(v).name == "locator" ? nullptr : text_variable(v);
    test(value && is_numeric_text(*value));
  }
  for (VariableId v : style_.variables(c.is_uncertain_date)) {
    const Date* date = item_.date(v);
    test(date && date->approximate);
  }
  for (VariableId v : style_.variables(c.variable)) test(has_variable(v));
  // An item has one type, so a list of types is one test that any of them
  // holds, whatever the match: under "all" it could never hold otherwise.
  if (auto types = style_.strings(c.types); !types.empty())
    test(std::any_of(types.begin(), types.end(), [&](StrRef t) { return item_.type == str(t); }));
  tested += c.locators.count;  // a locator with a label never matches
  // Each listed position is a test of its own; an ibid is also subsequent,
  // an ibid with locator also ibid, a near note also subsequent. Nothing
  // tests true in a bibliography.
  for (Position p : {Position::First, Position::Subsequent, Position::Ibid, Position::IbidWithLocator,
                     Position::NearNote}) {
    if ((c.positions & static_cast<std::uint8_t>(p)) == 0) continue;
    bool match = false;
    if (section_ == Section::Citation) {
      CitePosition at = state_.position;
      switch (p) {
        case Position::First: match = at == CitePosition::First; break;
        case Position::Subsequent: match = at != CitePosition::First; break;
        case Position::Ibid: match = at == CitePosition::Ibid || at == CitePosition::IbidWithLocator; break;
        case Position::IbidWithLocator: match = at == CitePosition::IbidWithLocator; break;
        case Position::NearNote: match = at != CitePosition::First && state_.near_note; break;
      }
    }
    test(match);
  }
  switch (c.match) {
    case Match::All: return held == tested;
    case Match::Any: return held > 0;
    case Match::None: return held == 0;
  }
  return false;
}

Rendered render_item(const Style& style, Section section, const ItemData& item, const ItemState& state,
                     const LocaleChain& locale) {
  return Renderer(style, section, item, state, locale).run();
}

Rendered render_item(const Style& style, Section section, const ItemData& item, const ItemState& state,
                     const LocaleChain& locale, const RenderOptions& options) {
  return Renderer(style, section, item, state, locale, options).run();
}

std::string render_sort_macro(const Style& style, Section section, const SortKey& key, const ItemData& item,
                              const ItemState& state, const LocaleChain& locale) {
  if (key.macro == kNoNode) return {};
  RenderOptions options;
  Renderer r(style, section, item, state, locale, options);
  r.sort_key_ = &key;
  return r.run_sort_macro(key.macro);
}

std::string date_sort_digits(const DatePoint& point, bool month, bool day) {
  // Years shifted to stay positive, so that earlier years before Christ
  // sort first.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%010lld%02u%02u", static_cast<long long>(point.year) + 2147483648LL,
                month && point.month <= 12 ? static_cast<unsigned>(point.month) : 0u,
                day && point.month <= 12 ? static_cast<unsigned>(point.day) : 0u);
  return buf;
}

std::string citation_label(const ItemData& item) {
  auto letters = [](std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < count; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) continue;  // letters beyond ASCII would need their whole sequence
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += static_cast<char>(c);
    }
    return out;
  };
  const std::vector<Name>* names = item.names(var("author"));
  if (!names) names = item.names(var("editor"));
  std::string label;
  if (names && !names->empty()) {
    // Letters per name for one to four names: "Aaaa", "AaAa", "AaAA", "AAAA".
    static constexpr std::size_t kLetters[4][4] = {{4}, {2, 2}, {2, 1, 1}, {1, 1, 1, 1}};
    std::size_t n = std::min<std::size_t>(names->size(), 4);
    for (std::size_t i = 0; i < n; ++i) {
      const Name& name = (*names)[i];
      label += letters(name.is_literal() ? name.literal : name.family, kLetters[n - 1][i]);
    }
  } else if (const std::string* title = item.text(var("title"))) {
    label = letters(*title, 4);  // a work without names is labelled by its title
  }
  // Two digits always, "00" without a year; a year BC counts as written ("52" for 52 BC).
  const Date* issued = item.date(var("issued"));
  int two = 0;
  if (issued && issued->literal.empty()) {
    int year = issued->start.year;
    two = (year > 0 ? year : 1 - year) % 100;
  }
  label += static_cast<char>('0' + two / 10);
  label += static_cast<char>('0' + two % 10);
  return label;
}

}  // namespace lw::csl
