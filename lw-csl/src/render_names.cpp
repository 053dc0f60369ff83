// The `names` element: each listed name variable as a list of names with its
// label, the lists joined; when none has names, the first substitute that
// renders, whose variables are then left out for the rest of the item.
#include "render_context.h"

namespace lw::csl {
namespace {

std::string join_words(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!out.empty() && out.back() != '\'' && out.back() != '-') out += ' ';
    out += p;
  }
  return out;
}

// "Jean-Paul Ernest" with ". " gives "J.-P. E."; without the hyphen rule
// the hyphen is dropped ("J.P. E.").
std::string initials(std::string_view given, std::string_view with, bool hyphen) {
  std::string out;
  std::size_t i = 0;
  while (i < given.size()) {
    while (i < given.size() && given[i] == ' ') ++i;
    if (i >= given.size()) break;
    std::size_t end = i;
    while (end < given.size() && given[end] != ' ') ++end;
    std::string_view word = given.substr(i, end - i);
    std::size_t part = 0;
    while (part < word.size()) {
      std::size_t stop = word.find('-', part);
      if (stop == std::string_view::npos) stop = word.size();
      std::string_view piece = word.substr(part, stop - part);
      if (!piece.empty() && piece[0] >= 'a' && piece[0] <= 'z') {
        // A part in lower case is no name of its own: after a kept hyphen
        // it only ends the one before ("Min-jun" is "M."); elsewhere it
        // stays whole, as a particle does ("J. paul E.").
        if (part == 0 || !hyphen) {
          while (!out.empty() && out.back() == ' ') out.pop_back();
          if (!out.empty()) out += ' ';
          out += piece;
          out += ' ';
        }
      } else if (!piece.empty()) {
        if (part > 0 && hyphen) {
          while (!out.empty() && out.back() == ' ') out.pop_back();
          out += '-';
        }
        // The whole first character, even beyond ASCII.
        std::size_t len = 1;
        unsigned char c = static_cast<unsigned char>(piece[0]);
        if (c >= 0xf0) len = 4;
        else if (c >= 0xe0) len = 3;
        else if (c >= 0xc0) len = 2;
        out += piece.substr(0, std::min(len, piece.size()));
        out += with;
      }
      part = stop + 1;
    }
    i = end;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

Ids Renderer::render_names(const Node& node, const Formatting& f, const Node* bare, bool& any) {
  const auto& d = std::get<NamesData>(node.data);
  const Node* name_node = d.name != kNoNode ? &style_.node(d.name) : nullptr;
  NameData name_data = name_node ? std::get<NameData>(name_node->data) : NameData{};
  NameOptions o = name_data.options.inherit(section_names_);
  Formatting name_format = name_node ? merge_formatting(f, name_node->formatting) : f;
  std::string delimiter = o.delimiter ? std::string(str(*o.delimiter)) : ", ";
  bool initialize = o.initialize.value_or(true);
  std::optional<std::string> initialize_with;
  if (o.initialize_with) initialize_with = std::string(str(*o.initialize_with));
  NameForm form = o.form.value_or(NameForm::Long);
  DemoteParticle demote = style_.options().demote_non_dropping_particle;
  std::string sort_separator = o.sort_separator ? std::string(str(*o.sort_separator)) : ", ";
  std::string names_delimiter =
      !node.delimiter.empty() ? std::string(str(node.delimiter))
      : o.names_delimiter     ? std::string(str(*o.names_delimiter))
                              : std::string();

  // How far disambiguation expanded a name (see `ItemState`).
  auto level_of = [&](const Name& n) -> std::uint8_t {
    if (state_.given_names_expanded) return 2;
    for (const auto& [name, level] : state_.expanded_names)
      if (name == &n) return level;
    return 0;
  };
  auto render_one = [&](const Name& n, bool inverted) -> Ids {
    Formatting family_f = merge_formatting(name_format, name_data.family.formatting);
    Formatting given_f = merge_formatting(name_format, name_data.given.formatting);
    std::uint8_t level = sort_key_ ? 0 : level_of(n);
    // A short name expands to initials, then to the full given name; a long
    // one with initials to the full given name.
    bool with_initials = initialize_with && level < 2 && !(level == 1 && form != NameForm::Short);
    std::string given = n.given;
    if (with_initials && !given.empty())
      given = initialize ? initials(given, *initialize_with, style_.options().initialize_with_hyphen)
                         : given;
    std::string family = n.family;
    Ids ids;
    auto part = [&](std::string text, const Formatting& pf, const NamePartFormat& npf) {
      if (text.empty()) return;
      if (npf.text_case != TextCase::None) text = apply_text_case(text, npf.text_case, lang_, true);
      if (!npf.prefix.empty()) ids.push_back(add_text(std::string(str(npf.prefix)), name_format));
      ids.push_back(add_text(std::move(text), pf));
      if (!npf.suffix.empty()) ids.push_back(add_text(std::string(str(npf.suffix)), name_format));
    };
    // An institution is all family name: it takes that part's case and affixes.
    if (n.is_literal()) {
      part(n.literal, family_f, name_data.family);
      return ids;
    }
    if (form == NameForm::Short && level == 0) {
      // The family name part's case and affixes hold in the short form too.
      part(join_words({n.non_dropping_particle, family}), family_f, name_data.family);
      return ids;
    }
    if (!inverted) {
      part(join_words({given, n.dropping_particle}), given_f, name_data.given);
      if (!ids.empty()) ids.push_back(add_text(" ", name_format));
      part(join_words({n.non_dropping_particle, family}), family_f, name_data.family);
      if (!n.suffix.empty()) ids.push_back(add_text(" " + n.suffix, name_format));
      return ids;
    }
    // Inverted: "van Beethoven, Ludwig" unless the particle is demoted
    // ("Beethoven, Ludwig van").
    bool demoted = demote == DemoteParticle::DisplayAndSort || (sort_key_ && demote == DemoteParticle::SortOnly);
    std::string head = demoted ? family : join_words({n.non_dropping_particle, family});
    std::string tail = demoted ? join_words({given, n.dropping_particle, n.non_dropping_particle})
                               : join_words({given, n.dropping_particle});
    part(head, family_f, name_data.family);
    if (!tail.empty()) {
      ids.push_back(add_text(sort_separator, name_format));
      part(tail, given_f, name_data.given);
    }
    if (!n.suffix.empty()) ids.push_back(add_text(sort_separator + n.suffix, name_format));
    return ids;
  };

  auto render_list = [&](const std::vector<Name>& names, VariableId variable) -> Ids {
    std::size_t count = names.size();
    std::size_t shown = count;
    std::uint32_t min = o.et_al_min.value_or(0), first = o.et_al_use_first.value_or(0);
    if (section_ == Section::Citation && state_.position != CitePosition::First) {
      min = o.et_al_subsequent_min.value_or(min);
      first = o.et_al_subsequent_use_first.value_or(first);
    }
    bool use_last_option = o.et_al_use_last.value_or(false);
    if (sort_key_) {
      min = sort_key_->names_min.value_or(min);
      first = sort_key_->names_use_first.value_or(first);
      use_last_option = sort_key_->names_use_last.value_or(use_last_option);
    }
    bool et_al = min > 0 && first > 0 && count >= min && first < count;
    if (et_al) shown = std::min<std::size_t>(count, first + state_.names_added);
    if (shown >= count) et_al = false;
    if (form == NameForm::Count) return {add_text(std::to_string(shown), f)};

    // Sort keys compare names family first.
    NameAsSortOrder order = sort_key_ ? NameAsSortOrder::All : o.name_as_sort_order.value_or(NameAsSortOrder::None);
    DelimiterBehavior before_last = o.delimiter_precedes_last.value_or(DelimiterBehavior::Contextual);
    DelimiterBehavior before_et_al = o.delimiter_precedes_et_al.value_or(DelimiterBehavior::Contextual);
    std::string and_term = !o.and_ || *o.and_ == NameAnd::None ? ""
                           : *o.and_ == NameAnd::Symbol        ? "&"
                                                               : term("and", TermForm::Long, false);
    auto delimiter_applies = [&](DelimiterBehavior b, std::size_t shown_count, bool last_inverted) {
      switch (b) {
        case DelimiterBehavior::Contextual: return shown_count >= 3;
        case DelimiterBehavior::AfterInvertedName: return last_inverted;
        case DelimiterBehavior::Always: return true;
        case DelimiterBehavior::Never: return false;
      }
      return false;
    };
    Ids ids;
    bool use_last = et_al && use_last_option && shown + 2 <= count;
    auto write_name = [&](const Name& n, bool inverted, bool primary) {
      std::size_t before = ids.size();
      bool author = in_author_;
      const auto& sub = options_.substitute;
      Ids one = author && sub && !sub->whole && author_names_ < sub->count
                    ? Ids{add_text(std::string(sub->text), name_format)}
                    : render_one(n, inverted);
      if (author) ++author_names_;
      ids.insert(ids.end(), one.begin(), one.end());
      if (!options_.names_out) return;
      RenderedName written{&n, primary, author, {}};
      for (std::size_t k = before; k < ids.size(); ++k)
        if (const auto* t = std::get_if<RText>(&out_.nodes[ids[k]])) written.text += t->text;
      options_.names_out->push_back(std::move(written));
    };
    for (std::size_t i = 0; i < shown; ++i) {
      bool inverted = order == NameAsSortOrder::All || (order == NameAsSortOrder::First && i == 0);
      if (i > 0) {
        bool last = i == shown - 1 && !et_al;
        bool prev_inverted = order == NameAsSortOrder::All || (order == NameAsSortOrder::First && i == 1);
        // The name element's formatting is each name's: what joins them
        // stays in the formatting around.
        if (last && !and_term.empty()) {
          if (delimiter_applies(before_last, shown, prev_inverted)) ids.push_back(add_text(delimiter, f));
          else ids.push_back(add_text(" ", f));
          ids.push_back(add_text(and_term + " ", f));
        } else {
          ids.push_back(add_text(delimiter, f));
        }
      }
      write_name(names[i], inverted, i == 0);
    }
    if (use_last) {
      ids.push_back(add_text(delimiter + "\u2026 ", f));
      write_name(names.back(), order == NameAsSortOrder::All, false);
    } else if (et_al) {
      const Node* et_al_node = d.et_al != kNoNode ? &style_.node(d.et_al) : nullptr;
      std::string et_al_term = et_al_node ? std::string(str(std::get<EtAlData>(et_al_node->data).term)) : "et-al";
      std::string t = term(et_al_term, TermForm::Long, false);
      if (!t.empty()) {
        bool inverted_last = order == NameAsSortOrder::All || (order == NameAsSortOrder::First && shown == 1);
        bool with_delimiter = before_et_al == DelimiterBehavior::Contextual
                                  ? shown >= 2
                                  : delimiter_applies(before_et_al, shown, inverted_last);
        ids.push_back(add_text(with_delimiter ? delimiter : " ", f));
        Formatting ef = et_al_node ? merge_formatting(f, et_al_node->formatting) : f;
        ids.push_back(add_text(t, ef));
      }
    }
    if (name_node) {
      if (!name_node->prefix.empty()) ids.insert(ids.begin(), add_text(std::string(str(name_node->prefix)), f));
      if (!name_node->suffix.empty()) ids.push_back(add_text(std::string(str(name_node->suffix)), f));
    }
    if (d.label != kNoNode) {
      const Node& label = style_.node(d.label);
      const auto& ld = std::get<LabelData>(label.data);
      bool plural = ld.plural == Plural::Always || (ld.plural == Plural::Contextual && count > 1);
      std::string t = term(variable_info(variable).name, ld.form, plural);
      if (!t.empty()) {
        Formatting lf = merge_formatting(f, label.formatting);
        Ids l;
        if (!label.prefix.empty()) l.push_back(add_text(std::string(str(label.prefix)), f));
        if (label.strip_periods) t = strip_periods(t);
        l.push_back(add_text(label.text_case != TextCase::None ? apply_text_case(t, label.text_case, lang_, true) : t, lf));
        if (!label.suffix.empty()) l.push_back(add_text(std::string(str(label.suffix)), f));
        if (d.label_before_name) ids.insert(ids.begin(), l.begin(), l.end());
        else ids.insert(ids.end(), l.begin(), l.end());
      }
    }
    return ids;
  };

  // A bare `names` inside the substitute takes this one's name options.
  const NamesData& own = bare ? std::get<NamesData>(bare->data) : d;
  Ids out;
  any = false;
  for (VariableId v : style_.variables(own.variables)) {
    const std::vector<Name>* names = suppressed(v) ? nullptr : item_.names(v);
    if (!names) continue;
    any = true;
    Ids list = render_list(*names, v);
    if (!out.empty() && !names_delimiter.empty()) out.push_back(add_text(names_delimiter, f));
    out.insert(out.end(), list.begin(), list.end());
  }
  // A bare one calls its variables as any names element does, so an
  // enclosing group is not taken for empty.
  count_variable(bare ? !out.empty() : any);
  return out;
}

void Renderer::suppress_substituted(std::uint32_t index) {
  // The variables a substitute rendered are left out for the rest of the
  // item: those of its elements, through the macros they call and the
  // branches of each choose that were taken. The branches are chosen again
  // before anything is suppressed, so they are chosen as they were.
  std::vector<VariableId> rendered;
  std::vector<std::uint32_t> stack{index};
  while (!stack.empty()) {
    const Node& n = style_.node(stack.back());
    stack.pop_back();
    if (const auto* t = std::get_if<TextData>(&n.data)) {
      if (t->source == TextData::Source::Variable) rendered.push_back(t->variable);
      if (t->source == TextData::Source::Macro) stack.push_back(t->macro);
    }
    if (const auto* nd = std::get_if<NumberData>(&n.data)) rendered.push_back(nd->variable);
    if (const auto* dd = std::get_if<DateData>(&n.data)) rendered.push_back(dd->variable);
    if (const auto* nm = std::get_if<NamesData>(&n.data))
      for (VariableId v : style_.variables(nm->variables)) rendered.push_back(v);
    if (n.kind == NodeKind::Choose) {
      if (auto taken = taken_branch(n)) stack.push_back(*taken);
      continue;
    }
    for (std::uint32_t c = 0; c < n.children.count; ++c) stack.push_back(n.children.first + c);
  }
  for (VariableId v : rendered) suppress(v);
}

}  // namespace lw::csl
