/*
 * Decides whether two values are equal, with value_equal as the entry point. Values of different
 * kinds go to mixed_equal, which knows a few numeric and length pairs; arrays and dictionaries are
 * walked in place; the rest goes to same_kind_equal and the helper for that kind. Those helpers
 * call value_equal again for nested values, so the recursion runs through this whole group of
 * functions. with_stack_room guards the places where nesting deepens through content, functions or
 * arguments.
 */
#include "orvel-library/foundations/equal.h"

#include <cmath>
#include <cstring>

#include "foundations/deep.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/format.h"

namespace orvel::library {

namespace {

// Scalars of lengths, angles, ratios and fractions never hold NaN.
bool scalar_eq(double a, double b) {
  // A NaN here means the rule above was broken, so it is fatal instead of merely unequal. Zero and
  // negative zero count as equal.
  if (std::isnan(a) || std::isnan(b)) fatal("float is NaN");
  return a == b;
}

bool length_eq(Length a, Length b) { return scalar_eq(a.abs, b.abs) && scalar_eq(a.em, b.em); }

// Equality of the ratio parts, then the absolute parts, then the em parts.
bool scalar_rel_eq(Rel a, Rel b) {
  return scalar_eq(a.ratio.v, b.ratio.v) && scalar_eq(a.len.abs, b.len.abs) &&
         scalar_eq(a.len.em, b.len.em);
}

bool opt_text_eq(const char* a, const char* b) {
  // With at least one null pointer, the pointer comparison is true only if both are null. This
  // also keeps null away from strcmp.
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Both tables must have at least n entries, so the caller compares the counts first. Modifiers and
// value must be non-null, because strcmp reads them directly; only the deprecation text may be
// absent.
bool static_variants_eq(const SymbolVariantEntry* a, const SymbolVariantEntry* b, size_t n) {
  if (a == b) return true;
  for (size_t i = 0; i < n; ++i) {
    if (std::strcmp(a[i].modifiers, b[i].modifiers) != 0 ||
        std::strcmp(a[i].value, b[i].value) != 0 ||
        !opt_text_eq(a[i].deprecation, b[i].deprecation))
      return false;
  }
  return true;
}

// Missing trailing components count as zero, so 1.2 equals 1.2.0: at index 2 the shorter version
// supplies 0 and the longer one holds 0.
bool version_eq(const EcoVec<uint32_t>& a, const EcoVec<uint32_t>& b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = i < a.size() ? a[i] : 0;
    uint32_t y = i < b.size() ? b[i] : 0;
    if (x != y) return false;
  }
  return true;
}

// Same kind, payload-level equality (the mixed pairs are handled before).
bool same_kind_equal(const Value& a, const Value& b) {
  // Both values must already have the same kind, since b is read with the accessor chosen by the
  // kind of a.
  switch (a.kind()) {
    case ValueKind::None:
    case ValueKind::Auto:
      return true;
    case ValueKind::Bool:
      return a.as_bool() == b.as_bool();
    case ValueKind::Int:
      return a.as_int() == b.as_int();
    case ValueKind::Float:
      // Plain floats follow IEEE rules: NaN is unequal to everything, itself included. An array
      // holding NaN is therefore unequal to itself too.
      return a.as_float() == b.as_float();
    case ValueKind::Length:
      return length_eq(a.as_length(), b.as_length());
    case ValueKind::Angle:
      return scalar_eq(a.as_angle().rad, b.as_angle().rad);
    case ValueKind::Ratio:
      return scalar_eq(a.as_ratio().v, b.as_ratio().v);
    case ValueKind::Relative:
      return scalar_rel_eq(a.as_relative(), b.as_relative());
    case ValueKind::Fraction:
      return scalar_eq(a.as_fraction().v, b.as_fraction().v);
    case ValueKind::Color:
      return color_eq(a.as_color(), b.as_color());
    // Values of these three kinds never compare equal here, not even a value with itself.
    case ValueKind::Gradient:
    case ValueKind::Tiling:
    case ValueKind::Styles:
      return false;
    case ValueKind::Symbol:
      return symbol_equal(a, b);
    case ValueKind::Version:
      return version_eq(a.as_version(), b.as_version());
    case ValueKind::Str:
      return a.as_str().view() == b.as_str().view();
    case ValueKind::Bytes:
      return bytes_equal(*a.as_bytes(), *b.as_bytes());
    case ValueKind::Label:
      return a.as_label() == b.as_label();
    case ValueKind::Datetime:
      return datetime_equal(a.as_datetime(), b.as_datetime());
    case ValueKind::Decimal:
      return decimal_equal(a.as_decimal(), b.as_decimal());
    case ValueKind::Duration:
      return a.as_duration().seconds == b.as_duration().seconds &&
             a.as_duration().nanoseconds == b.as_duration().nanoseconds;
    case ValueKind::Content:
      return content_equal(a.as_content(), b.as_content());
    case ValueKind::Array:
      return array_equal(a.as_array(), b.as_array());
    case ValueKind::Dict:
      return dict_equal(a.as_dict()->map, b.as_dict()->map);
    case ValueKind::Func:
      return func_equal(a.as_func(), b.as_func());
    case ValueKind::Args:
      return args_equal(a.as_args(), b.as_args());
    case ValueKind::Type:
      return a.as_type() == b.as_type();
    case ValueKind::Module:
      return module_equal(a, b);
    case ValueKind::Dyn:
      return a.as_dyn()->equal(b);
  }
  return false;
}

// The mixed pairs, with `a` the lower variant number.
bool mixed_equal(const Value& a, const Value& b) {
  // Only the order lower kind, higher kind is tested, so value_equal swaps its operands when
  // needed. A new pair has to be written in that order too, or it would never match. Pairs not
  // listed, such as float and decimal, are unequal.
  ValueKind ka = a.kind(), kb = b.kind();
  // The integer is converted to double before comparing, so 1 equals 1.0.
  if (ka == ValueKind::Int && kb == ValueKind::Float)
    return static_cast<double>(a.as_int()) == b.as_float();
  if (ka == ValueKind::Int && kb == ValueKind::Decimal)
    return decimal_equal(Decimal::from_int(a.as_int()), b.as_decimal());
  if (ka == ValueKind::Length && kb == ValueKind::Relative) {
    // A length equals a relative length only when the ratio part is zero: 2pt equals 0% + 2pt but
    // not 10% + 2pt. The ratio case below mirrors this and asks for a zero length part.
    Rel r = b.as_relative();
    return length_eq(a.as_length(), r.len) && scalar_eq(r.ratio.v, 0);
  }
  if (ka == ValueKind::Ratio && kb == ValueKind::Relative) {
    Rel r = b.as_relative();
    return scalar_eq(a.as_ratio().v, r.ratio.v) && length_eq(r.len, Length{});
  }
  return false;
}

}  // namespace

// The last item of two arrays and the last entry of a dictionary are
// compared last, so the walk goes on with them in this frame: a collection
// in a collection needs no stack per level.
bool value_equal(const Value& a, const Value& b) {
  // x and y are the pair still to be compared. For ((1, 2), (3, 4)) the loop recurses into (1, 2),
  // then moves x and y to (3, 4); there it recurses for 3 and moves on to 4, which same_kind_equal
  // settles. They point into a and b, which stay alive for the whole call.
  const Value* x = &a;
  const Value* y = &b;
  while (true) {
    if (x->kind() != y->kind())
      return x->kind() < y->kind() ? mixed_equal(*x, *y) : mixed_equal(*y, *x);
    if (x->is(ValueKind::Array)) {
      const EcoVec<Value>& p = x->as_array();
      const EcoVec<Value>& q = y->as_array();
      if (p.size() != q.size()) return false;
      // An empty collection has to return here, because the step to the last item below would
      // index size() - 1.
      if (p.empty()) return true;
      for (size_t i = 0; i + 1 < p.size(); ++i)
        if (!value_equal(p[i], q[i])) return false;
      x = &p[p.size() - 1];
      y = &q[q.size() - 1];
    } else if (x->is(ValueKind::Dict)) {
      const OrderedMap<Value>& p = x->as_dict()->map;
      const OrderedMap<Value>& q = y->as_dict()->map;
      if (p.size() != q.size()) return false;
      if (p.empty()) return true;
      const auto& entries = p.entries();
      // Entries are looked up by key, so insertion order does not matter. With equal sizes and
      // unique keys, finding each key of p in q is enough; q needs no walk of its own.
      for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const Value* other = q.find(entries[i].key);
        if (!other || !value_equal(entries[i].value, *other)) return false;
      }
      const Value* other = q.find(entries[entries.size() - 1].key);
      if (!other) return false;
      x = &entries[entries.size() - 1].value;
      y = other;
    } else {
      // Reached for kinds other than array and dictionary. Content, functions and arguments can
      // hold further values, so room on the stack is ensured before going deeper.
      return with_stack_room([&] { return same_kind_equal(*x, *y); });
    }
  }
}

