/*
 * Tests the element model through its runtime records, using the accent element and a local probe
 * that has a field of each kind. Fields are read from an element, from a style chain, or from the
 * element with the chain and the default behind it. Construct and set take what they know out of
 * an argument list and leave the rest there for the caller to reject. Further tests cover copying
 * before a write, equality, hashing and the printed forms.
 */
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/math/accent.h"
#include "value_makers.h"

using namespace orvel::library;

namespace {

// Builds a property by hand, without the casts of a set rule. T must be the exact type the field
// stores, such as int64_t for a count, because nothing here compares it with the field; a wrong
// type shows up only when the property is read.
template <class T>
Property prop(const ElementRecord& e, uint8_t field, T v) {
  Property p;
  p.element = &e;
  p.field = field;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<T>>(std::move(v)));
  return p;
}

Styles list_of(std::initializer_list<Property> props) {
  Styles s;
  for (const auto& p : props) s.push_back(Style(p));
  return s;
}

using orvel::library::testing::text;

// Base and accent are filled in here, while size and dotless stay unset unless given. Unset is not
// the same as set to the default: it changes has, the printed form and equality.
Value accent(std::optional<Rel> size = std::nullopt, std::optional<bool> dotless = std::nullopt) {
  AccentElem a;
  a.base = {text("x")};
  a.accent = {U'\u0301'};
  a.size = size;
  a.dotless = dotless;
  return make_content(std::move(a));
}

// The name must belong to a field of the accent element: the id is dereferenced unchecked, and an
// unknown name such as "label" has none.
const FieldRecord& element_field(const char* name) {
  const ElementRecord& r = element_record<AccentElem>();
  return r.fields[*r.field_id(name)];
}

// Takes a fraction, so 1.5 stands for 150%, with a zero length part.
Rel element_pct(double r) { return Rel{{}, {r}}; }

std::string ElementR(const std::optional<Value>& v) { return v ? repr_string(*v) : "unset"; }

}  // namespace

TEST(Accent, FieldGlue) {
  const ElementRecord& rec = element_record<AccentElem>();
  ASSERT_EQ(rec.fields.size(), 4u);
  EXPECT_EQ(rec.fields[2].qualified_name, "AccentElem::size");
  EXPECT_TRUE(rec.fields[2].settable);
  EXPECT_TRUE(rec.fields[0].positional && rec.fields[0].required);
  EXPECT_EQ(rec.fields[1].input(), CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Content));
  EXPECT_FALSE(rec.field_id("label").has_value());
  EXPECT_TRUE(rec.has(Capability::MathOnly));
  EXPECT_FALSE(rec.has(Capability::Locatable));

  Value a = accent();
  const ContentHeader& h = *a.as_content().header;
  StyleChain empty;
  // The three reads differ in where they look. get sees the element alone, get_or_style goes on to
  // the styles and then the default, and get_from_styles skips the element. The required base has
  // no default, so a read from empty styles finds nothing.
  EXPECT_FALSE(element_field("size").has(h));
  EXPECT_EQ(ElementR(element_field("size").get(h)), "unset");
  EXPECT_EQ(ElementR(element_field("size").get_or_style(h, empty)), "100% + 0pt");
  EXPECT_EQ(ElementR(element_field("dotless").get_from_styles(empty)), "true");
  EXPECT_EQ(ElementR(element_field("base").get_from_styles(empty)), "unset");
  EXPECT_TRUE(element_field("accent").has(h));

  // Inner lists win over outer ones; the later of two entries in one list wins.
  Styles outer = list_of({prop(rec, 2, element_pct(1.5))});
  Styles inner = list_of({prop(rec, 2, element_pct(1.1)), prop(rec, 2, element_pct(1.2))});
  StyleChain o(outer);
  StyleChain chain = o.chain(inner);
  EXPECT_EQ(ElementR(element_field("size").get_or_style(h, chain)), "120% + 0pt");
  EXPECT_EQ(ElementR(element_field("size").get_from_styles(chain)), "120% + 0pt");
  // A property of field 2 of another element is ignored.
  Styles other = list_of({prop(element_record<SequenceElem>(), 2, element_pct(3))});
  // The foreign list is innermost, so it would win with 300% if the field number alone were
  // compared.
  StyleChain with_other = chain.chain(other);
  EXPECT_EQ(ElementR(element_field("size").get_from_styles(with_other)), "120% + 0pt");

  // A value on the element itself comes before the chain, so 80% beats 120%.
  Value own = accent(element_pct(0.8));
  EXPECT_EQ(ElementR(element_field("size").get_or_style(*own.as_content().header, chain)), "80% + 0pt");
  EXPECT_EQ(ElementR(element_field("size").get_from_styles(StyleChain())), "100% + 0pt");

  // Characters read as strings of one to four bytes.
  for (auto [c, bytes] :
       {std::pair{U'a', 1u}, {U'\u0301', 2u}, {U'\u20D7', 3u}, {U'\U0001F600', 4u}}) {
    AccentElem e;
    e.base = {text("x")};
    e.accent = {c};
    Value v = make_content(std::move(e));
    EXPECT_EQ(element_field("accent").get(*v.as_content().header)->as_str().size(), bytes);
  }
}

