/*
 * Answers the layout engine's requests for files, parsed sources and fonts during one compile, and
 * starts that compile. A world pairs a main text with the book and spec data and the pictures. The
 * engine asks source() for parsed trees and file() for raw bytes, and both fall back on
 * world_file() to turn a file id into bytes. Parsed trees are kept per world, and those of
 * embedded files also once per process behind a second lock. The compile functions at the end
 * build a world, run it and reduce a failure to one message.
 */
#include "lw-layout/book_world.h"

#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lw-json/json.h"
#include "lw-layout/font_store.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/file_error.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-syntax/file_id.h"
#include "orvel-syntax/package.h"
#include "orvel-syntax/path.h"
#include "orvel/compile.h"
#include "orvel/standard_library.h"
#include "support/result.h"

namespace lw::embedded {
// Each call must give views of the same storage, because is_embedded() and embedded_source()
// recognise a file by its address.
std::span<const support::EmbeddedFile> book_templates();
std::span<const support::EmbeddedFile> book_packages();
}  // namespace lw::embedded

namespace lw::layout {

namespace {

namespace lib = orvel::library;
namespace syn = orvel::syntax;

// Holds a view and copies nothing, so the bytes given to static_bytes() must outlive every holder
// of the result.
class StaticBytes final : public lib::ByteSource {
 public:
  static constexpr lib::Hash128 kKind = {0x62797465732d7374ULL, 0x6174696300000006ULL};
  explicit StaticBytes(std::span<const unsigned char> data) : data_(data) {}
  lib::Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override { return data_; }

 private:
  std::span<const unsigned char> data_;
};

// Owns its text. The views from bytes() and text() point into it and last only as long as this
// object.
class TextBytes final : public lib::ByteSource {
 public:
  static constexpr lib::Hash128 kKind = {0x62797465732d7465ULL, 0x7874000000000007ULL};
  explicit TextBytes(std::string text) : text_(std::move(text)) {}
  lib::Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override {
    return {reinterpret_cast<const uint8_t*>(text_.data()), text_.size()};
  }
  // Every text the world is handed is JSON written by the program.
  std::optional<std::string_view> text() const override { return text_; }

