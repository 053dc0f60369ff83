#include "srgb_profile.h"

#include <lcms2.h>

#include "support/expect.h"

namespace orvel::pdf {

namespace {

std::string make_profile() {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  support::expect(p != nullptr, "lcms2 makes its built-in sRGB profile");
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  std::string bytes(size, '\0');
  bool saved = cmsSaveProfileToMem(p, bytes.data(), &size);
  cmsCloseProfile(p);
  support::expect(saved && size >= 128, "lcms2 saves the sRGB profile");
  bytes.resize(size);
  // Header bytes 24..35 hold the creation date and time (six big-endian
  // 16-bit numbers), which lcms2 sets to now: pin them to 2000-01-01.
  const unsigned char fixed[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) bytes[24 + i] = static_cast<char>(fixed[i]);
  // The profile ID (bytes 84..99), an MD5 over the header, is left unset.
  for (int i = 84; i < 100; ++i) bytes[i] = 0;
  return bytes;
}

}  // namespace

const std::string& srgb_icc_profile() {
  static const std::string profile = make_profile();
  return profile;
}

}  // namespace orvel::pdf
