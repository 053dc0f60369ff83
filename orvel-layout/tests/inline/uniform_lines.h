// A stand-in line model for the line breakers' tests, benchmarks and fuzz
// target: every byte of the (English) text is `unit` wide, a space
// stretches by half a unit and shrinks by a third, a hyphen adds a unit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvel-layout/inline/linebreak/breakers.h"

namespace orvel::layout {

struct UniformLine {
  std::size_t start = 0, end = 0;
  double width = 0, stretch = 0, shrink = 0;
  std::size_t spaces = 0;
  bool justify = false;
  std::optional<Dash> dash;
};

inline BreakerSettings settings_of(bool justify, bool optimized, double font_size,
                                   std::optional<double> hyphenation = {}, std::optional<double> runt = {}) {
  return {justify, optimized, font_size, hyphenation, runt};
}

struct UniformLines {
  using Line = UniformLine;
  std::string text;
  BreakerSettings config;
  HyphenateMode hyphenate = HyphenateMode::On;
  double unit = 1;  // the width of every byte
  // Mutable, so that the const `build` can count its calls.
  mutable int builds = 0;

  BreakText breaks() const {
    BreakText p{text, hyphenate, config.justify};
    p.lang_at = [](const void*, std::size_t) { return hyph_lang_of("en"); };
    return p;
  }
  BreakerSettings settings() const { return config; }

  // The range's end is kept as given, while width, stretch, shrink and spaces cover the bytes up
  // to `shown`. The unnamed last parameter is not read, so it cannot affect the line.
  Line build(std::size_t start, std::size_t end, Breakpoint bp, const Line*) const {
    ++builds;
    Line line;
    line.start = start;
    line.end = end;
    std::size_t shown = end;
    if (bp.kind == Breakpoint::Kind::Normal) shown = start + trimmed_length(std::string_view(text).substr(start, end - start));
    // The newline draws nothing; the test against `start` keeps an empty line from reading before
    // its own range.
    if (bp.is_mandatory() && shown > start && text[shown - 1] == '\n') --shown;
    for (std::size_t i = start; i < shown; ++i) {
      line.width += unit;
      if (text[i] == ' ') {
        line.stretch += unit / 2;
        line.shrink += unit / 3;
        ++line.spaces;
      }
    }
    if (bp.is_hyphen()) {
      line.width += unit;
      line.dash = Dash::Soft;
    } else if (shown > start && text[shown - 1] == '-') {
      // This hyphen is a byte of the text, so the loop has already counted its width.
      line.dash = Dash::Hard;
    }
    line.justify = config.justify && !bp.is_mandatory();
    return line;
  }

  LineMeasure measure(const Line& l) const {
    return {l.width, l.stretch, l.shrink, l.spaces, l.justify, l.dash, false};
  }
  double width(const Line& l) const { return l.width; }

  // Running sums, one entry more than the text has bytes: entry i covers the first i bytes. For "a
  // b" and unit 1 the widths are 0, 1, 2, 3 and the stretches 0, 0, 0.5, 0.5, so the difference of
  // two entries measures the bytes between them.
  void estimates(std::vector<Estimate>& out) const {
    out.assign(1, Estimate{});
    for (char c : text) {
      Estimate e = out.back();
      e.width += unit;
      if (c == ' ') {
        e.stretch += unit / 2;
        e.shrink += unit / 3;
        ++e.justifiables;
      }
      out.push_back(e);
    }
  }
};

}  // namespace orvel::layout
