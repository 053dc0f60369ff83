// The two powers of the sRGB transfer function, x^0.41666666 and x^2.4,
// giving exactly what the C library's powf gives, faster.
//
// Contract: pow_by_table(x, a, table) == std::pow(x, a) for every float x
// (checked over every float of [2^-10, 2) for both exponents); outside that
// range, and wherever the value lies too near a midpoint between two floats
// for the approximation to tell (about one call in 32), it is the call
// itself. Elsewhere the approximation's rounding is the correct one, which
// the C library's is too: its own error is far smaller than that margin.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvel::library::srgb_pow {

// Cubic fits of m^a on the 32 equal parts of [1, 2), each in
// s = 64 · (m − the part's centre) (relative error below 2^-31.6), and
// 2^(a·e) for the exponents e from −10 to 0.
struct PowTable {
  double poly[32][4];
  double scale[11];
};

// The same, laid out for the lookup: part i's coefficients at 4i (a
// float's bits shifted by 16 and masked are the index itself), and the
// scales by exponent field, 117 to 127.
struct PowLookup {
  double poly[32 * 4];
  double scale[11];
};

// The fits as evaluated, in u = 2^23 · (m − the part's centre), the
// mantissa's low 18 bits less half a part: each coefficient times a power
// of 2, so every product is the one the fitted form gives, bit for bit,
// without the steps that scale s and u.
constexpr PowLookup in_offsets(const PowTable& t) {
  PowLookup out{};
  for (int i = 0; i < 32; ++i) {
    out.poly[4 * i + 0] = t.poly[i][0];
    out.poly[4 * i + 1] = t.poly[i][1] * 0x1p-17;  // 64 · 2^-23
    out.poly[4 * i + 2] = t.poly[i][2] * 0x1p-34;  // 64^2 · 2^-46
    out.poly[4 * i + 3] = t.poly[i][3] * 0x1p-51;  // 64^3 · 2^-69
  }
  for (int e = 0; e < 11; ++e) out.scale[e] = t.scale[e];
  return out;
}

