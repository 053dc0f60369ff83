// The benchmarks' generated novel: 30 chapters of about 3,300 words (the
// sample book's sentences, scene breaks, emphasis and a footnote every ten
// paragraphs), some 100,000 words in all. `novel(0)` is the novel itself;
// `novel(n)` adds to one paragraph of chapter 15 a sentence naming n, so
// that every n is an edit of its own, as typing makes.
#pragma once

#include <string>

#include "../sample_sentences.h"
#include "lw-layout/book_data.h"
#include "lw-json/json.h"

namespace lw::bench {

namespace layout = lw::layout;
using lw::json::Value;


inline Value text(std::string s) { return {{"type", "text"}, {"text", std::move(s)}}; }

// About 110 words; every fourth paragraph has an italic phrase, every tenth
// a footnote. A non-zero `edit` adds a sentence naming it.
inline Value paragraph(int chapter, int n, int edit) {
  std::string body;
  int words = 0;
  for (int s = chapter * 7 + n; words < 100; ++s) {
    const std::string sentence = kSentences[s % kSentenceCount];
    body += sentence + " ";
    for (char c : sentence) words += c == ' ';
    ++words;
  }
  if (edit) body += "Edited " + std::to_string(edit) + ". ";
  Value content = Value::array();
  content.push_back(text(body));
  if (n % 4 == 1)
    content.push_back({{"type", "text"},
                       {"text", "Come before the autumn storms."},
                       {"marks", Value::array({Value{{"type", "italic"}}})}});
  if (n % 10 == 3) content.push_back({{"type", "footnote"}, {"attrs", {{"text", "A note on the ledger."}}}});
  return {{"type", "paragraph"}, {"content", std::move(content)}};
}

inline layout::BookInput novel(int edit) {
  layout::BookInput b;
  b.title = "The Salt Road";
  b.author = "Ines Marlow";
  b.year = 2026;
  for (int c = 0; c < 30; ++c) {
    Value content = Value::array();
    for (int p = 0; p < 30; ++p) {
      if (p == 15) content.push_back({{"type", "sceneBreak"}});
      content.push_back(paragraph(c, p, c == 14 && p == 7 ? edit : 0));
    }
    b.units.push_back({"u" + std::to_string(c), "chapter", "Chapter " + std::to_string(c + 1),
                       lw::json::Held(),
                       lw::json::Held(Value{{"type", "doc"}, {"content", std::move(content)}})});
  }
  return b;
}

}  // namespace lw::bench
