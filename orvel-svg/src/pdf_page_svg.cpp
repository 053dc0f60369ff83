#include "pdf_page_svg.h"

#include <cairo-svg.h>
#include <poppler.h>

#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define LW_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define LW_LEAK_CHECKED 1
#endif
#endif

#ifdef LW_LEAK_CHECKED
// Fontconfig, which poppler asks for the fonts a page names but does not
// embed, keeps its configuration and font lists for the life of the
// process; the leak checker would report them at every exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace orvel::svg {

namespace {

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct BytesUnref {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo names the page group after a counter of every surface the process
// made; nothing refers to it, and keeping it would make the same picture's
// SVG differ between runs.
void drop_surface_id(std::string& svg) {
  constexpr std::string_view kOpen = "<g id=\"surface";
  size_t at = svg.find(kOpen);
  if (at == std::string::npos) return;
  size_t end = svg.find('"', at + kOpen.size());
  if (end == std::string::npos) return;
  svg.erase(at + 2, end + 1 - (at + 2));
}

}  // namespace

std::optional<std::string> pdf_page_to_svg(std::span<const uint8_t> document, uint64_t page_index,
                                           double width, double height) {
  if (page_index > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
  // Poppler sets up its global parameters on first use without a lock and
  // shares font lookups between documents: one page is drawn at a time.
  static std::mutex poppler;
  std::lock_guard<std::mutex> lock(poppler);
  // Poppler reads the bytes in place; the caller keeps them alive.
  std::unique_ptr<GBytes, BytesUnref> bytes(g_bytes_new_static(document.data(), document.size()));
  GError* error = nullptr;
  std::unique_ptr<PopplerDocument, GObjectUnref> doc(
      poppler_document_new_from_bytes(bytes.get(), nullptr, &error));
  if (!doc) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  std::unique_ptr<PopplerPage, GObjectUnref> page(
      poppler_document_get_page(doc.get(), static_cast<int>(page_index)));
  if (!page) return std::nullopt;

  std::string out;
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_svg_surface_create_for_stream(&append_to, &out, width, height));
  // Plain user units: the embedding element gives the drawn size, and a
  // viewer that would turn points into pixels of its own resolution first
  // would resample the page.
  cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_USER);
  {
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    // Printing mode draws what a printed page shows (no annotations meant
    // for the screen alone), and the page's own rotation is applied.
    poppler_page_render_for_printing(page.get(), cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  }
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  drop_surface_id(out);
  return out;
}

}  // namespace orvel::svg