TEST(Accent, MaterializeEqualityAndRepr) {
  Value a = accent();
  // A second handle to the same header makes materialize copy before it writes. Without that copy,
  // the size filled in for one value would appear in the other as well.
  Value shared = a;
  element_field("size").materialize(a, StyleChain());
  EXPECT_NE(a.as_content().header, shared.as_content().header);
  EXPECT_EQ(ElementR(element_field("size").get(*a.as_content().header)), "100% + 0pt");
  EXPECT_FALSE(element_field("size").has(*shared.as_content().header));
  const ContentHeader* before = a.as_content().header;
  element_field("size").materialize(a, StyleChain());  // already set: no copy, no change
  EXPECT_EQ(a.as_content().header, before);

  // Dotless resolves to true when unset, yet the two differ, since equality compares what is
  // stored and not what it resolves to.
  EXPECT_FALSE(value_equal(accent(std::nullopt, std::nullopt), accent(std::nullopt, true)));
  EXPECT_TRUE(value_equal(accent(), accent()));
  EXPECT_EQ(repr_string(accent()), "accent(base: [x], accent: \"\\u{301}\")");
  // Printing goes by presence too: a size of 100% is shown because it was set, though it matches
  // the default.
  EXPECT_EQ(repr_string(accent(element_pct(1), false)),
            "accent(\n  base: [x],\n  accent: \"\\u{301}\",\n  size: 100% + 0pt,\n  dotless: "
            "false,\n)");

  // The set rule writes size and dotless as properties, in field order.
  EngineContext e;
  Args args(1, {});
  // Passed in the reverse of the field order, so the checks below would notice if the result
  // followed the call instead of the record.
  args.push_named("dotless", Value::boolean(false));
  args.push_named("size", Value::ratio({2}));
  auto styles = element_record<AccentElem>().set(e, args);
  ASSERT_TRUE(styles.ok());
  ASSERT_EQ(styles->size(), 2u);
  EXPECT_EQ((*styles)[0].property()->field, 2);
  EXPECT_EQ((*styles)[1].property()->field, 3);
  EXPECT_EQ(debug_style((*styles)[0]), "Set(accent.size: 200%)");

  // A positional body given to a set rule is left over and rejected.
  Args body(1, {});
  body.push_positional(text("x"), 9);
  // Set itself succeeds here and leaves the body in the list. The error comes only from
  // reject_unused, so a caller that skips that step would lose the stray argument silently.
  auto set = element_record<AccentElem>().set(e, body);
  ASSERT_TRUE(set.ok());
  auto rest = body.reject_unused();
  ASSERT_FALSE(rest.ok());
  EXPECT_EQ(rest.error()[0].message, "unexpected argument");
}

TEST(Accent, TypeMismatchStops) {
  const ElementRecord& rec = element_record<AccentElem>();
  // Size stores a Rel, but this property holds a bool. Reading it must throw instead of
  // reinterpreting the stored value, and the message names the field and the value found.
  Styles bad = list_of({prop(rec, 2, true)});
  try {
    (void)element_field("size").get_from_styles(StyleChain(bad));
    FAIL();
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(
        e.what(),
        "attempted to read a value of a different type than was written accent.size: true");
  }
}

TEST(Properties, OptionalBooleanKind) {
  using OptionalBool = TypedProperty<std::optional<bool>>;
  OptionalBool unset(std::nullopt), on(true), off(false);
  EXPECT_EQ(unset.debug(), "None");
  EXPECT_EQ(on.debug(), "Some(true)");
  EXPECT_EQ(off.debug(), "Some(false)");
  // One identity for every property of the kind, apart from the plain booleans.
  EXPECT_EQ(on.type_id(), unset.type_id());
  // A read relies on the type identity, so an optional boolean must not pass for a plain one.
  EXPECT_NE(on.type_id(), TypedProperty<bool>(true).type_id());
  auto hash_of = [](const PropertyValue& p) {
    Hasher h;
    p.hash(h);
    return h.finish();
  };
  // None and Some(false) must feed different data, or an unset option would hash like one set to
  // false.
  EXPECT_NE(hash_of(unset), hash_of(off));
  EXPECT_NE(hash_of(on), hash_of(off));
  EXPECT_EQ(hash_of(on), hash_of(OptionalBool(true)));
  OptionalBool copy = on;
  EXPECT_EQ(copy.value, std::optional<bool>(true));
}

