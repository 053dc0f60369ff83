// The `date` element: a localized format (the locale's text or numeric date
// with the style's overrides) or the style's own date parts; a range writes
// the parts that differ twice, with the range delimiter of the largest
// differing part between them.
#include <cstdio>

#include "render_context.h"

namespace lw::csl {
namespace {

struct Part {
  DatePartName name;
  DatePartForm form;
  Formatting formatting;
  TextCase text_case;
  bool strip_periods;
  std::string prefix, suffix, range_delimiter;
};

Part resolve(const DatePartSpec& spec, auto&& str) {
  return Part{spec.name, spec.form, spec.formatting, spec.text_case, spec.strip_periods,
              std::string(str(spec.prefix)), std::string(str(spec.suffix)),
              spec.has_range_delimiter ? std::string(str(spec.range_delimiter)) : std::string("\u2013")};
}

bool included(DatePartName name, DateParts parts) {
  if (parts == DateParts::Year) return name == DatePartName::Year;
  if (parts == DateParts::YearMonth) return name != DatePartName::Day;
  return true;
}

int value_of(const DatePoint& p, DatePartName name) {
  switch (name) {
    case DatePartName::Year: return p.year;
    case DatePartName::Month: return p.month;
    case DatePartName::Day: return p.day;
  }
  return 0;
}

}  // namespace

Ids Renderer::render_date(const Node& node, const Formatting& f) {
  const auto& d = std::get<DateData>(node.data);
  const Date* date = suppressed(d.variable) ? nullptr : item_.date(d.variable);
  count_variable(date != nullptr);
  if (!date) return {};
  if (!date->literal.empty()) return add_rich_text(date->literal, f);
  if (sort_key_) return render_sort_date(node, *date, f);

  std::vector<Part> parts;
  std::string delimiter;
  auto style_str = [&](StrRef r) { return style_.str(r); };
  if (d.form) {
    auto found = locale_.date_format(*d.form);
    const DateFormat* format = found.first;
    const Locale* owner = found.second;
    if (format) {
      auto owner_str = [&](StrRef r) { return owner->str(r); };
      delimiter = std::string(owner->str(format->delimiter));
      for (const DatePartSpec& spec : format->parts) {
        if (!included(spec.name, d.parts)) continue;
        Part part = resolve(spec, owner_str);
        // The style may change a localized part's form and formatting, not its affixes.
        for (const Node& child : style_.children(node)) {
          const auto& o = std::get<DatePartSpec>(child.data);
          if (o.name != spec.name) continue;
          if (o.form != DatePartForm::Default) part.form = o.form;
          part.formatting = merge_formatting(part.formatting, o.formatting);
          if (o.text_case != TextCase::None) part.text_case = o.text_case;
          if (o.strip_periods) part.strip_periods = true;
          if (o.has_range_delimiter) part.range_delimiter = std::string(style_.str(o.range_delimiter));
        }
        parts.push_back(std::move(part));
      }
    } else {
      parts.push_back(Part{DatePartName::Year, DatePartForm::Default, {}, TextCase::None, false, "", "", "\u2013"});
    }
  } else {
    delimiter = std::string(str(node.delimiter));
    for (const Node& child : style_.children(node)) parts.push_back(resolve(std::get<DatePartSpec>(child.data), style_str));
  }

  auto part_text = [&](const Part& part, const DatePoint& p) -> std::string {
    int v = value_of(p, part.name);
    char buf[32];
    switch (part.name) {
      case DatePartName::Year: {
        if (v == 0 && p.month == 0 && p.day == 0) return {};
        if (v <= 0) return std::to_string(1 - v) + term("bc", TermForm::Long, false);
        if (part.form == DatePartForm::Short) {
          std::snprintf(buf, sizeof buf, "%02d", v % 100);
          return buf;
        }
        return std::to_string(v) + (v < 1000 ? term("ad", TermForm::Long, false) : std::string());
      }
      case DatePartName::Month: {
        if (v == 0) return {};
        if (v > 12) {
          if (v > 16 || part.form == DatePartForm::Numeric || part.form == DatePartForm::NumericLeadingZeros) return {};
          std::snprintf(buf, sizeof buf, "season-%02d", v - 12);
          return term(buf, TermForm::Long, false);
        }
        if (part.form == DatePartForm::Numeric) return std::to_string(v);
        if (part.form == DatePartForm::NumericLeadingZeros) {
          std::snprintf(buf, sizeof buf, "%02d", v);
          return buf;
        }
        std::snprintf(buf, sizeof buf, "month-%02d", v);
        return term(buf, part.form == DatePartForm::Short ? TermForm::Short : TermForm::Long, false);
      }
      case DatePartName::Day: {
        if (v == 0 || p.month > 12) return {};
        if (part.form == DatePartForm::NumericLeadingZeros) {
          std::snprintf(buf, sizeof buf, "%02d", v);
          return buf;
        }
        if (part.form == DatePartForm::Ordinal && (v == 1 || !locale_.limit_day_ordinals_to_day_1())) {
          // A day's ordinal agrees with its month's gender.
          std::snprintf(buf, sizeof buf, "month-%02d", static_cast<int>(p.month));
          Gender day_gender = p.month > 0 ? gender_of(buf) : Gender::Neuter;
          return format_number(std::to_string(v), NumberForm::Ordinal, day_gender);
        }
        return std::to_string(v);
      }
    }
    return {};
  };

  // Renders parts [from, to) of one point; the affixes at the cut ends are
  // dropped when a range continues there.
  auto render_run = [&](const DatePoint& p, std::size_t from, std::size_t to, bool keep_first_prefix,
                        bool keep_last_suffix, Ids& out, bool& any) {
    // The cut ends are the first and last parts that show: a range of
    // months in "March 3, 2019" drops the suffix after the month when the
    // date has no day.
    if (!keep_first_prefix)
      while (from < to && part_text(parts[from], p).empty()) ++from;
    if (!keep_last_suffix)
      while (to > from && part_text(parts[to - 1], p).empty()) --to;
    for (std::size_t i = from; i < to; ++i) {
      std::string text = part_text(parts[i], p);
      if (text.empty()) continue;
      if (parts[i].strip_periods) text = strip_periods(text);
      if (parts[i].name == DatePartName::Year && state_.year_suffix_after_date && !year_suffix_written_) {
        text += state_.year_suffix;
        year_suffix_written_ = true;
      }
      if (parts[i].text_case != TextCase::None) text = apply_text_case(text, parts[i].text_case, lang_, !any);
      if (any && !delimiter.empty()) out.push_back(add_text(delimiter, f));
      if (!parts[i].prefix.empty() && (i > from || keep_first_prefix)) out.push_back(add_text(parts[i].prefix, f));
      out.push_back(add_text(std::move(text), merge_formatting(f, parts[i].formatting)));
      if (!parts[i].suffix.empty() && (i + 1 < to || keep_last_suffix)) out.push_back(add_text(parts[i].suffix, f));
      any = true;
    }
  };

  Ids out;
  bool any = false;
  const DatePoint& start = date->start;
  std::optional<DatePartName> differs;
  if (date->end) {
    for (DatePartName n : {DatePartName::Year, DatePartName::Month, DatePartName::Day})
      if (value_of(start, n) != value_of(*date->end, n)) {
        differs = n;
        break;
      }
  }
  if (!differs) {
    render_run(start, 0, parts.size(), true, true, out, any);
    return out;
  }
  // The parts of the scale that differs and finer ones form the run written twice.
  auto in_run = [&](DatePartName n) { return static_cast<int>(n) <= static_cast<int>(*differs); };
  std::size_t first = parts.size(), last = 0;
  std::string range_delimiter = "\u2013";
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (in_run(parts[i].name)) {
      first = std::min(first, i);
      last = i + 1;
      if (parts[i].name == *differs) range_delimiter = parts[i].range_delimiter;
    }
  if (first >= last) {
    render_run(start, 0, parts.size(), true, true, out, any);
    return out;
  }
  render_run(start, 0, first, true, true, out, any);
  std::size_t before = out.size();
  render_run(start, first, last, true, false, out, any);
  // Parts the date element does not show leave no range behind ("(–)").
  Ids end;
  bool end_any = false;
  render_run(*date->end, first, last, false, true, end, end_any);
  if (out.size() > before && !end.empty()) out.push_back(add_text(range_delimiter, f));
  out.insert(out.end(), end.begin(), end.end());
  any = any || end_any;
  render_run(start, last, parts.size(), true, true, out, any);
  return out;
}

// A date in a sort key: the digits of the parts the element shows, the end
// of a range after its start (so a single date sorts before a range from the
// same day).
Ids Renderer::render_sort_date(const Node& node, const Date& date, const Formatting& f) {
  const auto& d = std::get<DateData>(node.data);
  bool month = true, day = true;
  if (d.form) {
    month = d.parts != DateParts::Year;
    day = d.parts == DateParts::YearMonthDay;
  } else {
    month = day = false;
    for (const Node& child : style_.children(node)) {
      auto name = std::get<DatePartSpec>(child.data).name;
      month = month || name == DatePartName::Month;
      day = day || name == DatePartName::Day;
    }
  }
  std::string text = date_sort_digits(date.start, month, day);
  if (date.end) text += date_sort_digits(*date.end, month, day);
  return {add_text(std::move(text), f)};
}

}  // namespace lw::csl
