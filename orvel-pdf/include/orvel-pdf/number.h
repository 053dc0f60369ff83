// Numbers as PDF writes them: fixed notation, the shortest digits that read
// back as the same 32-bit float, magnitudes below 1e-6 as 0, never an
// exponent (PDF has none). Whole numbers beyond the 32-bit integer range get
// ".0", so readers do not parse them as (overflowing) integers.
//
// Engine lengths and transform entries are 64-bit; `narrow_to_f32` clamps
// them to the finite 32-bit range, so a huge move stays a huge number
// rather than becoming infinite. A non-finite value is refused by the
// formatter: PDF readers accept no "inf" or "nan" in content streams.
#pragma once

#include <cstddef>
#include <string>

namespace orvel::pdf {

inline constexpr float kF32Max = 3.4028235e38f;

// NaN becomes 0.
float narrow_to_f32(double v);

// The longest number written: the largest float in fixed notation has 39
// digits; with its sign and ".0", 42.
inline constexpr std::size_t kMaxPdfNumber = 48;

// Writes the number into `buf` (kMaxPdfNumber bytes) and returns its end,
// or writes nothing and returns null when it is not finite.
char* write_pdf_number(char* buf, float v);

// Appends the number and returns true, or appends nothing and returns false
// when it is not finite.
bool append_pdf_number(std::string& out, float v);

}  // namespace orvel::pdf
