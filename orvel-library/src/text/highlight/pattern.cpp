/*
 * Compiles regular expression text with Oniguruma into shared, read-only patterns, and handles
 * backreferences that point to groups captured by some other match. highest_backreference tells a
 * caller which group numbers a source asks for. substitute_backreferences writes the text of given
 * groups into the source, and the result can go through Pattern::compile like any other.
 */
#include <oniguruma.h>

#include <mutex>
#include <string>

#include "internal.h"

namespace orvel::library::highlight {
namespace {

void init_oniguruma() {
  static std::once_flag once;
  // Compiles may start on several threads at once: one of them initialises the library and the
  // others wait until it is done.
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
  });
}

}  // namespace

support::Result<std::shared_ptr<const Pattern>, std::string> Pattern::compile(std::string_view source,
                                                                              std::uint32_t id) {
  init_oniguruma();
  std::shared_ptr<Pattern> p(new Pattern());
  p->source_ = std::string(source);
  OnigErrorInfo info;
  const auto* begin = reinterpret_cast<const OnigUChar*>(p->source_.data());
  // Numbered groups keep their numbers beside named ones: captures name
  // groups by number.
  regex_t* regex = nullptr;
  int r = onig_new(&regex, begin, begin + p->source_.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                   ONIG_SYNTAX_RUBY, &info);
  if (r != ONIG_NORMAL) {
    OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
    int n = onig_error_code_to_str(text, r, &info);
    return support::err(std::string(reinterpret_cast<const char*>(text), n > 0 ? static_cast<std::size_t>(n) : 0));
  }
  // A failed onig_new returns before this line, so p never takes over a regex it would have to
  // free.
  p->regex_ = regex;
  p->id_ = id;
  p->groups_ = onig_number_of_captures(regex);
  p->uses_search_start_ = p->source_.find("\\G") != std::string::npos;
  return std::shared_ptr<const Pattern>(std::move(p));
}

Pattern::~Pattern() {
  if (regex_) onig_free(static_cast<regex_t*>(regex_));
}

int highest_backreference(std::string_view s) {
  int highest = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      char d = s[i + 1];
      // Inside brackets \N is not a backreference: `(a)\2[\3]` gives 2.
      if (!in_class && d >= '1' && d <= '9') highest = std::max(highest, d - '0');
      // Skipping the escaped character keeps `\\1` from counting as a reference and `\[` from
      // opening a class.
      ++i;
    } else if (c == '[') {
      in_class = true;
    } else if (c == ']') {
      in_class = false;
    }
  }
  return highest;
}

std::string substitute_backreferences(std::string_view s, std::span<const std::string> groups) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      char d = s[i + 1];
      if (d >= '1' && d <= '9') {
        auto n = static_cast<std::size_t>(d - '0');
        // A group that was not supplied becomes empty text: with no groups at all, `^\1$` turns
        // into `^$`.
        std::string_view text = n < groups.size() ? std::string_view(groups[n]) : std::string_view();
        // The group's text is matched literally.
        for (char t : text) {
          static constexpr std::string_view kMeta = "\\^$.|?*+()[]{}-#/ ";
          if (t == '\n') {
            out += "\\n";
          } else if (t == '\t') {
            out += "\\t";
          } else if (static_cast<unsigned char>(t) < 0x20) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            // Two hex digits for each control byte: 0x0D becomes `\x0D`.
            out += kHex[(t >> 4) & 0xF];
            out += kHex[t & 0xF];
          } else {
            if (kMeta.find(t) != std::string_view::npos) out += '\\';
            out += t;
          }
        }
        ++i;
        continue;
      }
      // Other escapes are copied as a pair, so the second backslash of `\\1` cannot start a
      // reference.
      out += c;
      out += d;
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace orvel::library::highlight
