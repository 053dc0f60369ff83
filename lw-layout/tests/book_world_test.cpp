/*
 * Checks how a book world answers requests for files, parsed sources, fonts and the date, and how
 * a compile run inside one reports its errors. Most tests build a Fixture, turn a package and path
 * into a file id and ask the world for it, then compare text, error payload or buffer address.
 * Address checks tell shared buffers and parse trees from equal copies, and the parse count tells
 * a cached source from one parsed again. The last tests push small template texts through a whole
 * compile.
 */
#include "lw-layout/book_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lw-json/json.h"
#include "lw-layout/font_store.h"
#include "orvel-syntax/file_id.h"

namespace lw::layout {
namespace {

namespace lib = orvel::library;
namespace syn = orvel::syntax;

constexpr std::string_view kDroplet = "@preview/droplet:0.3.1";

// Builds an id from a package and path; no package means the book's own root. Both parse results
// are dereferenced unchecked, so callers must pass a well-formed specification and path. Interning
// makes equal keys give equal ids, which the comparison with world.main() relies on.
syn::FileId file_id(std::optional<std::string_view> package, std::string_view path) {
  std::optional<syn::PackageSpecification> spec;
  if (package) spec = *syn::parse_package_spec(*package);
  return syn::intern_file_id(syn::FileKey{spec, *syn::RootRelativePath::parse(path)});
}

std::string text_of(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Fetches expected text from the files linked into the binary, so the tests hold no second copy of
// it. A missing name records a failure but doesn't stop the caller, which goes on with an empty
// string.
std::string embedded_text(std::span<const support::EmbeddedFile> files, std::string_view name) {
  for (const auto& f : files)
    if (f.name == name) return text_of(f.bytes);
  ADD_FAILURE() << name << " is not linked in";
  return {};
}

// The world stands last because members are built in declaration order and its initializer reads
// the four above it. The fixture keeps its own handles to the buffers so tests can compare
// addresses with what the world serves.
struct Fixture {
  std::string main = "#let x = 1\n";
  SharedBytes book = shared_text(R"({"title":"T"})");
  SharedBytes spec = shared_text(R"({"trim":{"width":5.0}})");
  SharedBytes picture = shared_text("PNG!");
  BookWorld world{main, book, spec, PictureMap{{"a/b.png", picture}, {"c.png", picture}}};
};

TEST(BookWorld, ServesItsFilesByExactPathAndNothingElse) {
  Fixture f;
  struct Row {
    std::optional<std::string_view> package;
    std::string_view path;
    std::optional<std::string> text;  // nothing: not found
    std::string searched;             // the not-found error's path
  };
  const std::string lib_orv = embedded_text(book_packages(), "preview/droplet/0.3.1/src/lib.orv");
  // Each miss is one step from a hit: other letter case, an extra folder, a package file asked for
  // at the root, a root file asked for in the package, another version. The searched path drops
  // the leading slash and doesn't name the package.
  const Row rows[] = {
      {std::nullopt, "/main.orv", f.main, ""},
      {std::nullopt, "/book.json", R"({"title":"T"})", ""},
      {std::nullopt, "/spec.json", R"({"trim":{"width":5.0}})", ""},
      {std::nullopt, "/Book.json", std::nullopt, "Book.json"},
      {std::nullopt, "/data/book.json", std::nullopt, "data/book.json"},
      {std::nullopt, "/src/lib.orv", std::nullopt, "src/lib.orv"},
      {kDroplet, "/src/lib.orv", lib_orv, ""},
      {kDroplet, "/book.json", std::nullopt, "book.json"},
      {kDroplet, "/main.orv", std::nullopt, "main.orv"},
      {"@preview/droplet:0.3.0", "/src/lib.orv", std::nullopt, "src/lib.orv"},
      {"@preview/Droplet:0.3.1", "/src/lib.orv", std::nullopt, "src/lib.orv"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.package.value_or("")) + std::string(row.path));
    syn::FileId id = file_id(row.package, row.path);
    lib::FileAnswer file = f.world.file(id);
    lib::SourceAnswer source = f.world.source(id);
    if (row.text) {
      // ASSERT leaves the test on failure, so the dereferences below never touch an answer that
      // holds an error.
      ASSERT_TRUE(file.ok() && source.ok());
      EXPECT_EQ(text_of((*file)->bytes()), *row.text);
      EXPECT_EQ(source->text(), *row.text);
      EXPECT_EQ(source->id(), id);
    } else {
      ASSERT_FALSE(file.ok());
      ASSERT_FALSE(source.ok());
      for (const lib::FileError& e : {file.error(), source.error()}) {
        EXPECT_EQ(e.kind, lib::FileError::Kind::NotFound);
        EXPECT_EQ(e.text_payload, row.searched);
      }
    }
  }
}

TEST(BookWorld, ServesPicturesByTheNameAfterAssetsSharingTheirBytes) {
  Fixture f;
  struct Row {
    std::string_view path;
    bool found;
    std::string searched;
  };
  // The searched name is what remains after assets/, in the form of the picture map's keys:
  // /assets/b.png gives b.png, which isn't the key a/b.png.
  const Row rows[] = {
      {"/assets/a/b.png", true, ""},  {"/assets/c.png", true, ""},
      {"/assets/b.png", false, "b.png"}, {"/assets/A/b.png", false, "A/b.png"},
      // A file id's path never ends in "/": this is the folder "assets".
      {"/assets/", false, "assets"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    lib::FileAnswer file = f.world.file(file_id(std::nullopt, row.path));
    ASSERT_EQ(file.ok(), row.found);
    if (row.found) {
      // Equal addresses prove the picture was handed on without a copy.
      EXPECT_EQ(file->get(), f.picture.get());
    } else {
      EXPECT_EQ(file.error().text_payload, row.searched);
    }
  }
  // Pictures are data, never sources.
  EXPECT_FALSE(f.world.source(file_id(std::nullopt, "/assets/c.png")).ok());
  // Inside a package "assets/" is an ordinary path.
  EXPECT_FALSE(f.world.file(file_id(kDroplet, "/assets/c.png")).ok());
}

TEST(BookWorld, SharesTheDataTextsAndCopiesOtherFiles) {
  Fixture f;
  EXPECT_EQ(f.world.file(file_id(std::nullopt, "/book.json"))->get(), f.book.get());
  EXPECT_EQ(f.world.file(file_id(std::nullopt, "/spec.json"))->get(), f.spec.get());
  lib::FileAnswer main = f.world.file(f.world.main());
  ASSERT_TRUE(main.ok());
  EXPECT_NE(reinterpret_cast<const void*>((*main)->bytes().data()),
            reinterpret_cast<const void*>(f.main.data()));
}

TEST(BookWorld, MainIsTheRootMainFileAndEachKindServesItsTemplate) {
  Fixture f;
  EXPECT_EQ(f.world.main(), file_id(std::nullopt, "/main.orv"));
  const std::pair<TemplateKind, std::string_view> kinds[] = {
      {TemplateKind::Interior, "interior.orv"},
      {TemplateKind::Manuscript, "manuscript.orv"},
      {TemplateKind::Cover, "cover.orv"},
  };
  for (const auto& [kind, name] : kinds) {
    SCOPED_TRACE(name);
    BookWorld world(kind, f.book, f.spec, {});
    lib::SourceAnswer main = world.source(world.main());
    // The same lookup decides both branches, so a kind without a carried template is still
    // checked: its world must miss main.orv.
    std::optional<std::string_view> text = template_text(kind);
    if (!text) {
      // Not carried (yet): the main file is missing like any other file.
      ASSERT_FALSE(main.ok());
      EXPECT_EQ(main.error().text_payload, "main.orv");
      continue;
    }
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(main->text(), embedded_text(book_templates(), name));
  }
}

TEST(BookWorld, HasNoDateAndTheBuiltInFonts) {
  Fixture f;
  EXPECT_EQ(f.world.today(std::nullopt), std::nullopt);
  for (int64_t hours : {-12, 0, 1, 14})
    EXPECT_EQ(f.world.today(lib::Duration{hours * 3600, 0}), std::nullopt) << hours;
  const FontStore& store = build_font_store();
  EXPECT_EQ(&f.world.font_book(), store.book.get());
  const size_t faces = store.faces.size();
  ASSERT_EQ(faces, 13u);
  EXPECT_EQ(f.world.font(faces - 1), store.faces.back());
  EXPECT_EQ(f.world.font(faces), std::nullopt);
}

TEST(BookWorld, ParsesEachSourceOnceAndCachesNoMiss) {
  Fixture f;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(f.world.source(f.world.main()).ok());
    ASSERT_TRUE(f.world.source(file_id(std::nullopt, "/book.json")).ok());
    ASSERT_FALSE(f.world.source(file_id(std::nullopt, "/nothing.orv")).ok());
  }
  // Nine requests in three rounds leave two parses, main.orv and book.json; the missing file adds
  // nothing to the count.
  EXPECT_EQ(f.world.parses(), 2u);
}

// The first questions of a compile come from several layout threads at
// once: one store for all, one parse per file.
TEST(BookWorld, EightThreadsAskingFirstShareOneBuildAndOneParsePerFile) {
  Fixture f;
  const syn::FileId book = file_id(std::nullopt, "/book.json");
  struct Seen {
    const lib::FontBook* font_book = nullptr;
    std::optional<lib::Font> font;
    std::optional<syn::SourceFile> main, book;
  };
  // All eight slots exist before a thread starts and the vector never grows after, so each
  // thread's reference stays valid and no two write the same slot.
  std::vector<Seen> seen(8);
  std::vector<std::thread> threads;
  for (Seen& s : seen)
    threads.emplace_back([&] {
      s.font_book = &f.world.font_book();
      s.font = f.world.font(3);
      s.main = *f.world.source(f.world.main());
      s.book = *f.world.source(book);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(f.world.parses(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.font_book, seen[0].font_book);
    EXPECT_EQ(s.font, seen[0].font);
    // One parse: every thread holds the same tree.
    EXPECT_EQ(&s.main->root(), &seen[0].main->root());
    EXPECT_EQ(&s.book->root(), &seen[0].book->root());
  }
}

// Each pass of a layout makes its own world: the built-in template and
// package files are parsed once for all of them, the data and a main text
// of the caller's own in every world.
TEST(BookWorld, WorldsShareOneParseOfTheBuiltInFilesOnly) {
  Fixture f;
  const syn::FileId droplet = file_id(kDroplet, "/src/droplet.orv");
  const syn::FileId book = file_id(std::nullopt, "/book.json");
  BookWorld first(TemplateKind::Interior, f.book, f.spec, {});
  BookWorld second(TemplateKind::Interior, f.book, f.spec, {});
  std::vector<syn::SourceFile> seen;
  // This order fixes the indexes used below: 0 to 2 are the first world's main, droplet and book,
  // 3 to 5 the second's.
  for (BookWorld* world : {&first, &second})
    for (syn::FileId id : {world->main(), droplet, book}) seen.push_back(*world->source(id));
  // Read from the second world, because by then the first has had both built-in files parsed,
  // whichever tests ran before in this process.
  EXPECT_EQ(second.parses(), 1u);  // book.json
  EXPECT_EQ(&seen[3].root(), &seen[0].root());
  EXPECT_EQ(&seen[4].root(), &seen[1].root());
  // Both worlds hold the very same book buffer, yet each parses it for itself.
  EXPECT_NE(&seen[5].root(), &seen[2].root());
  EXPECT_EQ(seen[3].text(), *template_text(TemplateKind::Interior));
  // "main.orv" of another template, and of a caller's text, is its own.
  BookWorld manuscript(TemplateKind::Manuscript, f.book, f.spec, {});
  EXPECT_EQ(manuscript.source(manuscript.main())->text(),
            *template_text(TemplateKind::Manuscript));
  EXPECT_EQ(f.world.source(f.world.main())->text(), f.main);
}

lib::Diagnostic error_at(lib::SpanBits span, std::string message) {
  lib::Diagnostic d;
  d.span = span;
  d.message = lib::Str(message);
  return d;
}

TEST(JoinErrorMessages, KeepsTheFirstOfEachSpanAndMessageInOrder) {
  struct Row {
    std::vector<lib::Diagnostic> errors;
    std::string text;
  };
  // Span and message together make the key, and a repeat needn't be adjacent: in the fifth row the
  // third error, 7 with a, matches the first and is dropped, while 9 with a stays.
  const Row rows[] = {
      {{}, ""},
      {{error_at(7, "a")}, "a"},
      {{error_at(7, "a"), error_at(7, "a")}, "a"},
      {{error_at(7, "a"), error_at(9, "a")}, "a; a"},
      {{error_at(7, "a"), error_at(7, "b"), error_at(7, "a"), error_at(9, "a")}, "a; b; a"},
      {{error_at(9, "b"), error_at(7, "a"), error_at(9, "b")}, "b; a"},
  };
  for (const Row& row : rows) EXPECT_EQ(join_error_messages(row.errors), row.text);
}

// A compile of `main` over the data values, as compile_with_world writes
// them.
CompileResult compile(const std::string& main, const json::Value& book = json::Value::object(),
                      const json::Value& spec = json::Value::object()) {
  // Values become JSON text first, so the template parses them back through its own json call. The
  // picture map is empty, so every read under assets/ misses.
  BookWorld world(main, shared_text(json::write_compact(book)),
                  shared_text(json::write_compact(spec)), {});
  return compile_in_world(world);
}

TEST(CompileInWorld, TheTemplateReadsTheDataValuesAndItsOwnText) {
  const json::Value book = json::parse(R"({"title":"T","units":[{"n":1,"w":2.5}],"x":null})").value();
  const json::Value spec = json::parse(R"({"trim":{"width":5.0,"height":8.0}})").value();
  const std::string main =
      "#assert.eq(json(\"book.json\"), (title: \"T\", units: ((n: 1, w: 2.5),), x: none))\n"
      "#assert.eq(json(\"spec.json\").trim, (height: 8.0, width: 5.0))\n"
      "#assert.eq(read(\"main.orv\").len(), " +
      std::string("LEN") + ")\n";
  // The template must state its own length, so LEN is swapped for the size of the text that holds
  // it. This works because the size has three digits, as many as LEN has letters, and the
  // replacement leaves the length unchanged. The search is case-sensitive and passes over len().
  std::string text = main;
  text.replace(text.find("LEN"), 3, std::to_string(main.size()));
  CompileResult result = compile(text, book, spec);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
}

TEST(CompileInWorld, GivesTheErrorsAsOneTextAndDropsWarnings) {
  struct Row {
    std::string main;
    std::optional<std::string> error;  // nothing: success
  };
  // The two broken lines of the parse row give two errors each; equal messages differ by place, so
  // none is dropped.
  const Row rows[] = {
      {"Some text.", std::nullopt},
      // Warnings alone do not fail the compile.
      {"<alone> Some text.", std::nullopt},
      {"#(1 + \"a\")", "cannot add integer and string"},
      // The same message at two places is there twice, in order.
      {"#let a = )\n#let b = )",
       "expected expression; expected semicolon or line break; "
       "expected expression; expected semicolon or line break"},
      // The rule fails at one place for both headings: once.
      {"#show heading: it => 1 + \"a\"\n= A\n= B", "cannot add integer and string"},
      {"#json(\"Book.json\")", "file not found (searched at Book.json)"},
      {"#read(\"assets/none.png\")", "file not found (searched at none.png)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.main);
    CompileResult result = compile(row.main);
    ASSERT_EQ(result.ok(), !row.error) << (result.ok() ? "" : result.error());
    if (row.error) {
      EXPECT_EQ(result.error(), *row.error);
    }
  }
}

}  // namespace
}  // namespace lw::layout