constexpr PowLookup kPowEncode = in_offsets({
    {
        {0x1.01a8bcf4855d8p+0, 0x1.a6d34286a3cedp-8, -0x1.e5bf0295c801p-16, 0x1.f8dbc1c4668p-23},
        {0x1.04eeeb955e0e1p+0, 0x1.9f6a897e9f0dep-8, -0x1.cefc8bc0fedfp-16, 0x1.d2d695ce3f8p-23},
        {0x1.0826a179c0aedp+0, 0x1.985965cce3e59p-8, -0x1.b9eab23995ecp-16, 0x1.b0ad427c07p-23},
        {0x1.0b50874618f85p+0, 0x1.91996e0aa534ap-8, -0x1.a65e2677006ep-16, 0x1.91e3158bcfp-23},
        {0x1.0e6d3971b3546p+0, 0x1.8b24dae791754p-8, -0x1.9430fe218951p-16, 0x1.760e0589b08p-23},
        {0x1.117d4976755acp+0, 0x1.84f6733d2f1e4p-8, -0x1.8341e80592dp-16, 0x1.5cd37d0d538p-23},
        {0x1.14813edbbbeb4p+0, 0x1.7f097b0a135aep-8, -0x1.737382a798a6p-16, 0x1.45e5c4451e8p-23},
        {0x1.17799821ad8f9p+0, 0x1.7959a4d84b242p-8, -0x1.64abcedf9dcbp-16, 0x1.3101e71be58p-23},
        {0x1.1a66cb916ee18p+0, 0x1.73e30529c62cfp-8, -0x1.56d3b9462308p-16, 0x1.1dedfe16d3p-23},
        {0x1.1d4947f5ef9d2p+0, 0x1.6ea2079829705p-8, -0x1.49d6b64eb58ap-16, 0x1.0c77c5e599p-23},
        {0x1.2021754071311p+0, 0x1.699365643f9dbp-8, -0x1.3da26dc0be5dp-16, 0x1.f8e6ec1a53p-24},
        {0x1.22efb51b6c5a3p+0, 0x1.64b41d3d1dfbdp-8, -0x1.322672e54eeap-16, 0x1.db7594e7d5p-24},
        {0x1.25b4636e156dbp+0, 0x1.60016c10a76aep-8, -0x1.2754074331eap-16, 0x1.c0586c593cp-24},
        {0x1.286fd6d26a518p+0, 0x1.5b78c6bed9a43p-8, -0x1.1d1de629c205p-16, 0x1.a7546fb5a2p-24},
        {0x1.2b2260ff6e80dp+0, 0x1.5717d48fa2eaep-8, -0x1.1378179d1ce1p-16, 0x1.90359331c4p-24},
        {0x1.2dcc4f28fe527p+0, 0x1.52dc6a502ab8ep-8, -0x1.0a57c977e9b1p-16, 0x1.7acdcef8a9p-24},
        {0x1.306dea5670ec6p+0, 0x1.4ec48600b8e39p-8, -0x1.01b32dcba654p-16, 0x1.66f4519197p-24},
        {0x1.330777b11648fp+0, 0x1.4ace4affe9f5fp-8, -0x1.f302bb660992p-17, 0x1.5484d14369p-24},
        {0x1.359938cb7b0f6p+0, 0x1.46f7fea2c948cp-8, -0x1.e3747fd8de8p-17, 0x1.435ef7465cp-24},
        {0x1.38236be23db1ep+0, 0x1.4340052bd6536p-8, -0x1.d4ace55de478p-17, 0x1.3365e08824p-24},
        {0x1.3aa64c172665cp+0, 0x1.3fa4df1501b5bp-8, -0x1.c69e7085af6ep-17, 0x1.247fb08974p-24},
        {0x1.3d2211a71d61fp+0, 0x1.3c2526a261e43p-8, -0x1.b93ccbf45ef4p-17, 0x1.1695337873p-24},
        {0x1.3f96f21b87c9ep+0, 0x1.38bf8db4cdf1ep-8, -0x1.ac7caa6a430ep-17, 0x1.09918d2b23p-24},
        {0x1.420520778345ep+0, 0x1.3572dbd4c2988p-8, -0x1.a053ac55b23cp-17, 0x1.fac3e605a8p-25},
        {0x1.446ccd616a1f9p+0, 0x1.323dec6efc11ap-8, -0x1.94b8487532e4p-17, 0x1.e3eade2e1p-25},
        {0x1.46ce2748fd733p+0, 0x1.2f1fad3d0e6dbp-8, -0x1.89a1b7230d4cp-17, 0x1.ce7956923cp-25},
        {0x1.49295a8a885e2p+0, 0x1.2c171cd504585p-8, -0x1.7f07dff2627ep-17, 0x1.ba538639b4p-25},
        {0x1.4b7e918f45c88p+0, 0x1.2923495baeee5p-8, -0x1.74e34952818ep-17, 0x1.a76036bcf4p-25},
        {0x1.4dcdf4eb4a4cap+0, 0x1.26434f55dcd71p-8, -0x1.6b2d09f7d5f8p-17, 0x1.95887d8c96p-25},
        {0x1.5017ab792ca6dp+0, 0x1.2376589526d05p-8, -0x1.61debbd2c472p-17, 0x1.84b77dd4dcp-25},
        {0x1.525bda73a0dep+0, 0x1.20bb9b3d6754p-8, -0x1.58f270646778p-17, 0x1.74da31d138p-25},
        {0x1.549aa58d34dc9p+0, 0x1.1e1258e04c6e4p-8, -0x1.5062a647945ep-17, 0x1.65df3a9268p-25},
    },
    {0x1.c823e283e03d4p-5, 0x1.306fe1dfa2fefp-4, 0x1.965febcb68cc3p-4, 0x1.0f38fa08ec11cp-3, 0x1.6a09e762e5efcp-3, 0x1.e3437f882613ap-3, 0x1.428a302de2affp-2, 0x1.ae89fa2ae3deap-2, 0x1.1f59ac7ee1c7p-1, 0x1.7f910da2dcafdp-1, 0x1p+0},
});
constexpr PowLookup kPowDecode = in_offsets({
    {
        {0x1.09b4893660956p+0, 0x1.39f0e1f2fe5f2p-5, 0x1.b0c0e58ccb0e3p-12, 0x1.c68272c90dep-21},
        {0x1.1dc038cbcf396p+0, 0x1.478c1a36d7a42p-5, 0x1.b6080d09e9501p-12, 0x1.be51cb4752p-21},
        {0x1.32a6eba7e2da9p+0, 0x1.55512acbf45dfp-5, 0x1.bb3736ff4beb6p-12, 0x1.b682f4acd3cp-21},
        {0x1.486b396868acp+0, 0x1.633f5841f8b65p-5, 0x1.c04f7de4a353ep-12, 0x1.af0eba4788cp-21},
        {0x1.5f0fae3901d16p+0, 0x1.7155efa86481bp-5, 0x1.c551e7ab82b9ep-12, 0x1.a7ee9e61604p-21},
        {0x1.7696cb562c35bp+0, 0x1.7f9445f2a3df6p-5, 0x1.ca3f67c1a7e74p-12, 0x1.a11cc3adcd8p-21},
        {0x1.8f0307870781ep+0, 0x1.8df9b76b2f57fp-5, 0x1.cf18e0d4a2e46p-12, 0x1.9a93da04758p-21},
        {0x1.a856cf8eb851ep+0, 0x1.9c85a733ec08bp-5, 0x1.d3df265fe9096p-12, 0x1.944f0ddb054p-21},
        {0x1.c294869630ecp+0, 0x1.ab377ed23e85bp-5, 0x1.d892fe0cded9cp-12, 0x1.8e49fa0afecp-21},
        {0x1.ddbe868f0fb2cp+0, 0x1.ba0eadc57a5d2p-5, 0x1.dd3520eb2b51ep-12, 0x1.88809b857d8p-21},
        {0x1.f9d720902fa5dp+0, 0x1.c90aa92686954p-5, 0x1.e1c63c86a791p-12, 0x1.82ef46a7e2p-21},
        {0x1.0b704e963b065p+1, 0x1.d82aeb4fb6a81p-5, 0x1.e646f3df6b72cp-12, 0x1.7d929df1cb8p-21},
        {0x1.1a6e9e622cb85p+1, 0x1.e76ef38bf8b2cp-5, 0x1.eab7e047c9e2cp-12, 0x1.786789e7c14p-21},
        {0x1.29e79be9487f4p+1, 0x1.f6d645cc95cf6p-5, 0x1.ef19922b7f692p-12, 0x1.736b31f6aep-21},
        {0x1.39dc5f9a27fe5p+1, 0x1.033035326cd6bp-4, 0x1.f36c91c2dd1eep-12, 0x1.6e9af633a5p-21},
        {0x1.4a4dfe36b37f6p+1, 0x1.0b0676e58597ep-4, 0x1.f7b15fb45567ep-12, 0x1.69f469d915p-21},
        {0x1.5b3d88f44dd75p+1, 0x1.12edb02f18d09p-4, 0x1.fbe875a67b206p-12, 0x1.65754e67a68p-21},
        {0x1.6cac0d9a401afp+1, 0x1.1ae5ab1818b76p-4, 0x1.000923621e2b1p-11, 0x1.611b8f54b58p-21},
        {0x1.7e9a969e863a6p+1, 0x1.22ee3369ec51dp-4, 0x1.0217a01a72872p-11, 0x1.5ce53e33f78p-21},
        {0x1.910a2b411a884p+1, 0x1.2b0716973f7ap-4, 0x1.041fe4c4a1884p-11, 0x1.58d08f4c518p-21},
        {0x1.a3fbcfa5db7acp+1, 0x1.333023a67399bp-4, 0x1.0622228f8bd86p-11, 0x1.54dbd68a7cp-21},
        {0x1.b77084ed24868p+1, 0x1.3b692b1d8c70dp-4, 0x1.081e883def7a4p-11, 0x1.510584c5a6p-21},
        {0x1.cb69494b30c9dp+1, 0x1.43b1feef78174p-4, 0x1.0a15424fe9896p-11, 0x1.4d4c254c55p-21},
        {0x1.dfe7181e5c4afp+1, 0x1.4c0a726a94cc3p-4, 0x1.0c067b28fbc56p-11, 0x1.49ae5bb0b68p-21},
        {0x1.f4eaea0456d02p+1, 0x1.54725a285a214p-4, 0x1.0df25b32ef762p-11, 0x1.462ae1cd128p-21},
        {0x1.053ada772ce23p+2, 0x1.5ce98bfe0db0dp-4, 0x1.0fd908fde4d3ap-11, 0x1.42c085f9cfp-21},
        {0x1.1044361a3899ap+2, 0x1.656fdeee6de32p-4, 0x1.11baa95dd511ep-11, 0x1.3f6e296f74p-21},
        {0x1.1b920053f34ffp+2, 0x1.6e052b1c3f566p-4, 0x1.13975f85c54dcp-11, 0x1.3c32becfd88p-21},
        {0x1.2724b0526da78p+2, 0x1.76a949bdab53ap-4, 0x1.156f4d20e1b88p-11, 0x1.390d48d2028p-21},
        {0x1.32fcbc118f4bcp+2, 0x1.7f5c15105f5d2p-4, 0x1.17429269b262ap-11, 0x1.35fcd90d3b8p-21},
        {0x1.3f1a986325e92p+2, 0x1.881d684e5f566p-4, 0x1.19114e3f95b78p-11, 0x1.33008edfcdp-21},
        {0x1.4b7eb8f69d53cp+2, 0x1.90ed1fa37d16p-4, 0x1.1adb9e3aa81fcp-11, 0x1.3017966eb5p-21},
    },
    {0x1.ffffe9d1bd7cp-25, 0x1.51cb380ff42d2p-22, 0x1.bdb8be3b2c206p-20, 0x1.26110f80c4b19p-17, 0x1.8405f6252d6f6p-15, 0x1.fffff4e8de9f4p-13, 0x1.51cb3f6114b07p-10, 0x1.bdb8c7e2c7475p-8, 0x1.261115df6b9ap-5, 0x1.8405fe8cd5f81p-3, 0x1p+0},
});

