// Sort keys: a variable's value (names family first, dates as year, month,
// day, numbers as numbers) or a macro's text, collated by ICU for the
// locale of the list or citation.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/sortkey.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "render_context.h"
#include "run_context.h"

namespace lw::csl {
namespace {

// Collators are made once per locale and thread (a collator's keys are
// computed without locking).
const icu::Collator* collator_for(std::string_view code) {
  // Growing the vector moves the slots but not the collators, which stay at their heap addresses,
  // so a pointer handed out earlier remains valid. The collators belong to the calling thread and
  // end with it.
  struct Slot {
    std::string code;
    std::unique_ptr<icu::Collator> collator;
  };
  thread_local std::vector<Slot> slots;
  for (const Slot& s : slots)
    if (s.code == code) return s.collator.get();
  UErrorCode status = U_ZERO_ERROR;
  std::string tag(code);
  // Tags arrive with hyphens, while ICU locale ids separate their parts with underscores: `de-AT`
  // becomes `de_AT`.
  std::replace(tag.begin(), tag.end(), '-', '_');
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale(tag.c_str()), status));
  if (U_FAILURE(status)) {
    // ICU calls do nothing when they are handed a failing status, so it is reset before the root
    // collator is tried.
    status = U_ZERO_ERROR;
    c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) c.reset();
  }
  // A null collator is stored as well, so a locale that failed is not tried again on this thread.
  slots.push_back({std::string(code), std::move(c)});
  return slots.back().collator.get();
}

SortValue text_value(std::string_view raw, std::string_view code) {
  SortValue v;
  // Case-protection marks order nothing.
  std::string unmarked;
  // `text` may be pointed at `unmarked` below, so that string is declared outside the block to
  // outlive the view.
  std::string_view text = raw;
  if (raw.find(kKeepCaseOpen) != std::string_view::npos || raw.find(kKeepCaseClose) != std::string_view::npos) {
    unmarked = std::string(raw);
    std::erase_if(unmarked, [](char c) { return c == kKeepCaseOpen || c == kKeepCaseClose; });
    text = unmarked;
  }
  // Tested after the marks are gone, so text made of marks alone counts as empty too.
  if (text.empty()) return v;
  v.kind = SortValue::Kind::Bytes;
  const icu::Collator* c = collator_for(code);
  // Without a collator the plain UTF-8 bytes serve as the key, which still gives a fixed order,
  // though not the locale's.
  if (!c) {
    v.bytes = std::string(text);
    return v;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::CollationKey key;
  UErrorCode status = U_ZERO_ERROR;
  c->getCollationKey(u, key, status);
  int32_t size = 0;
  const uint8_t* bytes = key.getByteArray(size);
  if (U_FAILURE(status) || !bytes) {
    v.bytes = std::string(text);
    return v;
  }
  // The key is binary, so it is copied by its length and not as a C string. Keys compare
  // meaningfully only when they come from the same collator.
  v.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  return v;
}

// A name family first, its particles placed as the style demotes them.
void append_sort_name(std::string& out, const Name& n, DemoteParticle demote) {
  // Skips empty parts, and adds no separator at the start or after a space, so the "; " before a
  // second name is not followed by another space.
  auto word = [&](std::string_view w, std::string_view sep) {
    if (w.empty()) return;
    if (!out.empty() && out.back() != ' ') out += sep;
    out += w;
  };
  if (n.is_literal()) {
    out += n.literal;
    return;
  }
  // With the particle "van", family "Gogh" and given name "Vincent", this branch gives "van Gogh,
  // Vincent" and files under v; the other gives "Gogh, van Vincent" and files under g.
  if (demote == DemoteParticle::Never) {
    word(n.non_dropping_particle, " ");
    word(n.family, " ");
    out += ',';
    word(n.dropping_particle, " ");
  } else {
    word(n.family, " ");
    out += ',';
    word(n.dropping_particle, " ");
    word(n.non_dropping_particle, " ");
  }
  word(n.given, " ");
  word(n.suffix, " ");
}

SortValue variable_value(const Style& style, VariableId v, const ItemData& item, const ItemState& state,
                         std::string_view code) {
  SortValue value;
  const VariableInfo& info = variable_info(v);
  // Handled before the switch because the number is kept in the item's state, while the Number
  // case would look in the item's own text. Zero means that none has been assigned.
  if (info.name == "citation-number") {
    if (state.citation_number == 0) return value;
    value.kind = SortValue::Kind::Number;
    value.number = state.citation_number;
    return value;
  }
  switch (info.kind) {
    case VariableKind::Name: {
      const std::vector<Name>* names = item.names(v);
      if (!names) return value;
      std::string text;
      for (const Name& n : *names) {
        if (!text.empty()) text += "; ";
        append_sort_name(text, n, style.options().demote_non_dropping_particle);
      }
      return text_value(text, code);
    }
    case VariableKind::Date: {
      const Date* d = item.date(v);
      if (!d || !d->literal.empty()) return value;
      value.kind = SortValue::Kind::Bytes;
      value.bytes = date_sort_digits(d->start);
      // A range sorts after a single date of the same start, by its end.
      if (d->end) value.bytes += date_sort_digits(*d->end);
      return value;
    }
    case VariableKind::Number: {
      const std::string* t = item.text(v);
      if (!t) return value;
      if (is_numeric_text(*t)) {
        // The first run of digits decides: "12a" sorts as 12, "S4" as 4 and "12-15" as 12.
        std::size_t at = t->find_first_of("0123456789");
        std::int64_t n = 0;
        if (at != std::string::npos) std::from_chars(t->data() + at, t->data() + t->size(), n);
        value.kind = SortValue::Kind::Number;
        value.number = n;
        return value;
      }
      return text_value(*t, code);
    }
    case VariableKind::Standard: {
      const std::string* t = item.text(v);
      return t ? text_value(*t, code) : value;
    }
  }
  return value;
}

}  // namespace

