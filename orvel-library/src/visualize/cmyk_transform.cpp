#include <lcms2.h>

#include <cmath>

#include "orvel-library/visualize/color.h"
#include "support/expect.h"
#include "ucmy_profile.inc"

namespace orvel::library {

namespace {

// Built once under the static's guard. Without a cache lcms keeps no state
// between pixels, so every thread may run the one transform at once.
cmsHTRANSFORM cmyk_transform() {
  static const cmsHTRANSFORM transform = [] {
    cmsHPROFILE source = cmsOpenProfileFromMem(kUcmyProfile, sizeof kUcmyProfile);
    support::expect(source != nullptr, "the embedded CMYK profile parses");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    support::expect(srgb != nullptr, "the built-in sRGB profile is made");
    cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_CMYK_8, srgb, TYPE_RGB_8,
                                         INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    support::expect(t != nullptr, "the CMYK transform is built");
    return t;
  }();
  return transform;
}

// x * 255, halves away from zero, clamped; NaN reads 0.
uint8_t ink_byte(float x) {
  float v = std::round(x * 255.0f);
  if (!(v > 0)) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

std::span<const uint8_t> ucmy_profile_bytes() { return {kUcmyProfile, sizeof kUcmyProfile}; }

ProcessColor cmyk_to_srgb(const ProcessColor& c) {
  uint8_t in[4] = {ink_byte(c.c[0]), ink_byte(c.c[1]), ink_byte(c.c[2]), ink_byte(c.c[3])};
  uint8_t out[3] = {0, 0, 0};
  cmsDoTransform(cmyk_transform(), in, out, 1);
  return {ColorSpace::Rgb,
          {static_cast<float>(out[0]) / 255.0f, static_cast<float>(out[1]) / 255.0f,
           static_cast<float>(out[2]) / 255.0f, 1.0f}};
}

}  // namespace orvel::library
