/*
 * Turns link lookups that fail to settle into warnings, and builds the relative URL that leads
 * from one document to another. Both diagnose methods pass their question to a shared helper,
 * which puts it to each recorded run and compares the last two answers. The URL code works apart
 * from that: it splits both paths into components, finds where they part, steps up and then down,
 * and percent-encodes the outcome.
 */
#include "orvel-library/introspection/link_records.h"

#include "orvel-library/foundations/format.h"
#include "orvel-library/introspection/location_records.h"

namespace orvel::library {

namespace {

// Asks each run, and warns when the last two answers differ.
template <class Ask, class Show>
std::optional<Diagnostic> diagnose_text_lookup(const IntrospectionHistory& history, Location l,
                                               SpanBits span, Ask&& ask, Show&& show,
                                               const std::string& message, const char* noun,
                                               bool created_here_hint) {
  // The whole history is gathered before the comparison, because the closing hint lists every run
  // and not just the two that decide.
  std::array<std::optional<Str>, kHistoryRuns> answers;
  for (size_t i = 0; i < kHistoryRuns; ++i) answers[i] = ask(*history.runs[i]);
  // Indices 4 and 5 are the last two runs, so these literals go with a kHistoryRuns of six. An
  // answer that changed earlier but agrees here raises no warning.
  if (hash_optional_str(answers[4]) == hash_optional_str(answers[5])) return std::nullopt;
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span;
  d.message = Str(message);
  if (created_here_hint) {
    ElementNamed element = name_element_at(*history.runs[5], l);
    if (element.span)
      d.hints.push_back(DiagnosticHint{*element.span, 0, Str(element.name + " was created here")});
  }
  std::string list = std::string("the following ") + noun + " were observed:";
  for (size_t i = 0; i < kHistoryRuns; ++i)
    list += "\n- " + history_label(i) + ": " + show(answers[i]);
  d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(list)});
  return d;
}

}  // namespace

std::optional<Diagnostic> LinkAnchorIntrospection::diagnose(
    const DiagnoseInputs&, const IntrospectionHistory& history) const {
  std::string name = name_element_at(*history.runs[5], location_).name;
  return diagnose_text_lookup(
      history, location_, span_,
      [&](const Introspector& in) { return in.location_anchor(location_); },
      [](const std::optional<Str>& a) { return a ? a->str() : std::string("(no anchor)"); },
      "link anchor assigned to the destination " + name + " did not stabilize", "anchors", false);
}


std::optional<Diagnostic> PathIntrospection::diagnose(const DiagnoseInputs&,
                                                      const IntrospectionHistory& history) const {
  std::string name = name_element_at(*history.runs[5], location_).name;
  return diagnose_text_lookup(
      history, location_, span_,
      [&](const Introspector& in) { return in.document_of_location(location_); },
      [](const std::optional<Str>& p) {
        return "`" + (p ? repr_string_literal(p->view()) : std::string("none")) + "`";
      },
      "path of the document in which the " + name + " is located did not stabilize", "paths",
      true);
}


// ---- Relative URLs ----

namespace {

// Drops one leading slash, then cuts at each remaining one: "/a/b" gives a and b, while "/a/"
// gives a and an empty component. The views point into the caller's string, which must outlive
// them.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  if (path.empty() || path == "/") return out;
  path.remove_prefix(path.front() == '/' ? 1 : 0);
  while (true) {
    size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// The slash passes as unreserved because percent_encode receives the joined path and has to leave
// its separators intact.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading bytes as unsigned keeps c >> 4 within 0 to 15, the range of kHex. A space (0x20)
  // becomes %20, and a multi-byte UTF-8 character gets one escape per byte.
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

support::Result<std::string, Str> relative_document_url(const LinkDestination& destination) {
  if (const auto* same = std::get_if<SameDocumentLink>(&destination)) return "#" + same->anchor;
  const auto& link = std::get<OtherDocumentLink>(destination);
  size_t last = link.from_path.rfind('/');
  if (last == std::string::npos || link.from_path == "/")
    return support::err(Str("containing document has invalid path"));
  // Cutting a string_view leaves the components pointing into link.from_path; a std::string
  // substring would be a temporary, gone before they are read.
  std::vector<std::string_view> dir = components(std::string_view(link.from_path).substr(0, last));
  std::vector<std::string_view> target = components(link.to_path);

  std::vector<std::string_view> result;
  size_t i = 0;
  // From /a/b/c.html to /a/d.html, dir is a, b and target is a, d.html. The shared a is skipped, b
  // turns into "..", and the rest of the target follows, giving ../d.html.
  while (true) {
    bool dir_left = i < dir.size();
    bool target_left = i < target.size();
    if (!dir_left && !target_left) break;
    if (!dir_left) {
      result.insert(result.end(), target.begin() + i, target.end());
      break;
    }
    // The target ran out first, so each directory component still left costs one step up: dir a, b
    // with target a gives "..".
    if (!target_left) {
      result.push_back("..");
      ++i;
      continue;
    }
    if (dir[i] == target[i] && result.empty()) {
      ++i;
      continue;
    }
    for (size_t j = i; j < dir.size(); ++j) result.push_back("..");
    result.insert(result.end(), target.begin() + i, target.end());
    break;
  }
  std::string joined;
  for (size_t k = 0; k < result.size(); ++k) {
    if (k) joined += '/';
    joined += result[k];
  }
  std::string url = percent_encode(joined);
  // Joined on after encoding, since percent_encode would turn the # into %23; the anchor text
  // itself goes in unchanged.
  if (!link.anchor.empty()) url += "#" + link.anchor;
  return url;
}

}  // namespace orvel::library
