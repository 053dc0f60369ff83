/*
 * Serves a compiler's requests for sources, raw files, fonts and the date from folders on disk. A
 * file id goes through resolve, which maps it to a checked path, then read, which loads the bytes;
 * source adds a UTF-8 check, parsing and a cache, while file hands the bytes over as they are.
 * Fonts take another path: the first request for the book or a font scans the folders, and single
 * fonts are loaded later, by book index. One non-recursive mutex guards the source cache and the
 * font state, so code already holding it must call book_locked, not font_book.
 */
#include "test_world.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/lookup.h"
#include "lw-layout/font_store.h"
#include "orvel-library/text/font.h"
#include "orvel-library/text/font_tables.h"
#include "orvel-syntax/file_id.h"
#include "orvel-syntax/package.h"
#include "orvel-utils/utf8.h"

namespace orvel::tool {

namespace fs = std::filesystem;
using library::FileError;
using K = library::FileError::Kind;

namespace {

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t z, int32_t& y, unsigned& m, unsigned& d) {
  // Moves day zero to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths follow one formula. For 19723: z is 739191, era 5, doe 8706, yoe 23, doy 306, mp 10,
  // which gives 2024-01-01.
  z += 719468;
  // Division truncates toward zero, so negative days are shifted first to get the floor; doe then
  // stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next civil year.
  y = static_cast<int32_t>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

// Checks one sequence per round: the lead byte gives the length, the following bytes add six bits
// each. Empty text is valid.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    // A stray continuation byte gives n == 0. The length test must come before the inner loop,
    // which reads up to text[i + n - 1].
    if (n == 0 || i + n > text.size()) return false;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += n;
  }
  return true;
}

// Owns the file's bytes; the span from bytes() points into data_ and is valid only while this
// object lives.
class StringSource final : public library::ByteSource {
 public:
  static constexpr library::Hash128 kKind = {0x6f7276656c2d746fULL, 0x6f6c2d66696c6501ULL};
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  library::Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override {
    return {reinterpret_cast<const uint8_t*>(data_.data()), data_.size()};
  }

 private:
  std::string data_;
};

// The newest version folder of a package, as text.
std::optional<syntax::PackageVersion> latest_version(const fs::path& dir) {
  // Names that don't parse as a version are skipped. A folder that can't be opened yields no
  // entries, so the result is empty.
  std::optional<syntax::PackageVersion> best;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    auto v = syntax::parse_package_version(entry.path().filename().string());
    if (v && (!best || *v > *best)) best = *v;
  }
  return best;
}

FileError fail(K kind, std::string text_payload = {}) {
  return {kind, std::move(text_payload), {}, {}};
}

FileError package_error(library::PackageError error) {
  return {K::Package, {}, {}, std::move(error)};
}

}  // namespace

TestWorld::TestWorld(TestWorldOptions options, syntax::FileId main)
    : options_(std::move(options)), main_(main) {}

const library::Library& TestWorld::library() const {
  // The options default to a null library, so the caller has to set one before this is called.
  support::expect(options_.library != nullptr, "a world with a standard library");
  return *options_.library;
}

// Every face of every font file in the folders; files in name order so a
// family's faces get the same book indexes on every run.
void TestWorld::load_faces() const {
  std::vector<fs::path> files;
  for (const fs::path& dir : options_.font_dirs) {
    std::error_code ec;
    // A missing or unreadable folder ends its own scan without an error; the other folders are
    // still read.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::string ext = it->path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc")
        files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // A file that failed to open has failbit set without eofbit and is skipped.
    if (!in.good() && !in.eof()) continue;
    // The faces of a collection share this one buffer, and each Face holds a handle that keeps it
    // alive.
    auto bytes = library::byte_vector(std::move(data));
    library::TableData span = bytes->bytes();
    for (uint32_t i = 0, n = library::FaceTables::face_count(span); i < n; ++i) {
      auto face = library::FaceTables::open(span, i);
      if (!face) continue;
      // A face without a family name cannot be asked for, so it is left out.
      if (auto info = lw::layout::font_info_from_face(*face))
        faces_.push_back({bytes, i, std::move(*info)});
    }
  }
  // fonts_ runs parallel to faces_: slot i stays empty until font(i) loads it.
  fonts_.resize(faces_.size());
}

const library::FontBook& TestWorld::font_book() const {
  std::lock_guard lock(mutex_);
  return book_locked();
}

// The caller holds mutex_: faces are read and the book built on first use.
const library::FontBook& TestWorld::book_locked() const {
  // load_faces appends to faces_, so it must run only once; book_ being set is the mark that it
  // has.
  if (!book_) {
    load_faces();
    std::vector<library::FontInfo> infos;
    for (const Face& f : faces_) infos.push_back(f.info);
    book_ = library::FontBook::build(std::move(infos));
  }
  return **book_;
}

std::optional<library::Font> TestWorld::font(std::size_t index) const {
  std::lock_guard lock(mutex_);
  book_locked();
  if (index >= faces_.size()) return std::nullopt;
  // The index argument counts faces across the whole book, while f.index is the face's place
  // within its own file.
  if (!fonts_[index]) {
    const Face& f = faces_[index];
    fonts_[index] = library::Font::load(f.bytes, f.index, f.info);
  }
  return fonts_[index];
}

