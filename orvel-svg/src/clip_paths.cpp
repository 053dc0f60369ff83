/*
 * Each distinct pair of curve and offset gets one clip path definition. Registering hashes the
 * geometry and returns the id that a clipped group refers to; the section writer later takes the
 * collected entries and writes them inside a single defs element.
 */
#include "orvel-svg/clip_paths.h"

#include "orvel-svg/path_data.h"

namespace orvel::svg {

DefId register_clip_path(SvgExportState& state, const library::Curve& curve, library::Point offset) {
  utils::Hasher h;
  h.write_len(curve.items.size());
  for (const library::CurveItem& item : curve.items) {
    h.write_len(static_cast<uint64_t>(item.kind));
    // Only the points a kind uses enter the key: three for a cubic, none for a close, one
    // otherwise. Hashing the kind first tells the reader of the key how many follow.
    int points = item.kind == library::CurveItem::Kind::Cubic   ? 3
                 : item.kind == library::CurveItem::Kind::Close ? 0
                                                                : 1;
    for (int i = 0; i < points; ++i) {
      h.write_f64(item.p[i].x);
      h.write_f64(item.p[i].y);
    }
  }
  h.write_f64(offset.x);
  h.write_f64(offset.y);
  utils::Hash128 key = h.finish();
  state.clip_paths.get_or_insert(key, [&] { return ClipPathDef{curve_path_data(offset, curve)}; });
  return state.clip_paths.id(key);
}

void write_clip_path_section(SvgExportState& state, XmlWriter& w) {
  if (state.clip_paths.empty()) return;
  auto entries = state.clip_paths.take();
  w.start("defs");
  for (const auto& [key, def] : entries) {
    w.start("clipPath");
    append_def_id(w.raw_attr("id"), state.clip_paths.id(key));
    w.close_attr();
    w.start("path");
    w.raw_attr("d").append(def.path);
    w.close_attr();
    w.end();
    w.end();
  }
  w.end();
}

}  // namespace orvel::svg