bool symbol_equal(const Value& a, const Value& b) {
  // The storage kind is part of the identity: a single-character symbol never equals one stored as
  // a list, even if both show the same text.
  if (a.symbol_kind() != b.symbol_kind()) return false;
  switch (a.symbol_kind()) {
    case SymbolKind::Single:
      return a.symbol_text() == b.symbol_text();
    case SymbolKind::List:
      return a.symbol_list_count() == b.symbol_list_count() &&
             static_variants_eq(a.symbol_list(), b.symbol_list(), a.symbol_list_count());
    case SymbolKind::Modified: {
      const SymbolRecord& x = *a.symbol_record();
      const SymbolRecord& y = *b.symbol_record();
      if (&x == &y) return true;
      if (x.is_static() != y.is_static() || x.count() != y.count()) return false;
      if (x.is_static()) {
        // Static lists of modified symbols are matched by address, unlike the plain List case
        // above, which goes on to compare the entries.
        if (x.static_list != y.static_list) return false;
      } else {
        // The counts were found equal above, so one index serves both lists. Variant order
        // matters.
        for (size_t i = 0; i < x.count(); ++i) {
          const auto& p = x.owned[i];
          const auto& q = y.owned[i];
          if (p.modifiers != q.modifiers || p.value != q.value || p.deprecation != q.deprecation)
            return false;
        }
      }
      return x.applied == y.applied && x.deprecation_reported.load(std::memory_order_relaxed) ==
                                           y.deprecation_reported.load(std::memory_order_relaxed);
    }
  }
  return false;
}

