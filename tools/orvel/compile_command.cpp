/*
 * Runs one compile from a list of command arguments: it reads the options, builds a TestWorld from
 * them, compiles, reports on standard output and writes the result if an output path was given.
 * The extension of that path picks the route: ".html" leaves for the HTML compile before any paged
 * layout, ".svg" renders pages of the paged document, and anything else becomes a PDF. Both
 * compile routes evict old memo entries right after compiling and print warnings before errors.
 * Output files go through write_file, and a failed compile, export or write returns 1.
 */
#include "compile_command.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/paged_input.h"
#include "orvel-svg/render.h"
#include "orvel-utils/memo.h"
#include "orvel/compile.h"
#include "orvel/compile_html.h"
#include "orvel/standard_library.h"
#include "test_world.h"

namespace orvel::tool {

namespace fs = std::filesystem;

namespace {

// Compiles a stored result may go unused before it is evicted.
constexpr std::size_t kMemoMaxAge = 30;

struct CompileOptions {
  TestWorldOptions world;
  // Kept as text while arguments are read; run_compile turns it into days once the loop is done,
  // so a bad date is reported after other option errors.
  std::optional<std::string> today;
  std::optional<fs::path> root, file, out;
  pdf::PdfExportOptions pdf;
  bool a11y_extras = false;  // the pdf module's accessibility extras bound
};

// Keeps empty parts, so callers can refuse them. getline yields nothing after a final separator,
// hence the extra push: "2," gives "2" and "", while empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

// Digits only, so signs and spaces are refused. Eighteen digits always fit in 64 bits, so stoull
// cannot throw; "0" and "000" are refused as well.
std::optional<uint64_t> positive(const std::string& s) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  uint64_t n = std::stoull(s);
  if (n == 0) return std::nullopt;
  return n;
}

// "2-3,5-": pages 2 and 3, and 5 onwards; "-4" up to 4; "7" alone.
std::optional<std::vector<pdf::ExportPageRange>> parse_pages(const std::string& text) {
  std::vector<pdf::ExportPageRange> ranges;
  for (const std::string& part : split(text, ',')) {
    size_t dash = part.find('-');
    pdf::ExportPageRange r;
    if (dash == std::string::npos) {
      // The assignment is tested as an optional: it is false when `part` is no positive number,
      // not when the number has some particular value.
      if (!(r.start = positive(part))) return std::nullopt;
      r.end = r.start;
    } else {
      // Split at the first dash, so "2-3-4" leaves "3-4" as the end, which positive() refuses. For
      // "5-" the end stays unset, for "-4" the start does, and a bare "-" is refused.
      std::string a = part.substr(0, dash), b = part.substr(dash + 1);
      if (a.empty() && b.empty()) return std::nullopt;
      if (!a.empty() && !(r.start = positive(a))) return std::nullopt;
      if (!b.empty() && !(r.end = positive(b))) return std::nullopt;
    }
    ranges.push_back(r);
  }
  // Reached with no ranges for empty text alone; "2," has already failed on its empty second part.
  if (ranges.empty()) return std::nullopt;
  return ranges;
}

// Names may be combined and repeated: "a-2b,ua-1" sets both fields and "a-2b,a-2b" is fine, but
// "a-2b,a-3b" is refused. An unknown or empty name refuses the whole list.
std::optional<pdf::PdfStandards> parse_standards(const std::string& text) {
  using A = pdf::PdfAStandard;
  static const std::pair<const char*, A> kNames[] = {
      {"a-1a", A::A1a}, {"a-1b", A::A1b}, {"a-2a", A::A2a}, {"a-2b", A::A2b},
      {"a-2u", A::A2u}, {"a-3a", A::A3a}, {"a-3b", A::A3b}, {"a-3u", A::A3u},
      {"a-4", A::A4},   {"a-4f", A::A4f}, {"a-4e", A::A4e}};
  pdf::PdfStandards s;
  for (const std::string& part : split(text, ',')) {
    if (part == "ua-1") {
      s.ua1 = true;
      continue;
    }
    bool known = false;
    for (const auto& [name, standard] : kNames) {
      if (part != name) continue;
      if (s.pdfa && *s.pdfa != standard) return std::nullopt;  // one PDF/A part only
      s.pdfa = standard;
      known = true;
    }
    if (!known) return std::nullopt;
  }
  return s;
}

std::optional<pdf::PdfVersion> parse_version(const std::string& text) {
  using V = pdf::PdfVersion;
  // The pairs hold plain character pointers; `text` being a std::string makes the comparison below
  // one of contents.
  for (auto [name, v] : {std::pair{"1.4", V::Pdf14}, std::pair{"1.5", V::Pdf15},
                         std::pair{"1.6", V::Pdf16}, std::pair{"1.7", V::Pdf17},
                         std::pair{"2.0", V::Pdf20}})
    if (text == name) return v;
  return std::nullopt;
}

// "YYYY-MM-DD", optionally "THH:MM:SS", then optionally "Z" or "+HH:MM" /
// "-HH:MM"; without a zone the time is unspecified.
std::optional<pdf::PdfTimestamp> parse_timestamp(const std::string& text) {
  int y = 0;
  unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
  int used = 0;
  pdf::PdfTimestamp t;
  // %n stores how many characters were consumed, and requiring 10 enforces zero padding:
  // "2024-1-05" yields three numbers but stops at 9. `used` is read only after all three numbers
  // matched.
  if (std::sscanf(text.c_str(), "%4d-%2u-%2u%n", &y, &mo, &d, &used) != 3 || used != 10)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  std::string rest = text.substr(10);
  if (rest.empty()) {
    t.datetime = library::Datetime::make_date(y, mo, d);
    return t;
  }
  // The same check on the remainder, where "T12:30:00" is 9 characters. Whatever follows them must
  // be a zone, examined next.
  if (std::sscanf(rest.c_str(), "T%2u:%2u:%2u%n", &h, &mi, &s, &used) != 3 || used != 9 ||
      h > 23 || mi > 59 || s > 59)
    return std::nullopt;
  t.datetime = library::Datetime::make_datetime(y, mo, d, h, mi, s);
  rest = rest.substr(9);
  if (rest == "Z") {
    t.zone = pdf::PdfTimestamp::Utc;
  } else if (!rest.empty()) {
    unsigned oh = 0, om = 0;
    if ((rest[0] != '+' && rest[0] != '-') ||
        std::sscanf(rest.c_str() + 1, "%2u:%2u%n", &oh, &om, &used) != 2 || used != 5 ||
        oh > 23 || om > 59)
      return std::nullopt;
    t.zone = pdf::PdfTimestamp::Offset;
    // The cast to int comes before the minus because negating an unsigned hour would wrap.
    // "-05:30" is stored as hours -5 and minutes 30.
    t.offset_hours = static_cast<int8_t>(rest[0] == '-' ? -int(oh) : int(oh));
    t.offset_minutes = static_cast<uint8_t>(om);
  }
  return t;
}

// Points with at most three decimals, trailing zeros dropped.
std::string points(double units) {
  char buf[64];
  // Rounded to thousandths first, then printed with exactly three decimals, so there is always a
  // point for the trimming below to stop at.
  std::snprintf(buf, sizeof buf, "%.3f", std::round(units / library::kUnitsPerPt * 1000) / 1000);
  std::string s = buf;
  // "100.000" becomes "100." here and "100" on the next line; the point protects the zeros of the
  // whole part. A tiny negative size prints as "-0.000" and ends up as "-0", which the return
  // turns into "0".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

bool write_file(const fs::path& path, const std::string& bytes, std::string& problem) {
  // Written beside the target and moved over it, so a failed write leaves
  // no partial file.
  fs::path partial = path;
  // Appended to the full name, so "a.pdf" is written as "a.pdf.partial" in the same folder and the
  // rename need not cross file systems.
  partial += ".partial";
  {
    // The enclosing block closes the stream before the rename, so buffered bytes are flushed to
    // the partial file first.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      problem = "cannot write " + path.string();
      std::error_code ec;
      fs::remove(partial, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(partial, path, ec);
  if (ec) {
    // The message is built before the cleanup because remove() reuses `ec` and would overwrite the
    // reason for the failure.
    problem = "cannot write " + path.string() + ": " + ec.message();
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

// OUT.svg: one file per page when the name holds "{p}" (the page number
// from 1), else the first page alone.
int write_svg_pages(const library::PagedDocument& doc, const fs::path& out) {
  const std::string pattern = out.string();
  const size_t at = pattern.find("{p}");
  const auto& pages = *doc.pages;
  // The minimum covers a document without pages: nothing is written and the call still succeeds.
  const size_t count = at == std::string::npos ? std::min<size_t>(1, pages.size()) : pages.size();
  for (size_t i = 0; i < count; ++i) {
    // Each page starts again from the pattern, since the replacement uses up the marker:
    // "out-{p}.svg" gives "out-2.svg" for the second page. Only the first "{p}" is replaced.
    std::string name = pattern;
    if (at != std::string::npos) name.replace(at, 3, std::to_string(i + 1));
    std::string problem;
    // The first failure ends the loop; pages already written stay on disk.
    if (!write_file(name, svg::render_svg_page(pages[i]), problem)) {
      std::cout << "error: " << problem << "\n";
      return 1;
    }
  }
  return 0;
}

// OUT.html: the HTML compile, its document written to the file.
int compile_html_file(const TestWorld& world, const fs::path& out,
                      const CommandServices& services) {
  HtmlCompileOutcome outcome = compile_html_document(world);
  utils::memo_evict(kMemoMaxAge);
  std::cout << "iterations: " << outcome.attempts << "\n";
  std::string text;
  if (outcome.output) {
    text = html::write_html_document(*outcome.output);
    std::cout << "html: " << text.size() << " bytes\n";
  }
  for (const auto& w : outcome.warnings) services.print_diagnostic(world, w);
  // Errors return before write_file is reached, so a failed compile leaves an existing output file
  // as it was.
  if (!outcome.output) {
    for (const auto& e : outcome.output.error()) services.print_diagnostic(world, e);
    return 1;
  }
  std::string problem;
  if (!write_file(out, text, problem)) {
    std::cout << "error: " << problem << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// The result is a reference that callers may keep by address, as run_compile does in its world
// options; the libraries built here are static and last until the process ends.
const library::Library& tool_library(bool a11y_extras, bool html) {
  if (!a11y_extras) return html ? html_standard_library() : standard_library();
  // Built on first use: a run evaluates one document, and most runs never ask.
  if (html) {
    static const library::Library html_extras = build_standard_library(
        library::Features().with(library::Feature::A11yExtras).with(library::Feature::Html));
    return html_extras;
  }
  static const library::Library extras =
      build_standard_library(library::Features().with(library::Feature::A11yExtras));
  return extras;
}

int run_compile(const std::vector<std::string>& args, const CommandServices& services) {
  CompileOptions opt;
  // Defaults go in before the arguments are read, so --untagged and --pdf-version can override
  // them.
  opt.pdf.tagged = true;
  opt.pdf.version = pdf::PdfVersion::Pdf17;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's own index, so the value is not seen again as an argument. It is taken as
    // it stands, even when it begins with "-". `a` still refers to the option's name afterwards.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--untagged") {
      opt.pdf.tagged = false;
    } else if (a == "--pretty") {
      opt.pdf.pretty = true;
    } else if (a == "--pdf-a11y-extras") {
      opt.a11y_extras = true;
    } else if (a == "--root" || a == "--package-dir" || a == "--font-dir" || a == "--today" ||
               a == "--pages" || a == "--pdf-standard" || a == "--pdf-version" ||
               a == "--creator" || a == "--identifier" || a == "--timestamp") {
      std::optional<std::string> v = value();
      if (!v) return services.usage(a + " takes a value");
      if (a == "--root") opt.root = *v;
      if (a == "--package-dir") opt.world.package_dir = *v;
      // Repeating --font-dir adds folders; for the other options that take a value, the last one
      // given wins.
      if (a == "--font-dir") opt.world.font_dirs.push_back(*v);
      if (a == "--today") opt.today = *v;
      if (a == "--identifier") opt.pdf.identifier = *v;
      // The word "none" selects a creator of kind None, so it cannot be used as the creator's
      // text.
      if (a == "--creator")
        opt.pdf.creator = *v == "none" ? pdf::Creator{pdf::Creator::None, ""}
                                       : pdf::Creator{pdf::Creator::Text, *v};
      if (a == "--pages" && !(opt.pdf.page_ranges = parse_pages(*v)))
        return services.usage("--pages takes ranges such as 2-3,5-");
      if (a == "--pdf-standard") {
        auto s = parse_standards(*v);
        if (!s) return services.usage("--pdf-standard takes a-1a … a-4e and ua-1, one PDF/A part");
        opt.pdf.standards = *s;
      }
      if (a == "--pdf-version") {
        auto version = parse_version(*v);
        if (!version) return services.usage("--pdf-version takes 1.4, 1.5, 1.6, 1.7 or 2.0");
        opt.pdf.version = *version;
      }
      if (a == "--timestamp" && !(opt.pdf.timestamp = parse_timestamp(*v)))
        return services.usage("--timestamp takes YYYY-MM-DD[THH:MM:SS[Z|+HH:MM|-HH:MM]]");
    } else if (!a.empty() && a[0] == '-') {
      return services.usage("unknown option " + a);
    } else if (!opt.file) {
      opt.file = a;
    } else if (!opt.out) {
      opt.out = a;
    } else {
      return services.usage("compile takes FILE and at most OUT.pdf, OUT.svg or OUT.html");
    }
  }
  if (!opt.file) return services.usage("compile needs a FILE");

  // Made absolute first because a bare file name has an empty parent path; this way the root
  // becomes the current folder.
  fs::path root = opt.root ? *opt.root : fs::absolute(*opt.file).parent_path();
  opt.world.library = &tool_library(opt.a11y_extras, false);
  opt.world.root = root;
#ifdef LW_FONT_DIR
  // The built-in font folder is a fallback, used when no --font-dir was given.
  if (opt.world.font_dirs.empty()) opt.world.font_dirs.push_back(LW_FONT_DIR);
#endif
  if (opt.today) {
    auto days = services.parse_date(*opt.today);
    if (!days) return services.usage("--today takes a date YYYY-MM-DD");
    opt.world.today_days = *days;
  }
  auto main_id = project_file_id(root, *opt.file);
  if (!main_id) return services.usage(main_id.error());
  // opt.world is moved from here and must not be read afterwards; the steps below use only opt.out
  // and opt.pdf.
  TestWorld world(std::move(opt.world), *main_id);
  if (opt.out && opt.out->extension() == ".html") return compile_html_file(world, *opt.out, services);

  CompileOutcome outcome = compile_document(world);
  // One compile ends here: stored results unused for a while go.
  utils::memo_evict(kMemoMaxAge);

  std::cout << "layouts: " << outcome.layouts << "\n";
  if (outcome.output) {
    const auto& pages = *outcome.output->pages;
    for (std::size_t i = 0; i < pages.size(); ++i)
      std::cout << "page " << i + 1 << " (number " << pages[i].number
                << "): " << points(pages[i].frame.size.x) << " × "
                << points(pages[i].frame.size.y) << " pt\n";
  }
  // Printed whether or not the compile succeeded, so warnings come ahead of the errors that
  // stopped it.
  for (const auto& w : outcome.warnings) services.print_diagnostic(world, w);
  if (!outcome.output) {
    for (const auto& e : outcome.output.error()) services.print_diagnostic(world, e);
    return 1;
  }
  // Without an output path the run is just a check: layouts, page sizes and diagnostics are
  // reported and nothing is written.
  if (!opt.out) return 0;

  // The extension is compared exactly, so "out.SVG" falls through to the PDF export, as does a
  // name with no extension.
  if (opt.out->extension() == ".svg") return write_svg_pages(*outcome.output, *opt.out);

  auto bytes = pdf::document_to_pdf(pdf::export_document_from_paged(*outcome.output), opt.pdf);
  // Export can fail after a clean compile; its errors are printed the same way, and the target
  // file has not been touched yet.
  if (!bytes) {
    for (const auto& e : bytes.error()) services.print_diagnostic(world, e);
    return 1;
  }
  std::string problem;
  if (!write_file(*opt.out, *bytes, problem)) {
    std::cout << "error: " << problem << "\n";
    return 1;
  }
  return 0;
}

}  // namespace orvel::tool