// ---- A throwaway element with one field of each kind ----

namespace {

// The tests address fields by their place in fields(), not by member: items is 0, body 1, count 2,
// names 3, derived 4 and twice 5. The last has no member of its own, and giving it writes double
// the value into count.
struct ElementProbe : ContentHeader {
  std::optional<ArrayValue> items;  // settable, folds by appending
  ContentValue body;                // positional required
  std::optional<int64_t> count;     // positional settable
  std::vector<Str> names;           // variadic
  std::optional<Str> derived;       // synthesized

  static constexpr ElementInfo info{"probe", "Probe", "A test element.", "ProbeElem"};
  // The order here decides field numbers, the order in which arguments are taken and the order of
  // the properties that set returns. Moving an entry breaks the index-based checks below.
  static auto fields() {
    return FieldList{
        Settable<&ElementProbe::items>{"items", "", [] { return ArrayValue{make_array({})}; },
                                [](ArrayValue& inner, const ArrayValue& outer) {
                                  // Starts from a copy of the outer list and appends the inner
                                  // items, then stores the result in inner. Outer (10) with inner
                                  // (20) gives (10, 20); appending to inner directly would turn
                                  // that around.
                                  EcoVec<Value> all = outer.v.as_array();
                                  for (const Value& v : inner.v.as_array()) all.push_back(v);
                                  inner = ArrayValue{Value::array(all)};
                                }},
        Required<&ElementProbe::body>{"body"},
        PositionalSettable<&ElementProbe::count>{"count", "", [] { return int64_t{1}; }},
        VariadicField<&ElementProbe::names>{"names"},
        Synthesized<&ElementProbe::derived>{"derived"},
        External<ElementProbe, int64_t>{"twice", "", nullptr,
                                 [](ElementProbe& p, int64_t v) { p.count = 2 * v; }},
    };
  }
};

Value element_ints(std::initializer_list<int64_t> xs) {
  std::vector<Value> v;
  for (auto x : xs) v.push_back(Value::integer(x));
  return make_array(std::move(v));
}

}  // namespace

