// Path resolution on arbitrary text, from a project file and a package file:
// a resolved path starts with "/", has no empty, "." or ".." component and
// keeps the root of the file it was resolved from.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orvel-library/foundations/path.h"

using namespace orvel;
using namespace orvel::library;

namespace {

syntax::FileId file(const char* path, bool in_package) {
  syntax::FileKey key;
  key.path = *syntax::RootRelativePath::parse(path);
  if (in_package) key.package = syntax::PackageSpecification{"ns", "pkg", {1, 0, 0}};
  return syntax::intern_file_id(std::move(key));
}

void check(std::string_view text, syntax::FileId in, bool in_package) {
  auto r = resolve_rooted_path(PathOrStr(Str(text)), in);
  if (!r) return;
  const std::string& p = r->path.text();
  if (p.empty() || p[0] != '/' || r->package.has_value() != in_package) std::abort();
  if (p == "/") return;
  for (std::string_view c : r->path.components())
    if (c.empty() || c == "." || c == ".." || c.find('\\') != std::string_view::npos) std::abort();
  if (p.find("//") != std::string::npos || p.back() == '/') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const syntax::FileId project = file("/chapters/one.orv", false);
  static const syntax::FileId package = file("/src/lib.orv", true);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, project, false);
  check(text, package, true);
  return 0;
}