bool array_equal(const EcoVec<Value>& a, const EcoVec<Value>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!value_equal(a[i], b[i])) return false;
  return true;
}

// The one-frame walk in value_equal does the same comparison without this call; here each nested
// value starts a value_equal of its own.
bool dict_equal(const OrderedMap<Value>& a, const OrderedMap<Value>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& e : a) {
    const Value* other = b.find(e.key);
    if (!other || !value_equal(e.value, *other)) return false;
  }
  return true;
}

OrderedMap<Value> args_named_dict(std::span<const Arg> items) {
  OrderedMap<Value> map;
  for (const Arg& a : items)
    if (a.name) map.insert(*a.name, a.value);
  return map;
}

// Positional values must match in order, while named ones match by name wherever they stand. So
// (1, a: 2, 3) equals (1, 3, a: 2): the two cursors pair 1 with 1 and 3 with 3, skipping a, and
// the dictionaries then compare a.
bool args_equal(const EcoVec<Arg>& a, const EcoVec<Arg>& b) {
  // Positional values in order, without building arrays.
  size_t i = 0, j = 0;
  while (true) {
    while (i < a.size() && a[i].name) ++i;
    while (j < b.size() && b[j].name) ++j;
    // Both lists must run out of positional values together; if one still has a value left, the
    // counts differ.
    if (i == a.size() || j == b.size()) {
      if (i != a.size() || j != b.size()) return false;
      break;
    }
    if (!value_equal(a[i].value, b[j].value)) return false;
    ++i;
    ++j;
  }
  return dict_equal(args_named_dict(a), args_named_dict(b));
}

bool func_equal(const FuncRef& a, const FuncRef& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case FuncKind::Native:
    case FuncKind::Element:
      return a.target == b.target;
    case FuncKind::Closure:
      // Sharing the same target settles it cheaply; otherwise two closures are equal if their
      // hashes agree.
      return a.target == b.target || a.closure()->hash() == b.closure()->hash();
    case FuncKind::Plugin: {
      const PluginFuncRecord& x = *a.plugin();
      const PluginFuncRecord& y = *b.plugin();
      return bytes_equal(*x.module_bytes, *y.module_bytes) &&
             x.plugin_hash == y.plugin_hash && x.name == y.name;
    }
    case FuncKind::With: {
      const WithRecord& x = *a.with();
      const WithRecord& y = *b.with();
      // A function with preset arguments compares the wrapped function first, which may itself be
      // such a wrapper, and then the arguments. Two wrappers nested differently are unequal even
      // if they would pass the same arguments in the end.
      return func_equal(x.func.as_func(), y.func.as_func()) &&
             args_equal(x.args.as_args(), y.args.as_args());
    }
  }
  return false;
}

bool module_equal(const Value& a, const Value& b) {
  if (a.module_has_name() != b.module_has_name()) return false;
  if (a.module_has_name() && a.module_name() != b.module_name()) return false;
  // Modules are equal only if they share the same underlying object. Contents are not compared, so
  // two modules built separately from the same definitions differ.
  return a.as_module().get() == b.as_module().get();
}

bool content_equal(const ContentRef& a, const ContentRef& b) {
  if (a.elem != b.elem) return false;
  return with_stack_room([&] {
    // An element type's own eq replaces the field walk entirely. Without one, each field record
    // must report equality. Reading both headers through the same records is valid only because
    // the element types were found identical above.
    if (a.elem->eq) return a.elem->eq(*a.header, *b.header);
    for (const FieldRecord& f : a.elem->fields)
      if (!f.eq(*a.header, *b.header)) return false;
    return true;
  });
}

}  // namespace orvel::library
