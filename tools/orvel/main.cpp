// orvel: the engine's black-box tool. `orvel eval` evaluates a file (or a
// string given with -e) and prints the value's representation, then the
// warnings and the errors with their positions, hints and traces; with
// `--html` the global scope has the html feature (the `html` module), with
// `--pdf-a11y-extras` the `pdf` module binds the accessibility extras.
// `orvel realize` evaluates the same way, realizes the content for paged
// output and prints one line per realized pair, what realization found out
// (the fragment's kind or the document's information), then the warnings,
// the delayed errors and the errors. `orvel layout` evaluates the same way,
// lays the content out once as a paged document (with an empty
// introspector) and prints each page's number and size with its frame,
// then the warnings, the delayed errors and the errors; with `--region` it
// lays the content out into regions of the given width and heights (in
// points, "inf" for unbounded; neither axis expands) instead of pages and
// prints each region's frame. `orvel math` evaluates the same way and
// prints, for each equation in the document's sequences and styled content
// in order, its math item tree, then the warnings and errors; with
// `--target html` it resolves them as the HTML export would.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "orvel-eval/eval.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/layout/dump_frame.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/ir/debug.h"
#include "orvel-library/math/ir/resolve.h"
#include "orvel-layout/flow/region.h"
#include "orvel-layout/pages/document.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-syntax/file_id.h"
#include "orvel-syntax/node.h"
#include "orvel-realize/describe.h"
#include "orvel-realize/realize.h"
#include "orvel-syntax/package.h"
#include "compile_command.h"
#include "test_world.h"

namespace fs = std::filesystem;
using namespace orvel;
using library::Value;

