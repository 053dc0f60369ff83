// The sRGB ICC profile of the PDF/A output intent, made by lcms2.
#pragma once

#include <string>

namespace orvel::pdf {

// Made once per process; the header's creation date is fixed so the bytes
// never change between runs.
const std::string& srgb_icc_profile();

}  // namespace orvel::pdf
