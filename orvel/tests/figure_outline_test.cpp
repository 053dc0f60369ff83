// Figures, captions, outlines and the panic, repr and locate functions as a
// document meets them: the first error of a whole compile, hints included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel/compile.h"
#include "project.h"

using orvel::testing::Project;

namespace {

// The first error's message followed by its hints, or "ok".
std::vector<std::string> first_error(const std::string& source) {
  Project p;
  p.write("main.orv", source);
  auto world = p.world("main.orv");
  // The whole compile runs, layout included, so errors raised while a figure is shown or a
  // `context` is evaluated arrive here just like failed casts at the call.
  orvel::CompileOutcome out = orvel::compile_document(*world);
  // Warnings are not looked at, so a source that compiles with warnings still counts as "ok".
  if (out.output.ok()) return {"ok"};
  const auto& d = out.output.error()[0];
  std::vector<std::string> texts{d.message.str()};
  // Hints keep their order and none is dropped, so an unexpected extra hint fails a case just as a
  // missing one does.
  for (const auto& h : d.hints) texts.push_back(h.text.str());
  return texts;
}

// A source and what first_error must return for it: {"ok"}, or the message with its hints after
// it.
struct Case {
  const char* source;
  std::vector<std::string> expected;
};

void expect_cases(const std::vector<Case>& cases) {
  // The check is not fatal, so the remaining cases still run after a mismatch, and the printed
  // source tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(first_error(c.source), c.expected) << c.source;
}

}  // namespace

TEST(FigureDocument, ArgumentsAreCastInOrder) {
  // Two kinds of failure are told apart. A value of the wrong type, such as `placement: 1pt`, is
  // answered with the types that fit, while a value of the right type that is not allowed, such as
  // `placement: left`, is answered with the permitted values. Likewise `calc.abs` passes as a
  // function but fails for not being an element. The `set` row shows that a set rule casts like a
  // call.
  expect_cases({
      {"#figure()", {"missing argument: body"}},
      {"#figure([A], kind: 1)", {"expected function, string, or auto, found integer"}},
      {"#figure([A], kind: calc.abs)", {"expected element"}},
      {"#figure([A], placement: left)", {"expected `top`, `horizon`, or `bottom`, found left"}},
      {"#figure([A], placement: left + top)",
       {"expected `top`, `horizon`, or `bottom`, found left + top"}},
      {"#figure([A], placement: 1pt)", {"expected alignment, auto, or none, found length"}},
      {"#figure([A], scope: \"page\")", {"expected \"column\" or \"parent\""}},
      {"#figure([A], caption: 1)", {"expected content or none, found integer"}},
      // The first failing argument in field order is the one reported.
      {"#figure([A], outlined: 1, placement: 1pt)",
       {"expected alignment, auto, or none, found length"}},
      {"#set figure(kind: 1)", {"expected function, string, or auto, found integer"}},
      {"#figure.caption(position: horizon)[A]", {"expected `top` or `bottom`, found horizon"}},
      {"#figure.caption(position: \"top\")[A]", {"expected alignment, found string"}},
      {"#figure.caption(separator: 1)[A]", {"expected content or auto, found integer"}},
  });
}

TEST(FigureDocument, DerivationAndPlacement) {
  // Several failing rows have a passing neighbour that differs in one argument, which pins the
  // condition: parent scope fails alone and passes with `placement: auto`, and the kind "thing"
  // passes once numbering is off or a supplement is given. An error inside a supplement function
  // comes through unchanged.
  expect_cases({
      // A kind without a word of its own needs a supplement once numbered.
      {"#figure([A], kind: \"thing\")", {"please specify the figure's supplement"}},
      {"#figure([A], kind: rect)", {"please specify the figure's supplement"}},
      {"#figure([A], kind: \"thing\", numbering: none)", {"ok"}},
      {"#figure([A], kind: \"thing\", supplement: [Thing])", {"ok"}},
      {"#figure([A], supplement: it => 1 + \"a\")", {"cannot add integer and string"}},
      {"#figure([A], scope: \"parent\")",
       {"parent-scoped placement is only available for floating figures",
        "you can enable floating placement with `figure(placement: auto, ..)`"}},
      {"#figure([A], scope: \"parent\", placement: auto)", {"ok"}},
      {"#figure([A], placement: horizon)",
       {"vertical floating placement must be `auto`, `top`, or `bottom`"}},
      {"#figure.caption[Alone]", {"ok"}},
  });
}

