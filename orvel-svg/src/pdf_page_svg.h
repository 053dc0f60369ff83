// One page of a PDF document drawn as standalone SVG text, by poppler
// through cairo's SVG surface: what the export embeds for a PDF picture.
//
// Contract: the SVG is width × height points (the page's crop box with its
// rotation applied, as the picture was loaded); fonts the page does not
// embed come from the system through poppler's own font lookup. None when
// poppler cannot read the document or the page (a picture loaded earlier
// has been checked, so this is damage the loader let through). Pure and
// safe from any thread; calls are serialised, as poppler's global state
// is not safe to share (a picture is drawn once per process: the export
// caches it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvel::svg {

std::optional<std::string> pdf_page_to_svg(std::span<const uint8_t> document, uint64_t page_index,
                                           double width, double height);

}  // namespace orvel::svg