 private:
  std::string text_;
};

// An exact match on the whole name, found by a linear scan. An embedded file that is empty still
// gives a span, so only nullopt means absent.
std::optional<std::span<const uint8_t>> find_embedded(std::span<const support::EmbeddedFile> files,
                                                      std::string_view name) {
  for (const support::EmbeddedFile& f : files)
    if (f.name == name) return f.bytes;
  return std::nullopt;
}

std::span<const uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The path after its leading slash, which every root-relative path has.
std::string_view relative_text(const syn::FileKey& key) {
  const std::string& path = key.path.text();
  support::expect(!path.empty() && path.front() == '/', "path to start with slash");
  // "/assets/a.png" gives "assets/a.png", and a bare "/" gives an empty view.
  return std::string_view(path).substr(1);
}

lib::FileError not_found(std::string_view path) {
  return {lib::FileError::Kind::NotFound, std::string(path), {}, {}};
}

// The missing package marks the file as the project's own, which world_file() and file() test
// first. Every world gets the same id here, whichever template it holds.
syn::FileId main_file_id() {
  constexpr std::string_view kMain = "main.orv";
  syn::RootRelativePath path;
  // The check also does the work: push() adds the component while the condition is evaluated, so
  // without this statement the path would stay empty.
  support::expect(!syn::find_invalid_in_component(kMain) &&
                      path.push({syn::PathComponent::Kind::Normal, kMain}),
                  "valid path");
  return syn::intern_file_id(syn::FileKey{std::nullopt, std::move(path)});
}

// Compares address and size, not contents: a text that merely equals a template does not count as
// embedded.
bool is_embedded(std::span<const uint8_t> bytes) {
  for (std::span<const support::EmbeddedFile> files :
       {lw::embedded::book_templates(), lw::embedded::book_packages()})
    for (const support::EmbeddedFile& f : files)
      if (f.bytes.data() == bytes.data() && f.bytes.size() == bytes.size()) return true;
  return false;
}

// The templates and packages are built into the program and never change,
// while every pass of a layout makes a world of its own: their trees are
// parsed once per process and shared. Keyed by the bytes as well as the
// file, since "main.orv" is whichever template the world was made for.
const syn::SourceFile& embedded_source(syn::FileId id, std::span<const uint8_t> bytes,
                                       std::atomic<std::size_t>& parses) {
  static std::mutex mutex;
  // Entries are never erased and a map's nodes don't move, so the returned references stay valid
  // after the lock is released.
  static std::map<std::pair<uint16_t, const uint8_t*>, syn::SourceFile> sources;
  std::lock_guard lock(mutex);
  auto it = sources.find({id.value, bytes.data()});
  if (it != sources.end()) return it->second;
  // Counted for the world that caused the parse; a world that finds the tree already here adds
  // nothing.
  parses.fetch_add(1);
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return sources
      .emplace(std::pair{id.value, bytes.data()}, syn::SourceFile::parse(id, std::move(text)))
      .first->second;
}

}  // namespace

// The full qualification matters: the bare name would find this function and call itself.
std::span<const support::EmbeddedFile> book_templates() { return lw::embedded::book_templates(); }
std::span<const support::EmbeddedFile> book_packages() { return lw::embedded::book_packages(); }

std::optional<std::string_view> template_text(TemplateKind kind) {
  static constexpr std::string_view kNames[] = {"interior.orv", "manuscript.orv", "cover.orv"};
  // The enum's numeric value is the index, so the order of kNames must follow TemplateKind, and a
  // new kind needs a name here.
  auto bytes = find_embedded(book_templates(), kNames[static_cast<size_t>(kind)]);
  if (!bytes) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

SharedBytes static_bytes(std::span<const unsigned char> bytes) {
  return lib::make_rc<StaticBytes>(bytes);
}

SharedBytes shared_text(std::string text) { return lib::make_rc<TextBytes>(std::move(text)); }

// If the template isn't embedded, main_text_ stays unset and construction still succeeds; the
// failure shows up as "main.orv" not found when it is asked for.
BookWorld::BookWorld(TemplateKind kind, SharedBytes book_text, SharedBytes spec_text,
                     PictureMap pictures)
    : main_text_(template_text(kind)),
      book_text_(std::move(book_text)),
      spec_text_(std::move(spec_text)),
      pictures_(std::move(pictures)),
      main_(main_file_id()) {}

// The main text counts as present here even when it is empty.
BookWorld::BookWorld(std::string_view main_text, SharedBytes book_text, SharedBytes spec_text,
                     PictureMap pictures)
    : main_text_(main_text),
      book_text_(std::move(book_text)),
      spec_text_(std::move(spec_text)),
      pictures_(std::move(pictures)),
      main_(main_file_id()) {}

const lib::Library& BookWorld::library() const { return orvel::standard_library(); }

const lib::FontBook& BookWorld::font_book() const { return *build_font_store().book; }

std::optional<lib::Font> BookWorld::font(std::size_t index) const {
  return build_font_store().font(index);
}

std::optional<lib::Datetime> BookWorld::today(std::optional<lib::Duration>) const {
  // A book must come out the same whatever day it is laid out.
  return std::nullopt;
}

// Returns views into storage held by the world or the program. Pictures are not served here, only
// by file(), so source() can't find anything under "assets/".
std::optional<std::span<const uint8_t>> BookWorld::world_file(syn::FileId id) const {
  const syn::FileKey& key = syn::lookup_file_id(id);
  std::string_view path = relative_text(key);
  if (!key.package) {
    if (path == "book.json") return book_text_->bytes();
    if (path == "spec.json") return spec_text_->bytes();
    if (path == "main.orv" && main_text_) return text_bytes(*main_text_);
    return std::nullopt;
  }
  // Packages are carried as namespace/name/version/ folders, the folder
  // of the package name the templates import ("@preview/droplet:0.3.1").
  const syn::PackageSpecification& spec = *key.package;
  // The path has already lost its leading slash, so exactly one slash separates it from the
  // version.
  std::string name = spec.namespace_ + "/" + spec.name + "/" + syn::version_text(spec.version) +
                     "/" + std::string(path);
  return find_embedded(book_packages(), name);
}

lib::SourceAnswer BookWorld::source(syn::FileId id) const {
  // Held while parsing too, so that threads asking for the same file at
  // once wait for the one parse.
  std::lock_guard lock(sources_mutex_);
  if (auto it = sources_.find(id.value); it != sources_.end()) return it->second;
  std::optional<std::span<const uint8_t>> bytes = world_file(id);
  // A miss is not stored, so the same missing file is looked up again on the next request.
  if (!bytes) return support::err(not_found(relative_text(syn::lookup_file_id(id))));
  if (is_embedded(*bytes))
    return sources_.emplace(id.value, embedded_source(id, *bytes, parses_)).first->second;
  // Other texts are parsed for this world alone. Their memory can be freed while the process runs,
  // and a later text at the same address would then match a stale tree in the shared map.
  std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  parses_.fetch_add(1);
  return sources_.emplace(id.value, syn::SourceFile::parse(id, std::move(text))).first->second;
}

lib::FileAnswer BookWorld::file(syn::FileId id) const {
  const syn::FileKey& key = syn::lookup_file_id(id);
  std::string_view path = relative_text(key);
  if (!key.package) {
    constexpr std::string_view kAssets = "assets/";
    if (path.starts_with(kAssets)) {
      // Pictures are keyed without the folder: "assets/cat.png" looks up "cat.png", and a miss
      // reports that short name.
      std::string_view name = path.substr(kAssets.size());
      if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
      return support::err(not_found(name));
    }
    // Every pass of a layout reads the same data texts: share them.
    if (path == "book.json") return book_text_;
    if (path == "spec.json") return spec_text_;
  }
  std::optional<std::span<const uint8_t>> bytes = world_file(id);
  if (!bytes) return support::err(not_found(path));
  // Copied, so the answer owns its bytes. Only "main.orv" and package files get this far with
  // bytes to copy.
  return lib::byte_vector(std::vector<uint8_t>(bytes->begin(), bytes->end()));
}

// Keeps the first error for each key, in the original order: keys A, B, A leave A, B.
std::string join_error_messages(std::span<const lib::Diagnostic> errors) {
  std::vector<lib::Diagnostic> kept;
  std::unordered_set<lib::Hash128> seen;
  for (const lib::Diagnostic& e : errors)
    if (seen.insert(lib::warning_key(e)).second) kept.push_back(e);
  return orvel::join_diagnostic_messages(kept);
}

// Reads only the output of the outcome: the document is moved out on success, and on failure the
// errors become one string.
CompileResult compile_in_world(const BookWorld& world) {
  orvel::CompileOutcome outcome = orvel::compile_document(world);
  if (outcome.output.ok()) return std::move(*outcome.output);
  const lib::DiagList& errors = outcome.output.error();
  return support::err(
      join_error_messages(std::vector<lib::Diagnostic>(errors.begin(), errors.end())));
}

// The world lives only for this call. It takes its own copy of the picture map, so the caller can
// pass the same map for the next pass.
CompileResult compile_with_world(TemplateKind kind, SharedBytes book_text, SharedBytes spec_text,
                                 const PictureMap& pictures) {
  BookWorld world(kind, std::move(book_text), std::move(spec_text), pictures);
  return compile_in_world(world);
}

// Writes both values out as JSON on every call. A caller that runs several passes over one book
// can write the text once and use the overload above.
CompileResult compile_with_world(TemplateKind kind, const json::Value& book,
                                 const json::Value& spec, const PictureMap& pictures) {
  return compile_with_world(kind, shared_text(json::write_compact(book)),
                            shared_text(json::write_compact(spec)), pictures);
}

}  // namespace lw::layout
