// Style sheets of `<style>` elements and `style` attributes: declarations
// and the rules whose selectors are one compound of a type or universal
// selector, classes and ids (no combinators; a rule with one is ignored).
//
// Contract: rules apply in order of specificity, then of appearance, so a
// later declaration of equal weight wins; `!important` is accepted and
// dropped. Comments are skipped; at-rules are skipped whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel::library::svg {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// "name: value; ...", names lower-cased.
Declarations parse_declarations(std::string_view text);

struct Selector {
  std::string tag;  // empty: any
  std::vector<std::string> classes;
  std::string id;
  unsigned specificity = 0;
};

struct StyleRule {
  Selector selector;
  size_t order = 0;
  Declarations declarations;
};

class StyleSheet {
 public:
  void add(std::string_view css);
  // Sorted for application once everything is added.
  void finish();
  // Appends the declarations of every matching rule, weakest first.
  void apply(std::string_view tag, std::string_view classes, std::string_view id, Declarations& out) const;
  bool empty() const { return rules_.empty(); }

 private:
  std::vector<StyleRule> rules_;
};

}  // namespace orvel::library::svg
