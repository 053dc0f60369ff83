/*
 * Turns gradients into PDF shading patterns and spot colours into Separation colour spaces. A
 * gradient first gets one device space for its stops and offsets that cover 0 to 1; linear and
 * radial kinds then become interpolation functions, while a sweep becomes a small PostScript
 * program sampled over a box. Stop colours pass through device_components(), which brings them
 * into that space. The shading is written under its own number and wrapped in a pattern whose
 * matrix joins the gradient's transform with the caller's CTM.
 */
#include "writer/shading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "orvel-pdf/number.h"

namespace orvel::pdf {

namespace {

constexpr const char* kDeviceSpaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
constexpr int kComponents[] = {1, 3, 4};

// A colour's device components in `space` (Gray 0, Rgb 1, Cmyk 2). The
// conversions between device spaces are the naive ones: a gradient's stops
// come in one space from the paint conversion, so this only meets a mix.
std::array<float, 4> device_components(const Color& c, int space) {
  int own = c.space;
  float v[4] = {c.c[0], c.c[1], c.c[2], c.c[3]};
  if (c.space == Color::SeparationSpace) {
    own = c.separation ? c.separation->fallback_space : 0;
    // The tint moves from bare paper to full ink: an RGB fallback of 0.2 at tint 0.5 gives 1 +
    // (0.2 - 1) * 0.5 = 0.6.
    float tint = std::clamp(c.c[0], 0.0f, 1.0f);
    bool cmyk = own == Color::Cmyk;
    for (int i = 0; i < 4; ++i) {
      float paper = cmyk ? 0.0f : 1.0f;
      float full = c.separation ? c.separation->fallback[i] : 0.0f;
      v[i] = paper + (full - paper) * tint;
    }
  }
  // clamp() passes NaN through, so it is replaced by 0 first.
  for (float& x : v) x = std::clamp(std::isnan(x) ? 0.0f : x, 0.0f, 1.0f);
  float rgb[3];
  switch (own) {
    case Color::Gray: rgb[0] = rgb[1] = rgb[2] = v[0]; break;
    case Color::Rgb: std::copy(v, v + 3, rgb); break;
    default:
      for (int i = 0; i < 3; ++i) rgb[i] = (1 - v[i]) * (1 - v[3]);
      break;
  }
  // Components are returned as they are when the spaces agree; going through RGB would lose a CMYK
  // colour's own black share.
  if (own == space) return {v[0], v[1], v[2], v[3]};
  if (space == Color::Gray) return {0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2], 0, 0, 0};
  if (space == Color::Rgb) return {rgb[0], rgb[1], rgb[2], 0};
  float k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
  // Pure black would divide by zero below.
  if (k >= 1) return {0, 0, 0, 1};
  // For RGB 0.5, 0.25, 0 the black is 0.5, and the inks come to 0, 0.5 and 1.
  return {(1 - rgb[0] - k) / (1 - k), (1 - rgb[1] - k) / (1 - k), (1 - rgb[2] - k) / (1 - k), k};
}

int shading_space(const Gradient& g) {
  auto space_of = [](const Color& c) {
    if (c.space == Color::SeparationSpace) return c.separation ? static_cast<int>(c.separation->fallback_space) : 0;
    return static_cast<int>(c.space);
  };
  // The gradient needs at least one stop, here and in padded_stops().
  int first = space_of(g.stops.front().color);
  bool same = std::all_of(g.stops.begin(), g.stops.end(), [&](const GradientStop& s) { return space_of(s.color) == first; });
  return same ? first : Color::Rgb;
}

// The stops with offsets clamped into [0, 1] and held at the ends, so the
// function's domain is always [0, 1].
std::vector<GradientStop> padded_stops(const Gradient& g) {
  std::vector<GradientStop> stops = g.stops;
  for (auto& s : stops) s.offset = std::clamp(std::isnan(s.offset) ? 0.0f : s.offset, 0.0f, 1.0f);
  // Offsets may not run backwards: 0.2, 0.8, 0.5 become 0.2, 0.8, 0.8, and padding then adds 0 and
  // 1. Even a single stop ends up as two or more, which the function writers rely on.
  for (std::size_t i = 1; i < stops.size(); ++i) stops[i].offset = std::max(stops[i].offset, stops[i - 1].offset);
  if (stops.front().offset > 0) {
    stops.insert(stops.begin(), stops.front());
    stops.front().offset = 0;
  }
  if (stops.back().offset < 1) {
    stops.push_back(stops.back());
    stops.back().offset = 1;
  }
  return stops;
}

void write_components(Array& a, const Color& c, int space) {
  auto v = device_components(c, space);
  for (int i = 0; i < kComponents[space]; ++i) a.real(v[static_cast<std::size_t>(i)]);
}

// One exponential (N = 1) piece per stop pair, stitched over [0, 1].
void write_stitching(Obj o, const std::vector<GradientStop>& stops, int space) {
  auto piece = [&](Dict& f, const GradientStop& a, const GradientStop& b) {
    f.integer("FunctionType", 2);
    f.key("Domain").array().integer(0).integer(1);
    {
      Array c0 = f.key("C0").array();
      write_components(c0, a.color, space);
    }
    {
      Array c1 = f.key("C1").array();
      write_components(c1, b.color, space);
    }
    f.integer("N", 1);
  };
  if (stops.size() == 2) {
    Dict f = o.dict();
    piece(f, stops[0], stops[1]);
    return;
  }
  Dict f = o.dict();
  f.integer("FunctionType", 3);
  f.key("Domain").array().integer(0).integer(1);
  {
    Array fs = f.key("Functions").array();
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      Dict p = fs.push().dict();
      piece(p, stops[i], stops[i + 1]);
    }
  }
  {
    Array bounds = f.key("Bounds").array();
    // Just the inner joints are listed: stops 0, 0.3, 1 make two pieces and the one bound 0.3.
    for (std::size_t i = 1; i + 1 < stops.size(); ++i) bounds.real(stops[i].offset);
  }
  Array enc = f.key("Encode").array();
  // Maps each piece's part of the domain back to 0 to 1, the domain the pieces declare.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) enc.integer(0).integer(1);
}

