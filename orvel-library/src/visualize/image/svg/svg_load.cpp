/*
 * Turns SVG bytes into shared images behind two memo caches: one for a plain parse, one for a
 * parse that may use the World's fonts and linked pictures. The second builds a font resolver and
 * a picture resolver for each parse that really runs, hooks both into the parser's options, and
 * afterwards copies their hashes into the image. Links are resolved against the base file and read
 * through the tracked World. A failed link does not stop the parser; it is remembered and turned
 * into a load error once the parse is done.
 */
#include "orvel-library/visualize/image/svg/svg_load.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/text/case.h"
#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/visualize/image/detect.h"
#include "parse.h"
#include "svg_fonts.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

namespace {

Str parse_message(std::string_view reason) { return Str("failed to parse SVG (" + std::string(reason) + ")"); }

SvgLoadError format_svg_load_error(const svg::ParseFailure& f) {
  using K = svg::ParseFailure::Kind;
  switch (f.kind) {
    case K::NotUtf8: return {parse_message("file is not valid UTF-8"), LoadErrorPosition::none()};
    case K::MalformedGzip: return {parse_message("file is not compressed correctly"), LoadErrorPosition::none()};
    case K::TooLarge: return {parse_message("file is too large"), LoadErrorPosition::none()};
    case K::InvalidSize: return {parse_message("width, height, or viewbox is invalid"), LoadErrorPosition::none()};
    // The only kind with a position of its own; the others concern the file as a whole.
    case K::Xml: return {parse_message(f.xml.detail), f.xml.pos};
  }
  return {parse_message("unknown error"), LoadErrorPosition::none()};
}

Rc<SvgImage> make_svg_image(std::shared_ptr<const SvgTree> tree, const Rc<ByteSource>& data) {
  auto image = make_rc<SvgImage>();
  // The size as the tree reports it, in 32 bits, widened.
  image->width = static_cast<double>(tree->width);
  image->height = static_cast<double>(tree->height);
  // Must follow the two size reads, since the move leaves tree empty.
  image->tree = std::move(tree);
  image->data = data;
  return image;
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

// Gives only the reason in brackets; LinkedImages adds the link's name and the words around it.
std::string file_failure_reason(const FileError& e) {
  using K = FileError::Kind;
  switch (e.kind) {
    case K::NotFound: return "file not found, searched at " + e.text_payload;
    case K::AccessDenied: return "access denied";
    case K::IsDirectory: return "is a directory";
    case K::Other: return e.detail ? *e.detail : "unspecified error";
    default: return "unexpected error: " + e.text();
  }
}

// The resolver behind linked pictures for one parse: the first failure is
// kept, and no reference after it is read.
class LinkedImages {
 public:
  LinkedImages(std::optional<syntax::FileId> base, const utils::Tracked<World>& world) : base_(base), world_(world) {}

  // The parser sees a failure as a missing picture and carries on, so the caller must ask error()
  // after the parse to learn of it.
  std::optional<svg::LinkedRaster> operator()(std::string_view href) {
    std::lock_guard lock(mutex_);
    if (error_) return std::nullopt;
    auto found = resolve_linked_image(href, base_, world_);
    if (!found) {
      error_ = "failed to load linked image " + std::string(href) + " in SVG (" + found.error() + ")";
      return std::nullopt;
    }
    // Hashed before the next line moves the data away. The hashes follow the order of the
    // requests, and a picture requested twice is listed twice.
    hashes_.push_back(bytes_hash(*found->data));
    return svg::LinkedRaster{found->format, std::move(found->data)};
  }

  const std::optional<std::string>& error() const { return error_; }
  const std::vector<Hash128>& hashes() const { return hashes_; }

 private:
  std::mutex mutex_;
  std::optional<std::string> error_;
  std::optional<syntax::FileId> base_;
  const utils::Tracked<World>& world_;
  std::vector<Hash128> hashes_;
};

}  // namespace

// Checks the text of the link first, then the base, then the file, so a web link is reported as a
// URL even when there is no base to resolve against.
support::Result<LinkedImage, std::string> resolve_linked_image(std::string_view href,
                                                               std::optional<syntax::FileId> base,
                                                               const utils::Tracked<World>& world) {
  std::string_view path = href;
  if (path.starts_with("file://")) path.remove_prefix(7);
  if (!path.empty() && path.front() == '/') return support::err(std::string("absolute paths are not allowed"));
  if (size_t sep = path.find("://"); sep != std::string_view::npos) {
    std::string_view scheme = path.substr(0, sep);
    if (std::all_of(scheme.begin(), scheme.end(), is_scheme_char))
      return support::err(std::string("URLs are not allowed"));
  }
  if (!base) return support::err(std::string("cannot access file system from here"));
  auto rooted = resolve_rooted_path(PathOrStr(Str(path)), *base);
  if (!rooted) {
    const HintedMessage& m = rooted.error();
    // Only the first message is passed on, and an empty one is given a general text.
    return support::err(m.empty() ? std::string("invalid path") : m[0].str());
  }
  syntax::FileId id = syntax::intern_file_id(syntax::FileKey{rooted->package, rooted->path});
  FileAnswer file = world_file_tracked(world, id);
  if (!file) return support::err(file_failure_reason(file.error()));
  std::optional<ImageFormat> format = image_format_from_extension(rooted->path.text());
  // The extension decides where it is known; the bytes are looked at only when it says nothing.
  if (!format) format = image_format_from_data((*file)->bytes());
  if (!format) return support::err(std::string("unknown image format"));
  // Vector pictures inside an SVG are refused, each kind with its own message, so a linked SVG is
  // not parsed in turn.
  if (format->kind == ImageFormat::Kind::Vector)
    return support::err(std::string(format->vector == VectorFormat::Svg ? "SVG images are not supported yet"
                                                                         : "PDF documents are not supported"));
  if (format->raster.kind != RasterFormat::Kind::Exchange) return support::err(std::string("unknown image format"));
  return LinkedImage{format->raster.exchange, std::move(*file)};
}

SvgLoadResult load_svg_cached(const Rc<ByteSource>& data) {
  static utils::MemoCache<SvgLoadResult> cache("load_svg");
  // The bytes alone form the key, as the default options bring in no fonts or files. A failed
  // parse is a result like any other here.
  return utils::memoized(cache, bytes_hash(*data), [&]() -> SvgLoadResult {
    auto tree = svg::parse_svg(data->bytes(), svg::ParseOptions{});
    if (!tree) return support::err(format_svg_load_error(tree.error()));
    return make_svg_image(std::move(*tree), data);
  });
}

SvgLoadResult load_svg_with_fonts_cached(const Rc<ByteSource>& data, std::span<const Str> families,
                                         std::optional<syntax::FileId> base, const utils::Tracked<World>& world) {
  static utils::MemoCache<SvgLoadResult, utils::Tracked<World>> cache("load_svg_with_fonts");
  // The key holds the inputs besides the World, which is passed to the cache separately. The count
  // of families and the presence mark keep neighbouring fields apart, so a list without a base
  // cannot read like a shorter one with a base.
  Hash128 key = utils::hash128([&](Hasher& h) {
    h.write_hash(bytes_hash(*data));
    h.write_len(families.size());
    for (const Str& f : families) h.write_str(f.view());
    h.write_presence(base.has_value());
    if (base) h.write_u16(base->value);
  });
  return utils::memoized(
      cache, key,
      [&](const utils::Tracked<World>& w) -> SvgLoadResult {
        // Both resolvers live on this call's stack and the options refer to them, so they are
        // declared first and outlive the parse.
        svg::SvgFontResolver fonts(w, families);
        LinkedImages linked(base, w);
        svg::ParseOptions options;
        fonts.install(options);
        options.resolve_image = [&](std::string_view href) { return linked(href); };
        auto tree = svg::parse_svg(data->bytes(), options);
        if (!tree) return support::err(format_svg_load_error(tree.error()));
        // Tested after the tree, so a parse error wins over a failed link. The finished tree is
        // dropped in that case, as it would lack a picture.
        if (linked.error()) return support::err(SvgLoadError{Str(*linked.error()), LoadErrorPosition::none()});
        Rc<SvgImage> image = make_svg_image(std::move(*tree), data);
        // The hashes are read only now, because faces and pictures are added to them while the
        // parser runs.
        image->font_hash = fonts.font_hash();
        image->linked = linked.hashes();
        if (base) image->base = base->value;
        return image;
      },
      world);
}

}  // namespace orvel::library