TEST(ElementModel, EveryFieldKind) {
  const ElementRecord& rec = element_record<ElementProbe>();
  const auto& f = rec.fields;
  ASSERT_EQ(f.size(), 6u);
  EXPECT_TRUE(f[3].variadic && f[3].positional && f[3].required);
  EXPECT_TRUE(f[4].synthesized);
  EXPECT_FALSE(f[5].settable || f[5].positional);
  EXPECT_EQ(f[5].qualified_name, "ProbeElem::twice");

  // Construct: fields in order; a named argument twice takes the last value.
  EngineContext e;
  Args args(1, {});
  // Unnamed arguments go to the positional fields in order: the text to body, 4 to count, and both
  // strings to names, though named ones stand between them. Of the two items arguments the later,
  // (1,), is kept.
  args.push_positional(text("b"));
  args.push_positional(Value::integer(4));
  args.push_positional(Value::str("n1"));
  args.push_named("items", element_ints({9}));
  args.push_named("items", element_ints({1}));
  args.push_positional(Value::str("n2"));
  auto built = rec.construct(e, args);
  ASSERT_TRUE(built.ok()) << join_messages(built.error());
  // Both items arguments must be gone, including the one that lost, or it would later be rejected
  // as unused.
  EXPECT_TRUE(args.items.empty());
  const ContentHeader& h = *built->as_content().header;
  EXPECT_EQ(repr_string(*built),
            "probe(\n  items: (1,),\n  body: [b],\n  count: 4,\n  names: (\"n1\", \"n2\"),\n)");
  // Construct leaves the synthesized field unset, and the external one never reports a value, as
  // it has no storage.
  EXPECT_FALSE(f[4].has(h));
  EXPECT_FALSE(f[5].has(h));

  // The external shorthand sets the field it stands for.
  Args ext(1, {});
  ext.push_positional(text("b"));
  ext.push_named("twice", Value::integer(5));
  auto shorthand = rec.construct(e, ext);
  ASSERT_TRUE(shorthand.ok());
  // The shorthand was given 5, and its setter stored 2 * 5 in count.
  EXPECT_EQ(ElementR(f[2].get(*shorthand->as_content().header)), "10");

  // Set: one property per given settable field, in field order.
  Args set_args(1, {});
  set_args.push_named("items", element_ints({2}));
  // Set doesn't take body, so the first unnamed argument goes to count, unlike in construct.
  set_args.push_positional(Value::integer(7));
  auto set = rec.set(e, set_args);
  ASSERT_TRUE(set.ok());
  ASSERT_EQ(set->size(), 2u);
  EXPECT_EQ((*set)[0].property()->field, 0);
  EXPECT_EQ((*set)[1].property()->field, 2);
  // A shorthand in a set rule sets the field it stands for.
  Args shorthand_set(1, {});
  shorthand_set.push_named("twice", Value::integer(3));
  auto via = rec.set(e, shorthand_set);
  ASSERT_TRUE(via.ok());
  ASSERT_EQ(via->size(), 1u);
  EXPECT_EQ((*via)[0].property()->field, 2);
  EXPECT_EQ((*via)[0].property()->value->debug(), "6");

  // Reads through a three-level chain fold the list field: outer items first.
  Styles l1 = list_of({prop(rec, 0, ArrayValue{element_ints({10})})});
  Styles l2 = list_of({prop(rec, 0, ArrayValue{element_ints({20})}), prop(rec, 2, int64_t{3})});
  Styles l3 = list_of({prop(rec, 0, ArrayValue{element_ints({30})})});
  StyleChain c1(l1);
  StyleChain c2 = c1.chain(l2);
  StyleChain c3 = c2.chain(l3);
  // Folding puts the outermost list first: 10 from l1, 20 from l2, 30 from l3. With the element's
  // own list included, its 1 is the innermost and comes last.
  EXPECT_EQ(ElementR(f[0].get_from_styles(c3)), "(10, 20, 30)");
  EXPECT_EQ(ElementR(f[0].get_or_style(h, c3)), "(10, 20, 30, 1)");
  // Count has no fold, so the innermost entry, 3 from l2, wins outright, and the element's own 4
  // wins over that.
  EXPECT_EQ(ElementR(f[2].get_from_styles(c3)), "3");
  EXPECT_EQ(ElementR(f[2].get_or_style(h, c3)), "4");
  EXPECT_EQ(ElementR(f[2].get_from_styles(StyleChain())), "1");
  // A variadic field has no default, so styles alone yield nothing for it.
  EXPECT_EQ(ElementR(f[3].get_from_styles(c3)), "unset");
  // The typed read must agree with the one through the record. The cast is valid because this
  // header was constructed from the probe's record.
  auto typed = field_get_or_style<&ElementProbe::count>(static_cast<const ElementProbe&>(h), c3);
  EXPECT_EQ(typed, 4);

  // Materialize fills unset settable fields only.
  Args bare(1, {});
  bare.push_positional(text("b"));
  Value probe = *rec.construct(e, bare);
  Value other = probe;
  // Runs over the whole record on purpose: materialize must leave alone the fields that aren't
  // settable. Items and count come from the chain, while the body keeps its value and names stays
  // empty. The other handle still has the unset fields, so the two stop being equal.
  for (const FieldRecord& fr : rec.fields) fr.materialize(probe, c3);
  EXPECT_EQ(repr_string(probe),
            "probe(\n  items: (10, 20, 30),\n  body: [b],\n  count: 3,\n  names: (),\n)");
  EXPECT_FALSE(value_equal(probe, other));

  // Equality ignores labels and synthesized fields; hashing sees presence.
  Value labelled = *built;
  // The copy shares its header with the built value, so it has to be made unique before the write,
  // or both would get the label.
  static_cast<ElementProbe&>(*make_content_unique(labelled)).label = 7;
  EXPECT_TRUE(value_equal(labelled, *built));
  Value derived = *built;
  auto& d = static_cast<ElementProbe&>(*make_content_unique(derived));
  d.derived = Str("x");
  // A direct write doesn't touch the cached hash. Without clearing it, content_data_hash could
  // return the digest from before the change.
  d.hash.clear();
  EXPECT_TRUE(value_equal(derived, *built));
  // These two values are equal but hash apart, so a differing digest doesn't prove that two
  // contents are unequal.
  EXPECT_NE(content_data_hash(derived.as_content()), content_data_hash(built->as_content()));
  EXPECT_EQ(content_data_hash(built->as_content()), content_data_hash(Value(*built).as_content()));
}

TEST(ElementModel, ConstructErrors) {
  EngineContext e;
  Args none(5, {});
  auto missing = element_record<ElementProbe>().construct(e, none);
  ASSERT_FALSE(missing.ok());
  // Items may be left out, so the first field to fail is body.
  EXPECT_EQ(missing.error()[0].message, "missing argument: body");
  // An element function call rejects what construct leaves.
  Args extra(5, {});
  // The single unnamed argument fills base, which leaves accent missing. That error ends the call,
  // so the unknown name zzz isn't what gets reported.
  extra.push_positional(text("a"), 6);
  extra.push_named("zzz", Value::none(), 8);
  CallContext c;
  auto r = call_func(Value::func_element(&element_record<AccentElem>()), e, c, std::move(extra));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()[0].message, "missing argument: accent");
}