// pow_by_table for an x already known to lie in [2^-10, 2).
inline float pow_in_range(float x, float a, const PowLookup& t) {
  // A normal float here: its mantissa, part and exponent from its own bits.
  const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
  // The mantissa less the part's centre, in steps of 2^-23, exactly (both
  // lie on the mantissa's grid): its low 18 bits less half a part.
  const double u = static_cast<double>(static_cast<int>(b & 0x3ffffu) - 0x20000);
  const double* p = &t.poly[(b >> 16) & 0x7cu];  // the part (bits 18 to 22), times 4
  // The exponent field is 117 to 127 here; as a pointer-sized count its
  // offset folds into the load's address.
  const double scale = t.scale[static_cast<std::size_t>(b >> 23) - 117];
  const double y = ((p[0] + p[1] * u) + (p[2] + p[3] * u) * (u * u)) * scale;
  // The 29 bits rounding to float drops: 2^28 is a midpoint; y's error is
  // below 2^22 of them.
  const std::uint64_t dropped = std::bit_cast<std::uint64_t>(y) & ((std::uint64_t(1) << 29) - 1);
  if (dropped - ((std::uint64_t(1) << 28) - (std::uint64_t(1) << 23)) <= (std::uint64_t(1) << 24))
    [[unlikely]] return std::pow(x, a);
  return static_cast<float>(y);
}

inline float pow_by_table(float x, float a, const PowLookup& t) {
  if (!(x >= 0x1p-10f && x < 2.0f)) return std::pow(x, a);
  return pow_in_range(x, a, t);
}

}  // namespace orvel::library::srgb_pow