std::vector<SortValue> Run::sort_values(const Style& style, Section section, const std::vector<SortKey>& keys,
                                        const ItemData& item, const ItemState& state, const LocaleChain& locale,
                                        std::string_view collation_locale) {
  std::vector<SortValue> values;
  values.reserve(keys.size());
  // Values are pushed in key order, one for each key, because sort_less pairs them with the keys
  // by index.
  for (const SortKey& key : keys) {
    if (key.macro != kNoNode)
      values.push_back(text_value(render_sort_macro(style, section, key, item, state, locale), collation_locale));
    else
      values.push_back(variable_value(style, key.variable, item, state, collation_locale));
  }
  return values;
}

bool Run::sort_less(const std::vector<SortKey>& keys, const std::vector<SortValue>& a,
                    const std::vector<SortValue>& b) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SortValue& x = a[i];
    const SortValue& y = b[i];
    // Missing values go last whichever the direction.
    if (x.kind == SortValue::Kind::Empty || y.kind == SortValue::Kind::Empty) {
      // Two missing values tie and leave the decision to the next key.
      if (x.kind == y.kind) continue;
      return y.kind == SortValue::Kind::Empty;
    }
    int order = 0;
    // One key can yield a number for one item and text for another, so differing kinds are ordered
    // by kind first. Bytes compare as unsigned, which is what collation keys need.
    if (x.kind != y.kind) order = x.kind < y.kind ? -1 : 1;
    else if (x.kind == SortValue::Kind::Number) order = x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
    else order = x.bytes.compare(y.bytes);
    if (order == 0) continue;
    return keys[i].descending ? order > 0 : order < 0;
  }
  // Equal items are not less than each other, as a strict weak ordering requires; keeping their
  // earlier order takes a stable sort.
  return false;
}

}  // namespace lw::csl
