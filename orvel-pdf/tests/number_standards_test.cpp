/*
 * Checks how floats are turned into PDF number text, and what the chosen PDF/A and PDF/UA
 * standards imply for names, tagging and version limits. The number tests compare exact strings,
 * first from a table and then against std::to_chars over a wide sweep of bit patterns. The
 * standards tests pass the UA-1 flag first and the optional PDF/A level second.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "orvel-pdf/number.h"
#include "orvel-pdf/standards.h"

namespace orvel::pdf {
namespace {

// Magnitudes below 1e-6 become a plain 0 without a sign, as -9e-7 shows, while 1e-6 itself keeps
// its digits. 123456789 prints as 123456792 because that is the nearest float.
TEST(PdfNumber, FixedShortestNeverExponent) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, "0"},        {-0.0f, "0"},         {1.0f, "1"},      {-2.25f, "-2.25"},
      {0.1f, "0.1"},      {595.2756f, "595.2756"}, {1e-7f, "0"},  {-9e-7f, "0"},
      {1e-6f, "0.000001"}, {123456789.0f, "123456792"}, {-4294967296.0f, "-4294967296.0"},
      {kF32Max, "340282346638528859811704183484516925440.0"},
      // One of each way the digits are put together: trailing zeros dropped,
      // nine digits, eight after the point, a sign before eight digits,
      // the smallest magnitudes.
      {0.3f, "0.3"},      {1.0f / 3.0f, "0.33333334"}, {100.000015f, "100.000015"},
      {0.02345679f, "0.02345679"}, {-16777215.0f, "-16777215"}, {8388607.5f, "8388607.5"},
      {-0.015625f, "-0.015625"}, {0.000001234f, "0.000001234"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(append_pdf_number(out, c.v));
    EXPECT_EQ(out, c.text) << c.v;
  }
}

// The formatter's own shortest digits must be those of std::to_chars: a
// spread of bit patterns over the whole range it serves, both signs, and the
// floats around each power of two (where the interval below is narrower) and
// around the cut-offs.
TEST(PdfNumber, SameDigitsAsToChars) {
  // Without a precision, to_chars gives the shortest digits that read back as the same float. The
  // cut-off is applied first, since to_chars would print the tiny values in full.
  auto expected = [](float v) {
    if (std::fabs(v) < 1e-6f) return std::string("0");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
  };
  // Returns an empty string on a match, otherwise both texts for the failure message.
  auto check = [&](std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    std::string out;
    append_pdf_number(out, v);
    return out == expected(v) ? std::string() : out + " for " + expected(v);
  };
  // Bit patterns of positive floats sort in the same order as their values, so counting up through
  // integers walks from small to large numbers.
  std::uint32_t lo = 0x358637BD - 64;  // just below 1e-6
  std::uint32_t hi = 0x4B800000 + 64;  // just above 2^24
  int failures = 0;
  auto run = [&](std::uint32_t bits) {
    // Setting the top bit gives the negative twin. Only the first ten mismatches are reported, so
    // a broken formatter does not flood the log.
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      std::string bad = check(bits | sign);
      if (!bad.empty() && ++failures <= 10) ADD_FAILURE() << std::hex << (bits | sign) << ": " << bad;
    }
  };
  // About 370,000 patterns per sign; the odd step keeps the low mantissa bits changing.
  for (std::uint32_t bits = lo; bits < hi; bits += 997) run(bits);
  for (std::uint32_t exponent = lo >> 23; exponent <= hi >> 23; ++exponent) {
    for (std::uint32_t d = 0; d < 8; ++d) {
      // A pattern with zero mantissa bits is a power of two, so adding d stays just above it and
      // subtracting d falls into the next lower exponent.
      run((exponent << 23) + d);
      run((exponent << 23) - d);
    }
  }
}

// A refused value leaves the output as it was, here x. Narrowing instead yields a finite float:
// too large clamps to the limit with its sign, and NaN becomes 0.
TEST(PdfNumber, NonFiniteIsRefusedAndNarrowingClamps) {
  for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    std::string out = "x";
    EXPECT_FALSE(append_pdf_number(out, v));
    EXPECT_EQ(out, "x");
  }
  EXPECT_EQ(narrow_to_f32(1e300), kF32Max);
  EXPECT_EQ(narrow_to_f32(-std::numeric_limits<double>::infinity()), -kF32Max);
  EXPECT_EQ(narrow_to_f32(std::numeric_limits<double>::quiet_NaN()), 0.0f);
  EXPECT_EQ(narrow_to_f32(2.5), 2.5f);
}

// The PDF/A name comes first in both forms; only the separator differs.
TEST(PdfStandards, ListAndJoinedForms) {
  struct Case {
    PdfStandards s;
    const char* list;
    const char* joined;
  } cases[] = {
      {{}, "", ""},
      {{false, PdfAStandard::A4}, "PDF/A-4", "PDF/A-4"},
      {{true, PdfAStandard::A3u}, "PDF/A-3u, PDF/UA-1", "PDF/A-3u and PDF/UA-1"},
      {{true, std::nullopt}, "PDF/UA-1", "PDF/UA-1"},
  };
  for (const auto& c : cases) {
    std::string list, joined;
    write_standards_list(list, c.s);
    write_standards(joined, c.s);
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(joined, c.joined);
  }
}

TEST(PdfStandards, TaggingAndVersionLimits) {
  EXPECT_TRUE(tagging_required({true, std::nullopt}));
  EXPECT_FALSE(tagging_required({false, PdfAStandard::A2b}));
  EXPECT_TRUE(tagging_required({false, PdfAStandard::A3a}));
  EXPECT_FALSE(tagging_required({}));

  // No standards means no limit, so the result is empty.
  EXPECT_FALSE(highest_allowed_version({}));
  auto limit = highest_allowed_version({false, PdfAStandard::A1b});
  EXPECT_EQ(limit->highest, PdfVersion::Pdf14);
  EXPECT_FALSE(limit->limited_by_ua1);
  // With two limits the lower one wins and limited_by_ua1 tells which it was: UA-1 holds A4e down
  // to 1.7, but A1a is already lower at 1.4.
  limit = highest_allowed_version({true, PdfAStandard::A4e});
  EXPECT_EQ(limit->highest, PdfVersion::Pdf17);
  EXPECT_TRUE(limit->limited_by_ua1);
  limit = highest_allowed_version({true, PdfAStandard::A1a});
  EXPECT_EQ(limit->highest, PdfVersion::Pdf14);
  EXPECT_FALSE(limit->limited_by_ua1);

  EXPECT_EQ(pdfa_conformance(PdfAStandard::A2u), 'U');
  // A4 has no conformance letter, which is reported as a null character.
  EXPECT_EQ(pdfa_conformance(PdfAStandard::A4), '\0');
  EXPECT_EQ(version_number(PdfVersion::Pdf20), "2.0");
}

}  // namespace
}  // namespace orvel::pdf