TEST(OutlineDocument, CastsAndEntryMethods) {
  // The indent argument may be a length, a function or auto, but the result of an indent function
  // may only be a length, hence the shorter message for `n => "a"`. The entry methods fail in
  // stages: outside a `context` the missing context is reported, and inside one the complaint is
  // about the element, which either cannot be outlined or has no location.
  expect_cases({
      {"#outline(depth: 0)", {"number must be positive"}},
      {"#outline(depth: \"a\")", {"expected integer or none, found string"}},
      {"#outline(indent: \"a\")", {"expected relative length, function, or auto, found string"}},
      {"#outline(target: \"a\")", {"text is not locatable"}},
      {"#outline(title: 1)", {"expected content, none, or auto, found integer"}},
      {"#prefix-info",
       {"unknown variable: prefix-info",
        "if you meant to use subtraction, try adding spaces around the minus sign: `prefix - info`"}},
      {"#outline.entry(0, [A])", {"number must be positive"}},
      {"#outline.entry(1)", {"missing argument: element"}},
      {"#set heading(numbering: \"1\")\n#set outline(indent: n => \"a\")\n#outline()\n= A",
       {"expected relative length, found string"}},
      {"#show heading: it => context outline.entry(1, it).indented(none, [x])\n= A",
       {"must be called within the context of an outline"}},
      {"#outline.entry(1, heading[A]).prefix()",
       {"can only be used when context is known", "try wrapping this in a `context` expression",
        "the `context` expression should wrap everything that depends on this function"}},
      {"#context outline.entry(1, par[p]).body()", {"cannot outline par"}},
      {"#context outline.entry(1, heading[A]).page()",
       {"heading must have a location", "try using a show rule to customize the outline.entry instead"}},
      {"#context outline.entry(1, [A]).page()", {"cannot outline text"}},
      {"#outline.entry(1, [A]).body(outline.entry(1, [A]))", {"unexpected argument"}},
      {"#let e = outline.entry(1, [A])\n#outline.entry.body(heading[A])", {"expected outline entry"}},
      {"#outline(target: figure)\n#figure([A], numbering: none)", {"ok"}},
      // An entry of a huge level is indented without walking its levels.
      {"#set heading(numbering: \"1\")\n"
       "#show outline.entry: it => {\n"
       "  let e = outline.entry(10000000000000, it.element)\n"
       "  e.indented(e.prefix(), e.inner())\n"
       "}\n"
       "#outline()\n= A",
       {"ok"}},
  });
}

TEST(FoundationFunctions, PanicReprLocate) {
  // A string given straight to panic is printed bare, while one inside an array keeps its quotes,
  // as in (1, "b"). The two rows that locate repeated headings also show that errors from early
  // layouts are dropped: against the first, empty introspector nothing matches, yet the error
  // reported is the one for several matches.
  expect_cases({
      {"#panic(\"this is wrong\")", {"panicked with: this is wrong"}},
      {"#panic()", {"panicked"}},
      {"#panic(1, \"a\")", {"panicked with: 1, a"}},
      {"#panic(<l>, (1, \"b\"), [c])", {"panicked with: <l>, (1, \"b\"), [c]"}},
      {"#panic(x: 1)", {"unexpected argument: x"}},
      {"#repr()", {"missing argument: value"}},
      {"#assert.eq(repr(\"a\\\"b\"), \"\\\"a\\\\\\\"b\\\"\")", {"ok"}},
      {"= A\n= B\n#context locate(heading)", {"selector matches multiple elements"}},
      {"#context locate(heading)", {"selector does not match any element"}},
      // A label, too, is spoken of as a selector.
      {"= A <l>\n= B <l>\n#context locate(<l>)", {"selector matches multiple elements"}},
      {"#context locate(<nobody>)", {"selector does not match any element"}},
      {"#locate(\"a\")", {"text is not locatable"}},
  });
}
