// The SVG export of one laid-out page: standalone SVG text for the page
// previews and the cover preview.
//
//   std::string svg = orvel::svg::render_svg_page(document.pages->at(0));
//
// Contract: the page's frame is walked once; the background (automatic is
// white) covers page and bleed; text becomes glyph symbols, clipped groups
// refer to clip paths, images are data URLs. Repeated glyphs and clip
// geometries are defined once per page, after the content, in sections of
// glyphs, then clip paths. The text is one line of well-formed XML in
// UTF-8. An export keeps no state of its own; it runs on the calling
// thread and shares with other threads only the memo caches of path data
// and images. A broken invariant (a NaN in a transform) stops it with
// `support::InvariantFailure`.
#pragma once

#include <string>

#include "orvel-library/layout/paged_document.h"
#include "orvel-svg/export_state.h"
#include "orvel-svg/xml_writer.h"

namespace orvel::svg {

std::string render_svg_page(const library::Page& page);

// One frame as SVG text for embedding in an HTML page: as a page without
// its background (at least one point wide and high), with the page's
// definitions sections.
std::string render_svg_frame(const library::Frame& frame);

// Writes the items of a frame in the state `ds`.
void write_frame(const DrawState& ds, SvgExportState& state, XmlWriter& w, const library::Frame& frame);

// Whether a link's URL would run script when followed: the scheme
// "javascript:" in any case, after leading blanks and control characters.
bool url_runs_script(std::string_view url);

}  // namespace orvel::svg
