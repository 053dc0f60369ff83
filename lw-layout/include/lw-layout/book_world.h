// The engine's world for every compile of the book (each interior pass, a
// manuscript, a cover): the template of the compile's kind as "main.orv",
// the two data texts as "book.json" and "spec.json", the packages the
// templates import and the book's pictures under "assets/", all from
// memory, with the built-in fonts and the process's standard library.
//
//   auto result = compile_with_world(TemplateKind::Interior, book, spec, pictures);
//   if (!result.ok()) log(result.error());  // the errors' messages, joined
//
// Contract: nothing is read from disk and no clock is asked (`today` is
// always none); a path the world does not hold is "file not found" with
// the path as asked. Paths and package names are compared exactly, case
// included, and never normalised. A world lives for one compile; its
// sources are parsed at most once each, under one lock, and every other
// operation reads data fixed when the world was made, so the engine may
// call it from any number of threads. Pictures and the two data texts are
// shared, never copied, when served; other files are copied per request.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/layout/paged_document.h"
#include "support/embedded_file.h"
#include "support/result.h"

namespace lw::layout {

// Which static template a compile runs; the value is stored as one byte.
enum class TemplateKind : uint8_t { Interior = 0, Manuscript = 1, Cover = 2 };

using SharedBytes = orvel::library::Rc<orvel::library::ByteSource>;
using PictureMap = std::map<std::string, SharedBytes, std::less<>>;

// The linked-in template and package files, named by their paths inside
// lw-layout/templates and lw-layout/packages ("interior.orv",
// "preview/droplet/0.3.1/src/lib.orv").
std::span<const support::EmbeddedFile> book_templates();
std::span<const support::EmbeddedFile> book_packages();

// The template of a kind ("interior.orv", "manuscript.orv", "cover.orv");
// nothing when the program carries none for it.
std::optional<std::string_view> template_text(TemplateKind kind);

// Bytes that live as long as the program (linked-in files), shared without
// a copy.
SharedBytes static_bytes(std::span<const unsigned char> bytes);
// A text as shared bytes, its buffer moved in.
SharedBytes shared_text(std::string text);

class BookWorld final : public orvel::library::World {
 public:
  BookWorld(TemplateKind kind, SharedBytes book_text, SharedBytes spec_text, PictureMap pictures);
  // The same with `main_text` served as "main.orv" in place of the kind's
  // template (small templates in tests and tools); it must outlive the world.
  BookWorld(std::string_view main_text, SharedBytes book_text, SharedBytes spec_text,
            PictureMap pictures);

  const orvel::library::Library& library() const override;
  const orvel::library::FontBook& font_book() const override;
  orvel::syntax::FileId main() const override { return main_; }
  orvel::library::SourceAnswer source(orvel::syntax::FileId id) const override;
  orvel::library::FileAnswer file(orvel::syntax::FileId id) const override;
  std::optional<orvel::library::Font> font(std::size_t index) const override;
  std::optional<orvel::library::Datetime> today(
      std::optional<orvel::library::Duration> offset) const override;

  // The in-memory lookup `source` and `file` share (pictures aside): the
  // bytes of a root file or a carried package's file, or nothing.
  std::optional<std::span<const uint8_t>> world_file(orvel::syntax::FileId id) const;

  // How many sources this world has parsed.
  std::size_t parses() const { return parses_.load(); }

 private:
  std::optional<std::string_view> main_text_;
  SharedBytes book_text_;
  SharedBytes spec_text_;
  PictureMap pictures_;
  mutable std::mutex sources_mutex_;
  mutable std::unordered_map<uint16_t, orvel::syntax::SourceFile> sources_;
  mutable std::atomic<std::size_t> parses_{0};
  orvel::syntax::FileId main_;
};

using CompileResult = support::Result<orvel::library::PagedDocument, std::string>;

// Compiles the template of `kind` over the two data values, written as
// compact JSON with keys in ascending byte order. The error is the
// compile's error messages, each span and message once, joined with "; ";
// warnings are dropped.
CompileResult compile_with_world(TemplateKind kind, const nlohmann::json& book,
                                 const nlohmann::json& spec, const PictureMap& pictures);
// The same over data texts already written, so that passes over the same
// book share one book.json.
CompileResult compile_with_world(TemplateKind kind, SharedBytes book_text, SharedBytes spec_text,
                                 const PictureMap& pictures);
// The compile of a world made by the caller.
CompileResult compile_in_world(const BookWorld& world);

// Of errors with equal span and message the first, their messages joined
// with "; ".
std::string join_error_messages(std::span<const orvel::library::Diagnostic> errors);

}  // namespace lw::layout
