// The quote marks a smart quote becomes, by the text language and region,
// the `alternative` setting and custom quotes. Which of the four a given
// quote takes (opening or closing) is inline layout's decision.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/text/lang.h"

namespace orvel::library {

// Usually one character each; the French marks hold a narrow no-break
// space (U+202F) beside the guillemet. The texts are constant data, or the
// custom quotes' own texts.
struct SmartQuoteMarks {
  std::string_view single_open, single_close, double_open, double_close;
  friend bool operator==(const SmartQuoteMarks&, const SmartQuoteMarks&) = default;
};

// One opening and closing mark.
struct SmartQuoteSet {
  Str open, close;
  friend bool operator==(const SmartQuoteSet&, const SmartQuoteSet&) = default;
};

// The `quotes` setting's custom pairs: a pair that is given replaces the
// language's pair, independently of the other; an absent one keeps it.
struct SmartQuoteDict {
  std::optional<SmartQuoteSet> double_;
  std::optional<SmartQuoteSet> single;
  friend bool operator==(const SmartQuoteDict&, const SmartQuoteDict&) = default;
};

// Only two-letter languages have marks of their own; others take the
// default of their direction. Only de (CH, LI), es (ES) and fr (CH) look at
// the region. Custom marks are views into `quotes`, which must outlive the
// result. Cannot fail.
SmartQuoteMarks select_smart_quotes(const std::optional<SmartQuoteDict>& quotes, const Lang& lang,
                                    const OptRegion& region, bool alternative);

}  // namespace orvel::library