std::optional<library::Datetime> TestWorld::today(std::optional<library::Duration> offset) const {
  if (options_.no_today) return std::nullopt;
  // Without an offset the world's clock is UTC.
  int64_t seconds =
      options_.today_days * 86400 + options_.today_seconds + (offset ? offset->seconds : 0);
  // Rounds down for times before 1970 too: -1 second gives day -1, where plain division would give
  // 0. With the default noon clock, an offset of -13 hours turns 2024-01-01 into 2023-12-31.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int32_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  return library::Datetime::make_date(y, m, d);
}

support::Result<fs::path, FileError> TestWorld::resolve(syntax::FileId id) const {
  const syntax::FileKey& key = syntax::lookup_file_id(id);
  fs::path base = options_.root;
  if (key.package) {
    const syntax::PackageSpecification& spec = *key.package;
    library::PackageError not_found{library::PackageError::Kind::NotFound, spec, {}, {}, {}};
    if (!options_.package_dir) return support::err(package_error(not_found));
    fs::path dir = *options_.package_dir / spec.namespace_ / spec.name;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return support::err(package_error(not_found));
    base = dir / syntax::version_text(spec.version);
    // The package exists but this version does not, so the error also names the newest version
    // found.
    if (!fs::is_directory(base, ec)) {
      auto latest = latest_version(dir);
      if (!latest) return support::err(package_error(not_found));
      return support::err(package_error(library::PackageError{
          library::PackageError::Kind::VersionNotFound, {}, spec.version, *latest, {}}));
    }
  }
  std::string rel = key.path.text();
  // relative_path drops the leading slash; joining an absolute path would replace base altogether.
  fs::path path = base / fs::path(rel).relative_path();
  std::error_code ec;
  if (!fs::exists(path, ec)) return support::err(fail(K::NotFound, rel));
  // A symlink that leads out of the root is refused like any path outside.
  fs::path real = fs::canonical(path, ec);
  fs::path real_base = fs::canonical(base, ec);
  if (ec) return support::err(FileError{K::Other, {}, ec.message(), {}});
  // Compares whole path components, so with base /a/b the path /a/bc/x is refused, which a text
  // prefix test would let through. For a package, base is its version folder, so a link into the
  // project is refused as well.
  auto [end, _] = std::mismatch(real_base.begin(), real_base.end(), real.begin(), real.end());
  if (end != real_base.end()) return support::err(fail(K::AccessDenied));
  if (fs::is_directory(real, ec)) return support::err(fail(K::IsDirectory));
  return real;
}

support::Result<std::string, FileError> TestWorld::read(syntax::FileId id) const {
  LW_TRY(fs::path path, resolve(id));
  std::ifstream in(path, std::ios::binary);
  if (!in) return support::err(fail(K::AccessDenied));
  std::ostringstream buf;
  // An empty file inserts nothing and sets failbit on buf, but str() still returns the empty
  // string.
  buf << in.rdbuf();
  return buf.str();
}

library::SourceAnswer TestWorld::source(syntax::FileId id) const {
  {
    std::lock_guard lock(mutex_);
    if (auto it = sources_.find(id.value); it != sources_.end()) return it->second;
  }
  // Runs without the lock, so a slow read or parse doesn't hold up other threads. LW_TRY returns
  // from the lambda, not from source, so failures are cached too: a file created after a failed
  // request keeps its error in this world.
  library::SourceAnswer answer = [&]() -> library::SourceAnswer {
    LW_TRY(std::string text, read(id));
    if (!valid_utf8(text)) {
      bool orv =
          syntax::lookup_file_id(id).path.extension() == std::optional<std::string_view>("orv");
      return support::err(fail(orv ? K::InvalidUtf8 : K::NotSource));
    }
    return syntax::SourceFile::parse(id, std::move(text));
  }();
  std::lock_guard lock(mutex_);
  // Another thread may have parsed it meanwhile: the first answer stays.
  return sources_.emplace(id.value, std::move(answer)).first->second;
}

// Not cached: each call reads the disk again.
library::FileAnswer TestWorld::file(syntax::FileId id) const {
  LW_TRY(std::string bytes, read(id));
  return library::Rc<library::ByteSource>(library::make_rc<StringSource>(std::move(bytes)));
}

support::Result<syntax::FileId, std::string> project_file_id(const fs::path& root,
                                                             const fs::path& file) {
  std::error_code ec;
  // A relative file is taken from the current directory, not from root. With root /w, /w/a/b.orv
  // becomes a/b.orv, while /x/c becomes ../x/c and is rejected below.
  fs::path rel = fs::relative(fs::absolute(file, ec), fs::absolute(root, ec), ec);
  auto parsed = syntax::RootRelativePath::parse("/" + rel.generic_string());
  // rel.empty() must be tested before *rel.begin(), which is not valid on an empty path.
  if (ec || !parsed || rel.empty() || *rel.begin() == "..")
    return support::err(std::string("file is not inside the root: ") + file.string());
  // The empty package makes resolve look under the project root.
  return syntax::intern_file_id(syntax::FileKey{std::nullopt, *parsed});
}

}  // namespace orvel::tool
