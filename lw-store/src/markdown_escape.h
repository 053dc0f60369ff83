// Backslash escapes that keep an author's text plain text through the
// Markdown the store writes and reads back: the writer puts a "\" before
// every character that would otherwise open a mark, a link or a block, and
// the reader takes "\" before ASCII punctuation as that character alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lw::store::detail {

bool is_ascii_punctuation(char32_t c);

// One piece of text for the inside of a line. Escaped: every "*"; a "\"
// before ASCII punctuation or at the end; an "_" or "~" unless it stands
// between two other characters of the piece that keep it plain (letters or
// digits for "_", as in snake_case; anything but "~" for "~"); a "[" unless
// the piece has a "[" right beside it (note links [[...]] stay readable);
// in a link's text also "]". Line breaks become blanks.
std::string escape_markdown_text(std::string_view text, bool link_text = false);

// In `s`, puts a "\" before what would make a line, once trimmed, read as a
// heading ("#"), a list item ("- ", "+ ", "1. "), a quote (">") or a scene
// break ("---"). Looks at the lines that start after a line feed at or after
// `from`, and also at the one starting at `from` when `at_from` is set.
void escape_line_starts(std::string& s, std::size_t from, bool at_from);

}  // namespace lw::store::detail
