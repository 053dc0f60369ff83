/*
 * Builds the diagnostic for a main file that failed to load, adding hints about the extension only
 * when the file is not a source file. To offer the ".orv" sibling it asks the world to load that
 * file, so a hint never names one that does not load.
 */
#include "main_file.h"

#include <string>

#include "orvel-syntax/file_id.h"

namespace orvel {

namespace {

void hint(library::Diagnostic& d, std::string text) {
  d.hints.push_back(library::DiagnosticHint{library::kDetachedSpan, 0, library::Str(text)});
}

// The file's name with ".orv" in place of its last extension, in its folder.
std::optional<syntax::RootRelativePath> orv_sibling(const syntax::RootRelativePath& path) {
  std::optional<std::string_view> stem = path.file_stem();
  if (!stem) return std::nullopt;
  const std::string& text = path.text();
  // For "/ch/a.txt" the last slash is at 3, so the folder is "/ch/" and the result "/ch/a.orv".
  // Without a slash, npos + 1 wraps to 0 and the folder is empty.
  std::string sibling = text.substr(0, text.rfind('/') + 1) + std::string(*stem) + ".orv";
  auto parsed = syntax::RootRelativePath::parse(sibling);
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace

library::Diagnostic main_file_error(const library::World& world, syntax::FileId main,
                                    const library::FileError& error) {
  library::Diagnostic d;
  d.severity = library::Severity::Error;
  d.message = library::Str(error.text());
  if (error.kind != library::FileError::Kind::NotSource) return d;

  const syntax::FileKey& key = syntax::lookup_file_id(main);
  std::optional<std::string_view> ext = key.path.extension();
  // A missing extension compares unequal to "orv", so such a file gets the hints too.
  if (ext == std::optional<std::string_view>("orv")) return d;
  hint(d, ext ? "a file with the `." + std::string(*ext) + "` extension is not usually a Orvel file"
              : std::string("a file without an extension is not usually a Orvel file"));
  if (auto sibling = orv_sibling(key.path)) {
    // The sibling is looked up in the same package as the main file.
    syntax::FileId id = syntax::intern_file_id(syntax::FileKey{key.package, *sibling});
    if (world.source(id)) hint(d, "check if you meant to use the `.orv` extension instead");
  }
  return d;
}

}  // namespace orvel