void append_number(std::string& out, float v) {
  char buf[kMaxPdfNumber + 1];
  // write_pdf_number() returns null for a non-finite value, which would break the length below.
  char* end = write_pdf_number(buf, std::isfinite(v) ? v : 0.0f);
  out.append(buf, static_cast<std::size_t>(end - buf));
  out += ' ';
}

// A calculator function of (x, y) around (cx, cy): the angle as a fraction
// of the turn, then the stops interpolated piece by piece.
std::string sweep_program(const std::vector<GradientStop>& stops, int space, float cx, float cy) {
  int n = kComponents[space];
  std::string code = "{ ";
  // With x and y on the stack, this leaves y - cy and x - cx in the order atan wants; its degrees,
  // 0 to 360, become 0 to 1.
  append_number(code, cy);
  code += "sub exch ";
  append_number(code, cx);
  code += "sub atan 360 div\n";
  std::size_t pieces = stops.size() - 1;
  for (std::size_t i = 0; i < pieces; ++i) {
    const GradientStop& a = stops[i];
    const GradientStop& b = stops[i + 1];
    // The last piece needs no test, being what remains when the earlier ones fail.
    if (i + 1 < pieces) {
      code += "dup ";
      append_number(code, b.offset);
      code += "le {\n";
    }
    float span = b.offset - a.offset;
    auto ca = device_components(a.color, space), cb = device_components(b.color, space);
    // Two stops at one offset have no span to divide by, so the position becomes 0 and the piece
    // yields its first colour.
    if (span > 0) {
      append_number(code, a.offset);
      code += "sub ";
      append_number(code, span);
      code += "div ";
    } else {
      code += "pop 0 ";
    }
    // Each round puts a component below the position, which stays on top for the next: from 0.2 to
    // 0.8 at 0.5 gives 0.5 * 0.6 + 0.2 = 0.5.
    for (int k = 0; k < n; ++k) {
      code += "dup ";
      append_number(code, cb[static_cast<std::size_t>(k)] - ca[static_cast<std::size_t>(k)]);
      code += "mul ";
      append_number(code, ca[static_cast<std::size_t>(k)]);
      code += "add exch ";
    }
    code += "pop\n";
    if (i + 1 < pieces) code += "} {\n";
  }
  // The tests nest in one another's else branch, so they close together here.
  for (std::size_t i = 0; i + 1 < pieces; ++i) code += "} ifelse\n";
  code += "}";
  return code;
}

}  // namespace

