/*
 * Builds one-element diagnostic lists from a location and a text, splitting a hinted message into
 * its first text and the hints after it, and joins the messages of a list into one string.
 */
#include "orvel-library/foundations/diag.h"

namespace orvel::library {

DiagList hinted_error_at(SpanBits span, HintedMessage message) {
  Diagnostic d;
  d.span = span;
  std::vector<Str> hints;
  if (message.is_unique()) {
    // Held only here: the texts move out.
    auto items = message.make_mut();
    if (!items.empty()) d.message = std::move(items[0]);
    for (size_t i = 1; i < items.size(); ++i) hints.push_back(std::move(items[i]));
  } else {
    // The texts are shared with another holder here, so they are copied and stay intact.
    d.message = message[0];
    for (size_t i = 1; i < message.size(); ++i) hints.push_back(message[i]);
  }
  DiagList list;
  list.push_back(add_hints_to_diagnostic(std::move(d), std::move(hints)));
  return list;
}

Diagnostic add_hints_to_diagnostic(Diagnostic d, std::vector<Str> hints) {
  if (hints.empty()) return d;
  d.hints.reserve(hints.size());
  for (auto& h : hints) d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, std::move(h)});
  return d;
}

DiagList error_at(SpanBits span, Str message) {
  Diagnostic d;
  d.span = span;
  d.message = std::move(message);
  DiagList list;
  list.push_back(std::move(d));
  return list;
}

std::string join_messages(const DiagList& list) {
  std::string out;
  for (const auto& d : list) {
    // A newline goes in only once some text is there: "a" and "b" give two lines, while an empty
    // first message leaves no blank line.
    if (!out.empty()) out += '\n';
    out += d.message.view();
  }
  return out;
}

}  // namespace orvel::library
