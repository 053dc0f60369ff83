/*
 * Assembles the scope of names that belong to the colour type: the predefined colours, the module
 * of colour maps, the constructors, the colour methods and the spot colorant type. The work
 * happens once, on the first call of color_type_scope, and later calls return the same pointer.
 * Native functions enter as references to their shared records, which is what lets other code
 * recognise a constructor by the address of its record.
 */
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/color_methods.h"
#include "orvel-library/visualize/colour_maps.h"
#include "orvel-library/visualize/spot.h"

namespace orvel::library {

namespace {

// Sets the process part alone and relies on a default-made Color being a process colour.
void define_color(Scope& scope, std::string_view name, ProcessColor p) {
  Color c;
  c.process = p;
  define_constant(scope, name, Value::color(c));
}

// The stored components are the decimals as written, not n/255: documents
// compare against these exact floats.
void define_named_colors(Scope& s) {
  // Luma entries hold lightness and then alpha, with the last two slots unused. The 1 in the
  // second slot is therefore full opacity.
  define_color(s, "black", {ColorSpace::Luma, {0.0f, 1, 0, 0}});
  define_color(s, "gray", {ColorSpace::Luma, {0.6666666f, 1, 0, 0}});
  define_color(s, "white", {ColorSpace::Luma, {1.0f, 1, 0, 0}});
  define_color(s, "silver", {ColorSpace::Luma, {0.8666667f, 1, 0, 0}});
  // RGB entries hold red, green, blue and alpha, so here the opacity is in the fourth slot.
  define_color(s, "navy", {ColorSpace::Rgb, {0.0f, 0.121569f, 0.247059f, 1}});
  define_color(s, "blue", {ColorSpace::Rgb, {0.0f, 0.454902f, 0.85098f, 1}});
  define_color(s, "aqua", {ColorSpace::Rgb, {0.4980392f, 0.858823f, 1.0f, 1}});
  define_color(s, "teal", {ColorSpace::Rgb, {0.223529f, 0.8f, 0.8f, 1}});
  define_color(s, "eastern", {ColorSpace::Rgb, {0.13725f, 0.615686f, 0.678431f, 1}});
  define_color(s, "purple", {ColorSpace::Rgb, {0.694118f, 0.05098f, 0.788235f, 1}});
  define_color(s, "fuchsia", {ColorSpace::Rgb, {0.941177f, 0.070588f, 0.745098f, 1}});
  define_color(s, "maroon", {ColorSpace::Rgb, {0.521569f, 0.078431f, 0.294118f, 1}});
  define_color(s, "red", {ColorSpace::Rgb, {1.0f, 0.254902f, 0.211765f, 1}});
  define_color(s, "orange", {ColorSpace::Rgb, {1.0f, 0.521569f, 0.105882f, 1}});
  define_color(s, "yellow", {ColorSpace::Rgb, {1.0f, 0.8627451f, 0.0f, 1}});
  define_color(s, "olive", {ColorSpace::Rgb, {0.239216f, 0.6f, 0.4392157f, 1}});
  define_color(s, "green", {ColorSpace::Rgb, {0.1803922f, 0.8f, 0.2509804f, 1}});
  define_color(s, "lime", {ColorSpace::Rgb, {0.0039216f, 1.0f, 0.4392157f, 1}});
}

}  // namespace

const Scope* color_type_scope() {
  // A static local is initialised once even when several threads arrive together. The scope is
  // deliberately left without a delete, so pointers to it stay valid until the program ends.
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_named_colors(*s);
    // Building this scope also triggers the building of the maps, if they have not been requested
    // before.
    define_constant(*s, "map", colour_maps_module());
    define_native(*s, "luma", color_luma_record());
    define_native(*s, "oklab", color_oklab_record());
    define_native(*s, "oklch", color_oklch_record());
    define_native(*s, "linear-rgb", color_linear_rgb_record());
    define_native(*s, "rgb", color_rgb_record());
    define_native(*s, "cmyk", color_cmyk_record());
    define_native(*s, "hsl", color_hsl_record());
    define_native(*s, "hsv", color_hsv_record());
    define_native(*s, "components", color_components_record());
    define_native(*s, "space", color_space_record());
    define_native(*s, "to-hex", color_to_hex_record());
    define_native(*s, "lighten", color_lighten_record());
    define_native(*s, "darken", color_darken_record());
    define_native(*s, "saturate", color_saturate_record());
    define_native(*s, "desaturate", color_desaturate_record());
    define_native(*s, "negate", color_negate_record());
    define_native(*s, "rotate", color_rotate_record());
    define_native(*s, "mix", color_mix_record());
    define_native(*s, "transparentize", color_transparentize_record());
    define_native(*s, "opacify", color_opacify_record());
    // Entered as a type value, unlike the native functions above, because `spot` names the
    // colorant type itself.
    scope_define_value(*s, "spot", Value::type(Type{&spot_colorant_type_record()}));
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