Ref write_separation_space(Objects& objects, const Separation& sep) {
  Ref r = objects.alloc();
  Array a = objects.object(r).array();
  a.push().name("Separation");
  switch (sep.kind) {
    case Separation::Named: a.push().name(sep.name); break;
    case Separation::All: a.push().name("All"); break;
    case Separation::None: a.push().name("None"); break;
  }
  int space = std::min<int>(sep.fallback_space, 2);
  a.push().name(kDeviceSpaces[space]);
  Dict f = a.push().dict();
  f.integer("FunctionType", 2);
  f.key("Domain").array().integer(0).integer(1);
  {
    Array c0 = f.key("C0").array();
    // Zero tint is bare paper: no ink in CMYK, full light in the others, as in
    // device_components().
    for (int i = 0; i < kComponents[space]; ++i) c0.integer(space == 2 ? 0 : 1);
  }
  {
    Array c1 = f.key("C1").array();
    for (int i = 0; i < kComponents[space]; ++i) c1.real(std::clamp(sep.fallback[i], 0.0f, 1.0f));
  }
  f.integer("N", 1);
  return r;
}

Ref write_shading_pattern(Objects& objects, const Gradient& g, const float ctm[6], bool& cmyk) {
  int space = shading_space(g);
  // Set but never cleared here, so one flag can gather the answer over several patterns.
  if (space == Color::Cmyk) cmyk = true;
  std::vector<GradientStop> stops = padded_stops(g);
  const auto& t = g.transform;
  // The gradient's own space to the default space: the CTM after the
  // gradient's transform.
  float m[6] = {ctm[0] * t.sx + ctm[2] * t.ky,         ctm[1] * t.sx + ctm[3] * t.ky,
                ctm[0] * t.kx + ctm[2] * t.sy,         ctm[1] * t.kx + ctm[3] * t.sy,
                ctm[0] * t.tx + ctm[2] * t.ty + ctm[4], ctm[1] * t.tx + ctm[3] * t.ty + ctm[5]};
  Ref shading = objects.alloc();
  if (g.kind == Gradient::Sweep) {
    Ref fn = objects.alloc();
    // A function shading paints only its domain; readers sample it in
    // proportion to its size, so it is kept to the painted box.
    float reach = std::isfinite(g.reach) && g.reach > 0 ? std::min(g.reach, 30000.0f) : 1000.0f;
    auto domain = [&](Array a) {
      a.real(g.x0 - reach).real(g.x0 + reach).real(g.y0 - reach).real(g.y0 + reach);
    };
    {
      Dict f = objects.stream(fn, sweep_program(stops, space, g.x0, g.y0), true);
      f.integer("FunctionType", 4);
      domain(f.key("Domain").array());
      Array range = f.key("Range").array();
      // One pair per component; the interval also clips what the program returns.
      for (int i = 0; i < kComponents[space]; ++i) range.integer(0).integer(1);
    }
    Dict d = objects.object(shading).dict();
    d.integer("ShadingType", 1).name("ColorSpace", kDeviceSpaces[space]);
    domain(d.key("Domain").array());
    d.ref("Function", fn);
    d.key("AntiAlias").boolean(g.anti_alias);
  } else {
    Dict d = objects.object(shading).dict();
    d.integer("ShadingType", g.kind == Gradient::Linear ? 2 : 3).name("ColorSpace", kDeviceSpaces[space]);
    {
      Array coords = d.key("Coords").array();
      if (g.kind == Gradient::Linear) {
        coords.real(g.x0).real(g.y0).real(g.x1).real(g.y1);
      } else {
        // PDF does not allow negative radii.
        coords.real(g.x0).real(g.y0).real(std::max(g.r0, 0.0f)).real(g.x1).real(g.y1).real(std::max(g.r1, 0.0f));
      }
    }
    write_stitching(d.key("Function"), stops, space);
    {
      // Beyond the ends the first and last colours continue, matching the stops held at 0 and 1.
      Array extend = d.key("Extend").array();
      extend.push().boolean(true);
      extend.push().boolean(true);
    }
    d.key("AntiAlias").boolean(g.anti_alias);
  }
  Ref pattern = objects.alloc();
  Dict p = objects.object(pattern).dict();
  p.name("Type", "Pattern").integer("PatternType", 2).ref("Shading", shading);
  Array mat = p.key("Matrix").array();
  for (float v : m) mat.real(v);
  return pattern;
}

}  // namespace orvel::pdf