namespace {

// Turns a command line into one evaluation and prints what comes of it as text. main hands compile
// over together with three helpers from here, and parses the options of the other subcommands into
// one Options, from which run_eval builds a world and evaluates the source. For eval the value is
// printed directly; for the rest run_after_eval turns it into content and calls the subcommand's
// printing step. Evaluation and step report into the same sink, so warnings are printed after the
// step has run. Exit codes are 0 for success, 1 for errors in the source and 2 for wrong usage.
constexpr const char* kUsage =
    "usage: orvel eval [--root DIR] [--package-dir DIR] [--font-dir DIR] [--today YYYY-MM-DD|none]\n"
    "                  [--scope] [--html] [--pdf-a11y-extras] [--inspect LINE:COL] FILE\n"
    "       orvel eval [--mode markup|code|math] -e TEXT\n"
    "       orvel realize [--fragment] [eval's options] FILE | -e TEXT\n"
    "       orvel math [--target paged|html] [eval's options] FILE | -e TEXT\n"
    "       orvel layout [--region WIDTH,HEIGHT[,HEIGHT...]] [eval's options] FILE | -e TEXT\n"
    "       orvel compile [--root DIR] [--package-dir DIR] [--font-dir DIR] [--today YYYY-MM-DD]\n"
    "                     [--pages 2-3,5-] [--pdf-standard a-2b,ua-1] [--pdf-version 1.4..2.0]\n"
    "                     [--untagged] [--pdf-a11y-extras] [--creator none|TEXT]\n"
    "                     [--identifier TEXT]\n"
    "                     [--timestamp YYYY-MM-DD[THH:MM:SS[Z|+HH:MM]]] [--pretty] FILE [OUT.pdf | OUT.svg | OUT.html]\n";

// Compiles a stored result may go unused before it is evicted.
constexpr std::size_t kMemoMaxAge = 30;

// Writes to standard error, which keeps the results on standard output free of usage text. It
// returns the exit code so that callers can write `return usage(...)`.
int usage(const std::string& problem) {
  std::cerr << "orvel: " << problem << "\n" << kUsage;
  return 2;
}

// Filled by main and read by run_eval. By then exactly one of file and text is set, and at most
// one of realize, layout and math is true; none of them true means eval.
struct Options {
  std::optional<fs::path> root, package_dir, file;
  std::vector<fs::path> font_dirs;
  // today stays as text because "none" must remain distinct from an option that was not given;
  // run_eval parses it.
  std::optional<std::string> today, text, inspect;
  eval::EvalMode mode = eval::EvalMode::Markup;
  bool scope = false;
  bool html = false;  // the standard library with the html feature
  bool a11y_extras = false;  // ... with the pdf module's accessibility extras
  bool realize = false;
  bool fragment = false;
  bool layout = false;
  bool math = false;
  // Changed only by --target, which only math accepts.
  library::Target target = library::Target::Paged;
  // Set only by --region under layout; when it is empty, layout makes pages.
  std::optional<library::Regions> region;
};

// Days since 1970-01-01 of a civil date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end of a year. January and
  // February therefore belong to the year before: 1970-01-01 is worked out with y = 1969.
  y -= m <= 2;
  // An era is 400 years, after which the calendar repeats. Integer division rounds toward zero, so
  // negative years are shifted by 399 first to round down: y = -1 gives -400 / 400 = -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  // Year within the era, 0 to 399 for negative years too; 1969 gives era 4 and yoe 369.
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March-based year, from 0. The fraction yields the days before each month: March
  // 0, April 155 / 5 = 31, May 308 / 5 = 61. For January 1 the month index is 10, so 1532 / 5 =
  // 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  // Adds a leap day for every fourth year and takes one back for every hundredth. For 1969 that is
  // 134685 + 92 - 3 + 306 = 135080.
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in an era and 719468 the number from 0000-03-01 to 1970-01-01.
  // The example ends at 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<int64_t> parse_date(const std::string& s) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  // The final %c matches only when text follows the date, so a count of exactly 3 means the whole
  // string was used; "2024-05-01x" gives 4. The widths are upper limits, so "2024-5-1" is accepted
  // as well.
  if (std::sscanf(s.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return days_from_civil(y, m, d);
}

// "W,H[,H...]" in points: the first region and the heights after it.
std::optional<library::Regions> parse_regions(const std::string& s) {
  std::vector<double> values;
  std::size_t start = 0;
  // The bound includes s.size() so that an empty string or a trailing comma still produces one
  // empty part, which is then rejected. After the last part, start is s.size() + 1 and the loop
  // ends.
  while (start <= s.size()) {
    std::size_t end = s.find(',', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    char* stop = nullptr;
    double v = std::strtod(part.c_str(), &stop);
    // strtod leaves stop at the first character it cannot use, so anything but the terminator
    // means stray text. An empty part passes that test and needs its own check, as does NaN, for
    // which v < 0 is false. "inf" gets through and stays infinite after scaling.
    if (part.empty() || *stop != '\0' || std::isnan(v) || v < 0) return std::nullopt;
    values.push_back(v * library::kUnitsPerPt);
    start = end + 1;
  }
  // A width and at least one height are required.
  if (values.size() < 2) return std::nullopt;
  library::Regions r;
  r.size = library::Size{values[0], values[1]};
  // full repeats the first height, and the heights after it form the backlog. "200,100,50,80"
  // gives a size of 200 by 100, full 100 and a backlog of 50 and 80, each scaled to library units.
  r.full = values[1];
  r.backlog.assign(values.begin() + 2, values.end());
  return r;
}

// "PATH:LINE:COL" of a span, or nothing for a detached or unknown one.
std::optional<std::string> position(const library::World& world, library::SpanBits bits,
                                    uint64_t sub = 0) {
  syntax::Span span = syntax::Span::from_raw(bits);
  auto id = span.id();
  // File id 0 is treated like no id at all; callers then print their message without a position.
  if (!id || id->value == 0) return std::nullopt;
  auto source = world.source(*id);
  if (!source) return std::nullopt;
  // Wraps the world's source access in the form the span resolver expects, turning a failed load
  // into an empty result.
  syntax::SourceLookup lookup = [&](syntax::FileId f) -> std::optional<syntax::SourceFile> {
    auto s = world.source(f);
    if (!s) return std::nullopt;
    return *s;
  };
  // sub narrows the span to a part of its node; the default 0 is used for trace entries, which
  // carry no sub-range.
  auto range = syntax::span_byte_range_with(lookup, span, syntax::SubRange{sub});
  if (!range) return std::nullopt;
  const auto& lines = source->lines();
  std::size_t line = lines.line_of_byte(range->start);
  std::size_t col_bytes = lines.byte_column(range->start);
  std::string_view text = source->text();
  std::size_t col = 0;
  // Counts characters, not bytes, from the start of the line, skipping UTF-8 continuation bytes
  // (10xxxxxx). For the x in "é=x" the byte column is 3 but col is 2, printed as 3 because columns
  // are shown from 1.
  for (std::size_t i = range->start - col_bytes; i < range->start && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++col;
  const syntax::FileKey& key = syntax::lookup_file_id(*id);
  // Drops the first character of the path so that it prints as a relative one. substr throws on an
  // empty string, so the path must hold at least one character.
  std::string path = key.path.text().substr(1);
  // The package prefix keeps a package's file apart from a project file of the same path.
  if (key.package) path = syntax::package_spec_text(*key.package) + "/" + path;
  return path + ":" + std::to_string(line + 1) + ":" + std::to_string(col + 1);
}

// Prints the message first, then its hints, then its trace, one line each. An entry whose span
// resolves to no position simply lacks the prefix. The compile command prints through this
// function too.
void print_diagnostic(const library::World& world, const library::Diagnostic& d) {
  std::string where;
  if (auto p = position(world, d.span, d.sub_range)) where = *p + ": ";
  std::cout << (d.severity == library::Severity::Error ? "error: " : "warning: ") << where
            << d.message.view() << "\n";
  for (const auto& h : d.hints) {
    std::string at;
    if (auto p = position(world, h.span, h.sub_range)) at = *p + ": ";
    std::cout << "hint: " << at << h.text.view() << "\n";
  }
  for (const auto& t : d.trace) {
    std::string at;
    if (auto p = position(world, t.span)) at = *p + ": ";
    // Kinds other than show rule, import and include are taken as calls, and a call with empty
    // text is printed without a name.
    std::string what =
        t.kind == library::kShowTraceKind ? "in show rule of `" + std::string(t.text.view()) + "`"
        : t.kind == eval::kImportTraceKind  ? "in import of `" + std::string(t.text.view()) + "`"
        : t.kind == eval::kIncludeTraceKind ? "in include of `" + std::string(t.text.view()) + "`"
        : t.text.empty()                  ? "in call"
                                          : "in call of `" + std::string(t.text.view()) + "`";
    std::cout << "trace: " << at << what << "\n";
  }
}

// The span of the innermost node covering a 1-based line and character
// column, or nothing when the file has no such position.
std::optional<library::SpanBits> span_at(const syntax::SourceFile& source, std::size_t line,
                                         std::size_t col) {
  const auto& starts = source.lines().starts();
  if (line < 1 || line > starts.size() || col < 1) return std::nullopt;
  std::string_view text = source.text();
  std::size_t at = starts[line - 1].byte;
  // Moves one character per step from the start of the line. The newline itself can be reached but
  // not passed: in "ab\n" column 3 lands on the newline and column 4 returns nothing.
  for (std::size_t chars = 1; chars < col; ++chars) {
    if (at >= text.size() || text[at] == '\n') return std::nullopt;
    // Steps over the lead byte, then over its continuation bytes, so that `at` stays on a
    // character boundary.
    do ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  }
  syntax::LinkedNode node(source.root());
  // Each pass descends into the child that contains `at`. Ranges are half-open, so a position
  // where two siblings meet belongs to the second. When no child covers it, as at the end of the
  // text, the current node is the answer, possibly the root.
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const syntax::LinkedNode& child : node.children()) {
      auto range = child.range();
      if (range.start <= at && at < range.end) {
        node = child;
        deeper = true;
        // The loop walks the children of the node just replaced, so it must stop here; the next
        // pass starts from the new node.
        break;
      }
    }
  }
  return node.get().span().raw();
}


// Builds a list with a single property, field 0 of TargetElem, through which the step's style
// chain tells content which target it is shown for.
library::Styles target_styles(library::Target which) {
  library::Styles paged;
  library::Property target;
  target.element = &library::element_record<library::TargetElem>();
  target.field = 0;
  target.value = library::Rc<library::PropertyValue>(
      library::make_rc<library::TypedProperty<library::Target>>(which));
  paged.push_back(library::Style(std::move(target)));
  return paged;
}

// Quotes mark a text that is present, so a title reading none stays distinct from a missing one.
std::string optional_text(const std::optional<library::Str>& s) {
  return s ? "\"" + std::string(s->view()) + "\"" : "none";
}

// An empty list prints as (), two entries as ("a", "b").
std::string text_list(const std::vector<library::Str>& list) {
  std::string out = "(";
  for (size_t i = 0; i < list.size(); ++i)
    out += (i ? ", \"" : "\"") + std::string(list[i].view()) + "\"";
  return out + ")";
}

// For a given date only the word "given" is printed, not its value.
void print_document_info(const library::DocumentInfo& info) {
  using Kind = library::DocumentInfo::DateKind;
  std::cout << "document: title " << optional_text(info.title) << ", author "
            << text_list(info.author) << ", description " << optional_text(info.description)
            << ", keywords " << text_list(info.keywords) << ", date "
            << (info.date_kind == Kind::Auto ? "auto" : info.date_kind == Kind::None ? "none" : "given")
            << ", locale ";
  // The dash is printed only when there is a region, so a bare language has nothing trailing it.
  if (!info.locale)
    std::cout << "unset";
  else
    std::cout << info.locale->lang.text() << (info.locale->region ? "-" : "")
              << (info.locale->region ? info.locale->region->text() : "");
  std::cout << "\n";
}

// Prints evaluation's warnings and errors when it failed. Otherwise runs
// `step` on the content with the tool's engine under the given target
// (it prints what it made and returns its errors, if any), then prints the
// warnings, the delayed errors and the step's errors.
template <class Step>
int run_after_eval(const tool::TestWorld& world, const utils::Tracked<library::World>& tracked,
                   const utils::TrackedMut<library::DiagnosticSink>& tsink,
                   const utils::Tracked<library::NestingRoute>& troute,
                   const library::DiagnosticSink& sink,
                   const library::SourceResult<Value>& evaluated, Step&& step,
                   library::Target target = library::Target::Paged) {
  // A failed evaluation has no content, so the step is never called.
  if (!evaluated) {
    for (const auto& w : sink.warnings()) print_diagnostic(world, w);
    for (const auto& e : evaluated.error()) print_diagnostic(world, e);
    return 1;
  }
  const Value& v = *evaluated;
  // A module contributes its content; any other value is converted to its displayed form, which
  // lets the steps work on plain values from -e too.
  library::ContentValue content{v.is(library::ValueKind::Module) ? v.as_module()->content
                                                                 : library::value_display(v)};
  // The engine holds pointers to the caller's trackers. Since tsink wraps the same sink that
  // evaluation used, what the step reports is added to it and can be read from `sink` afterwards.
  library::EngineContext engine;
  engine.routines = &orvel::engine_routines();
  engine.world = &tracked;
  engine.sink = &tsink;
  engine.route = &troute;
  library::Styles paged = target_styles(target);
  // Must run before the sink is read below, or the step's own warnings and delayed errors would be
  // missed.
  std::optional<library::DiagList> errors = step(engine, content, library::StyleChain(paged));
  for (const auto& w : sink.warnings()) print_diagnostic(world, w);
  for (const auto& e : sink.delayed()) print_diagnostic(world, e);
  if (errors)
    for (const auto& e : *errors) print_diagnostic(world, e);
  // Delayed errors fail the run even when the step itself succeeded; warnings do not.
  return !errors && sink.delayed().empty() ? 0 : 1;
}

std::optional<library::DiagList> print_realized(library::EngineContext& engine,
                                                const library::ContentValue& content,
                                                library::StyleChain styles, bool fragment) {
  library::DocumentInfo info;
  library::FragmentKind kind = library::FragmentKind::Block;
  // The locator and the arena are passed to realize by reference and stay alive until the pairs
  // have been printed.
  library::SplitLocator locator;
  library::RealizationArena arena;
  // The out pointer is untyped, so it must match the kind: a FragmentKind for Fragment, a
  // DocumentInfo for Document. Both choices test the same flag and have to change together.
  auto pairs = engine.routines->realize(
      fragment ? library::RealizationKind::Fragment : library::RealizationKind::Document,
      fragment ? static_cast<void*>(&kind) : static_cast<void*>(&info), engine, locator, arena,
      content, styles);
  // Returns before printing, so a failed realization leaves only diagnostics in the output;
  // run_after_eval prints them.
  if (!pairs) return std::move(pairs.error());
  for (const library::ContentStylePair& p : *pairs) std::cout << realize::describe_pair(p) << "\n";
  if (fragment)
    std::cout << "fragment: " << (kind == library::FragmentKind::Inline ? "inline" : "block")
              << "\n";
  else
    print_document_info(info);
  return std::nullopt;
}

std::optional<library::DiagList> print_laid_out_regions(library::EngineContext& engine,
                                                        const library::ContentValue& content,
                                                        library::StyleChain styles,
                                                        const library::Regions& regions) {
  auto frames =
      layout::lay_out_into_regions_entry(engine, content, library::Locator{}, styles, regions);
  if (!frames) return std::move(frames.error());
  // Regions are numbered from 1 in the order layout returned them.
  std::size_t n = 0;
  for (const library::Frame& frame : *frames)
    std::cout << "region " << ++n << ": " << library::dump_pt(frame.size.x) << " × "
              << library::dump_pt(frame.size.y) << " pt\n"
              << library::dump_frame(frame, 1);
  return std::nullopt;
}

std::optional<library::DiagList> print_laid_out(library::EngineContext& engine,
                                                const library::ContentValue& content,
                                                library::StyleChain styles) {
  auto doc = layout::lay_out_page_runs(engine, content, styles);
  if (!doc) return std::move(doc.error());
  // n is the page's position in the output, from 1, while page.number comes from the page itself,
  // so the two may differ.
  std::size_t n = 0;
  for (const library::Page& page : *doc->pages)
    std::cout << "page " << ++n << " (number " << page.number
              << "): " << library::dump_pt(page.frame.size.x) << " × "
              << library::dump_pt(page.frame.size.y) << " pt\n"
              << library::dump_frame(page.frame, 1);
  return std::nullopt;
}

// The equations of `content` in order, each with the chain it is shown
// under (its show styles in front), resolved and printed.
std::optional<library::DiagList> print_math_in(library::EngineContext& engine, const Value& content,
                                               const library::StyleChain& styles, size_t& count) {
  using library::math::EquationElem;
  // Walks down through sequences and styled content only. count is shared by the whole recursion,
  // so the numbering runs on across nested content.
  library::ContentRef c = content.as_content();
  if (library::is_sequence(content)) {
    // The first equation that fails ends the walk; those before it are already printed.
    for (const Value& child : static_cast<const library::SequenceElem&>(*c.header).children.items)
      if (auto errors = print_math_in(engine, child, styles, count)) return errors;
    return std::nullopt;
  }
  if (library::is_styled(content)) {
    const auto& styled = static_cast<const library::StyledElem&>(*c.header);
    // Kept in a local so that the list lives as long as the recursive call that uses the chain
    // built on it.
    library::Styles list = styled.styles.v.as_styles();
    return print_math_in(engine, styled.child.v, styles.chain(list), count);
  }
  // Any other element is passed over without looking inside, so an equation within its fields is
  // not listed.
  if (c.elem != &library::element_record<EquationElem>()) return std::nullopt;
  library::Styles shown = EquationElem::show_styles(c, styles);
  library::StyleChain chain = styles.chain(shown);
  library::math::MathArena arena;
  auto tree = library::math::equation_to_math_ir(static_cast<const EquationElem&>(*c.header),
                                                 engine, library::Locator{}, arena, chain);
  if (!tree) return std::move(tree.error());
  // count goes up only after an equation has resolved, so a failed one takes no number.
  std::cout << "equation " << ++count << "\n" << library::math::describe_math_ir(*tree);
  return std::nullopt;
}

std::optional<library::DiagList> print_math(library::EngineContext& engine,
                                            const library::ContentValue& content,
                                            library::StyleChain styles) {
  size_t count = 0;
  return print_math_in(engine, content.v, styles, count);
}

// Maps the options onto the shared function. Both parameters are bool, so swapping them would
// compile without complaint; the accessibility extras come first.
const library::Library& tool_library(const Options& opt) {
  return tool::tool_library(opt.a11y_extras, opt.html);
}

int run_eval(const Options& opt) {
  // Without --root, the file's own directory is the root, or the current directory for -e.
  fs::path root = opt.root   ? *opt.root
                  : opt.file ? fs::absolute(*opt.file).parent_path()
                             : fs::current_path();
  // The world gets this library by pointer and evaluation gets it by reference, so both work with
  // the same object.
  const library::Library& std_lib = tool_library(opt);
  tool::TestWorldOptions wopt;
  wopt.library = &std_lib;
  wopt.root = root;
  wopt.package_dir = opt.package_dir;
  wopt.font_dirs = opt.font_dirs;
#ifdef LW_FONT_DIR
  // The built-in font directory is a fallback only; a single --font-dir replaces it.
  if (wopt.font_dirs.empty()) wopt.font_dirs.push_back(LW_FONT_DIR);
#endif
  // An unset option never equals "none", so without --today neither branch runs and the world
  // options keep their defaults.
  if (opt.today == "none") {
    wopt.no_today = true;
  } else if (opt.today) {
    auto days = parse_date(*opt.today);
    if (!days) return usage("--today takes a date YYYY-MM-DD or none");
    wopt.today_days = *days;
  }
  // Stays at its default for -e, where no file is read as the main source.
  syntax::FileId main_id;
  if (opt.file) {
    auto id = tool::project_file_id(root, *opt.file);
    if (!id) return usage(id.error());
    main_id = *id;
  }
  // wopt is moved from here and must not be used afterwards, so its settings have to be complete
  // by now.
  tool::TestWorld world(std::move(wopt), main_id);
  utils::Tracked<library::World> tracked(world);
  // Evaluation and steps write through tsink, while the printing code reads the plain sink, so
  // both must refer to this one object.
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);

  // A placeholder that either branch below replaces.
  library::SourceResult<Value> result = Value::none();
  if (opt.text) {
    library::CallContext context;
    // Text from -e belongs to no file, so it gets the detached span and its diagnostics print
    // without a position.
    result = eval::evaluate_text_source(tracked, std_lib, tsink, troute, context,
                                        *opt.text, eval::StringSpans::fixed(library::kDetachedSpan),
                                        opt.mode, library::Scope());
  } else {
    auto source = world.source(main_id);
    // An unreadable main file is a plain error with exit code 1, not a usage error, and has no
    // span to show.
    if (!source) {
      std::cout << "error: " << source.error().text() << "\n";
      return 1;
    }
    std::optional<library::SpanBits> traced;
    if (opt.inspect) {
      std::size_t line = 0, col = 0;
      char tail = 0;
      // As in parse_date, the extra %c catches trailing text: "3:5" gives 2 and is accepted,
      // "3:5x" gives 3 and is refused.
      if (std::sscanf(opt.inspect->c_str(), "%zu:%zu%c", &line, &col, &tail) != 2)
        return usage("--inspect takes LINE:COL");
      // A position outside the file leaves traced empty, and evaluation goes on without tracing
      // instead of failing.
      traced = span_at(*source, line, col);
    }
    result = eval::evaluate_module_source(tracked, std_lib, traced, tsink, troute,
                                          *source);
  }
  // One compile ends here: stored results unused for a while go.
  utils::memo_evict(kMemoMaxAge);
  if (opt.realize)
    return run_after_eval(world, tracked, tsink, troute, sink, result,
                          [&](library::EngineContext& e, const library::ContentValue& c,
                              library::StyleChain s) { return print_realized(e, c, s, opt.fragment); });
  // Has to come before the plain layout case, since opt.layout is true for both.
  if (opt.layout && opt.region)
    return run_after_eval(world, tracked, tsink, troute, sink, result,
                          [&](library::EngineContext& e, const library::ContentValue& c,
                              library::StyleChain s) {
                            return print_laid_out_regions(e, c, s, *opt.region);
                          });
  if (opt.layout) return run_after_eval(world, tracked, tsink, troute, sink, result, &print_laid_out);
  // The only call that passes a target; the other steps run with the default, Paged.
  if (opt.math)
    return run_after_eval(world, tracked, tsink, troute, sink, result, &print_math, opt.target);
  if (result) {
    const Value& v = *result;
    // Only a module has a scope to list, so --scope changes nothing for other values.
    if (v.is(library::ValueKind::Module)) {
      std::cout << library::repr_string(v.as_module()->content) << "\n";
      if (opt.scope) {
        std::cout << "module " << v.module_name().view() << "\n";
        for (const auto& entry : v.as_module()->scope.bindings)
          std::cout << entry.key.view() << " = " << library::repr_string(entry.value.value) << "\n";
      }
    } else {
      std::cout << library::repr_string(v) << "\n";
    }
  }
  // Traced values are printed even when evaluation failed, so --inspect can still show what was
  // seen before the error.
  for (const auto& t : sink.values())
    std::cout << "traced: " << library::repr_string(t.value) << "\n";
  for (const auto& w : sink.warnings()) print_diagnostic(world, w);
  if (!result) {
    for (const auto& e : result.error()) print_diagnostic(world, e);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // compile parses its own arguments, so it branches off before any Options are filled. The
  // helpers go along as pointers because the unnamed namespace hides them from other source files.
  if (!args.empty() && args[0] == "compile")
    return tool::run_compile({args.begin() + 1, args.end()},
                             {&print_diagnostic, &parse_date, &usage});
  if (args.empty() ||
      (args[0] != "eval" && args[0] != "realize" && args[0] != "layout" && args[0] != "math"))
    return usage("expected a subcommand: eval, realize, layout, math or compile");
  Options opt;
  opt.realize = args[0] == "realize";
  opt.layout = args[0] == "layout";
  opt.math = args[0] == "math";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i past it, so it may be called only once per option. The
    // argument is taken even when it starts with a dash, which lets `-e -1` work; at the end of
    // the list the result is empty.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    if (a == "--scope") {
      opt.scope = true;
    } else if (a == "--html") {
      opt.html = true;
    } else if (a == "--pdf-a11y-extras") {
      opt.a11y_extras = true;
    } else if (a == "--fragment" && opt.realize) {
      // Matched only under realize. With another subcommand the flag falls through to the unknown
      // option error, as --region and --target do outside layout and math.
      opt.fragment = true;
    } else if (a == "--region" && opt.layout) {
      if (!(v = value())) return usage(a + " takes a value");
      opt.region = parse_regions(*v);
      if (!opt.region) return usage("--region takes WIDTH,HEIGHT[,HEIGHT...] in points");
    } else if (a == "--target" && opt.math) {
      if (!(v = value()) || (*v != "paged" && *v != "html"))
        return usage("--target takes paged or html");
      opt.target = *v == "html" ? library::Target::Html : library::Target::Paged;
    } else if (a == "--root" || a == "--package-dir" || a == "--font-dir" || a == "--today" ||
               a == "--inspect" || a == "--mode" || a == "-e") {
      if (!(v = value())) return usage(a + " takes a value");
      if (a == "--root") opt.root = *v;
      if (a == "--package-dir") opt.package_dir = *v;
      // Directories add up when the option is repeated; for the other options with a value the
      // last one wins.
      if (a == "--font-dir") opt.font_dirs.push_back(*v);
      if (a == "--today") opt.today = *v;
      if (a == "--inspect") opt.inspect = *v;
      if (a == "-e") opt.text = *v;
      if (a == "--mode") {
        if (*v == "markup")
          opt.mode = eval::EvalMode::Markup;
        else if (*v == "code")
          opt.mode = eval::EvalMode::Code;
        else if (*v == "math")
          opt.mode = eval::EvalMode::Math;
        else
          return usage("--mode takes markup, code or math");
      }
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" ends up here too, so it cannot stand for standard input.
      return usage("unknown option " + a);
    } else if (opt.file) {
      return usage("more than one file given");
    } else {
      opt.file = a;
    }
  }
  // Equal answers mean both or neither were given, and both cases are refused.
  if (opt.file.has_value() == opt.text.has_value()) return usage("give either FILE or -e TEXT");
  // Checked after the loop because FILE may follow --inspect on the command line.
  if (opt.inspect && !opt.file) return usage("--inspect needs a FILE");
  return run_eval(opt);
}
