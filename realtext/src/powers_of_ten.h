// SPDX-License-Identifier: MIT
// The cached powers of ten that the decimal rounding multiplies by, kept apart from the
// algorithm that uses them (decimal.cpp).
//
// How the table was made: for each q from kSmallestPower to kLargestPower, with exact rational
// arithmetic,
//   exponent    = floor(log2(10^q)), so that 2^exponent <= 10^q < 2^(exponent + 1);
//   significand = ceil(10^q * 2^(63 - exponent)), a 64-bit integer in [2^63, 2^64).
// So 10^q <= significand * 2^(exponent - 63) < 10^q + 2^(exponent - 63): each entry is 10^q
// rounded up to 64 significant bits. Rounded up, never to nearest, because the rounding code
// relies on a product by an entry never being below the exact product. The entries for
// 0 <= q <= kLargestExactPower are exact (10^q = 5^q * 2^q, and 5^q has at most 64 bits); the
// others are not, since a negative power of ten has no finite binary expansion and 5^q needs
// more than 64 bits beyond q = 27. tests/realtext/powers_of_ten_test.cpp recomputes every
// entry with exact big-integer arithmetic and checks both claims.
//
// The range: a finite nonzero single has a decimal exponent E (10^E <= |v| < 10^(E + 1)) of
// -45..38. The rounding scales by 10^(9 - E), q = -29..54, and decides E with a comparison
// against 10^(E + 1), q = -44..39. The reader (reader.cpp) scales up to 19 digits w by 10^q,
// q = -65..38: beyond those, w * 10^q is below half the smallest subnormal or above the largest
// finite value whatever w is.
#pragma once

#include <array>
#include <cstdint>

namespace realtext::detail {

struct CachedPower {
  std::uint64_t significand;
  int exponent;
};

inline constexpr int kSmallestPower = -65;
inline constexpr int kLargestPower = 54;
inline constexpr int kLargestExactPower = 27;

inline constexpr std::array<CachedPower, kLargestPower - kSmallestPower + 1> kPowersOfTen{{
    {0x86CCBB52EA94BAEBu, -216},  // 10^-65
    {0xA87FEA27A539E9A6u, -213},  // 10^-64
    {0xD29FE4B18E88640Fu, -210},  // 10^-63
    {0x83A3EEEEF9153E8Au, -206},  // 10^-62
    {0xA48CEAAAB75A8E2Cu, -203},  // 10^-61
    {0xCDB02555653131B7u, -200},  // 10^-60
    {0x808E17555F3EBF12u, -196},  // 10^-59
    {0xA0B19D2AB70E6ED7u, -193},  // 10^-58
    {0xC8DE047564D20A8Cu, -190},  // 10^-57
    {0xFB158592BE068D2Fu, -187},  // 10^-56
    {0x9CED737BB6C4183Eu, -183},  // 10^-55
    {0xC428D05AA4751E4Du, -180},  // 10^-54
    {0xF53304714D9265E0u, -177},  // 10^-53
    {0x993FE2C6D07B7FACu, -173},  // 10^-52
    {0xBF8FDB78849A5F97u, -170},  // 10^-51
    {0xEF73D256A5C0F77Du, -167},  // 10^-50
    {0x95A8637627989AAEu, -163},  // 10^-49
    {0xBB127C53B17EC15Au, -160},  // 10^-48
    {0xE9D71B689DDE71B0u, -157},  // 10^-47
    {0x9226712162AB070Eu, -153},  // 10^-46
    {0xB6B00D69BB55C8D2u, -150},  // 10^-45
    {0xE45C10C42A2B3B06u, -147},  // 10^-44
    {0x8EB98A7A9A5B04E4u, -143},  // 10^-43
    {0xB267ED1940F1C61Du, -140},  // 10^-42
    {0xDF01E85F912E37A4u, -137},  // 10^-41
    {0x8B61313BBABCE2C7u, -133},  // 10^-40
    {0xAE397D8AA96C1B78u, -130},  // 10^-39
    {0xD9C7DCED53C72256u, -127},  // 10^-38
    {0x881CEA14545C7576u, -123},  // 10^-37
    {0xAA242499697392D3u, -120},  // 10^-36
    {0xD4AD2DBFC3D07788u, -117},  // 10^-35
    {0x84EC3C97DA624AB5u, -113},  // 10^-34
    {0xA6274BBDD0FADD62u, -110},  // 10^-33
    {0xCFB11EAD453994BBu, -107},  // 10^-32
    {0x81CEB32C4B43FCF5u, -103},  // 10^-31
    {0xA2425FF75E14FC32u, -100},  // 10^-30
    {0xCAD2F7F5359A3B3Fu, -97},   // 10^-29
    {0xFD87B5F28300CA0Eu, -94},   // 10^-28
    {0x9E74D1B791E07E49u, -90},   // 10^-27
    {0xC612062576589DDBu, -87},   // 10^-26
    {0xF79687AED3EEC552u, -84},   // 10^-25
    {0x9ABE14CD44753B53u, -80},   // 10^-24
    {0xC16D9A0095928A28u, -77},   // 10^-23
    {0xF1C90080BAF72CB2u, -74},   // 10^-22
    {0x971DA05074DA7BEFu, -70},   // 10^-21
    {0xBCE5086492111AEBu, -67},   // 10^-20
    {0xEC1E4A7DB69561A6u, -64},   // 10^-19
    {0x9392EE8E921D5D08u, -60},   // 10^-18
    {0xB877AA3236A4B44Au, -57},   // 10^-17
    {0xE69594BEC44DE15Cu, -54},   // 10^-16
    {0x901D7CF73AB0ACDAu, -50},   // 10^-15
    {0xB424DC35095CD810u, -47},   // 10^-14
    {0xE12E13424BB40E14u, -44},   // 10^-13
    {0x8CBCCC096F5088CCu, -40},   // 10^-12
    {0xAFEBFF0BCB24AAFFu, -37},   // 10^-11
    {0xDBE6FECEBDEDD5BFu, -34},   // 10^-10
    {0x89705F4136B4A598u, -30},   // 10^-9
    {0xABCC77118461CEFDu, -27},   // 10^-8
    {0xD6BF94D5E57A42BDu, -24},   // 10^-7
    {0x8637BD05AF6C69B6u, -20},   // 10^-6
    {0xA7C5AC471B478424u, -17},   // 10^-5
    {0xD1B71758E219652Cu, -14},   // 10^-4
    {0x83126E978D4FDF3Cu, -10},   // 10^-3
    {0xA3D70A3D70A3D70Bu, -7},    // 10^-2
    {0xCCCCCCCCCCCCCCCDu, -4},    // 10^-1
    {0x8000000000000000u, 0},     // 10^0
    {0xA000000000000000u, 3},     // 10^1
    {0xC800000000000000u, 6},     // 10^2
    {0xFA00000000000000u, 9},     // 10^3
    {0x9C40000000000000u, 13},    // 10^4
    {0xC350000000000000u, 16},    // 10^5
    {0xF424000000000000u, 19},    // 10^6
    {0x9896800000000000u, 23},    // 10^7
    {0xBEBC200000000000u, 26},    // 10^8
    {0xEE6B280000000000u, 29},    // 10^9
    {0x9502F90000000000u, 33},    // 10^10
    {0xBA43B74000000000u, 36},    // 10^11
    {0xE8D4A51000000000u, 39},    // 10^12
    {0x9184E72A00000000u, 43},    // 10^13
    {0xB5E620F480000000u, 46},    // 10^14
    {0xE35FA931A0000000u, 49},    // 10^15
    {0x8E1BC9BF04000000u, 53},    // 10^16
    {0xB1A2BC2EC5000000u, 56},    // 10^17
    {0xDE0B6B3A76400000u, 59},    // 10^18
    {0x8AC7230489E80000u, 63},    // 10^19
    {0xAD78EBC5AC620000u, 66},    // 10^20
    {0xD8D726B7177A8000u, 69},    // 10^21
    {0x878678326EAC9000u, 73},    // 10^22
    {0xA968163F0A57B400u, 76},    // 10^23
    {0xD3C21BCECCEDA100u, 79},    // 10^24
    {0x84595161401484A0u, 83},    // 10^25
    {0xA56FA5B99019A5C8u, 86},    // 10^26
    {0xCECB8F27F4200F3Au, 89},    // 10^27
    {0x813F3978F8940985u, 93},    // 10^28
    {0xA18F07D736B90BE6u, 96},    // 10^29
    {0xC9F2C9CD04674EDFu, 99},    // 10^30
    {0xFC6F7C4045812297u, 102},   // 10^31
    {0x9DC5ADA82B70B59Eu, 106},   // 10^32
    {0xC5371912364CE306u, 109},   // 10^33
    {0xF684DF56C3E01BC7u, 112},   // 10^34
    {0x9A130B963A6C115Du, 116},   // 10^35
    {0xC097CE7BC90715B4u, 119},   // 10^36
    {0xF0BDC21ABB48DB21u, 122},   // 10^37
    {0x96769950B50D88F5u, 126},   // 10^38
    {0xBC143FA4E250EB32u, 129},   // 10^39
    {0xEB194F8E1AE525FEu, 132},   // 10^40
    {0x92EFD1B8D0CF37BFu, 136},   // 10^41
    {0xB7ABC627050305AEu, 139},   // 10^42
    {0xE596B7B0C643C71Au, 142},   // 10^43
    {0x8F7E32CE7BEA5C70u, 146},   // 10^44
    {0xB35DBF821AE4F38Cu, 149},   // 10^45
    {0xE0352F62A19E306Fu, 152},   // 10^46
    {0x8C213D9DA502DE46u, 156},   // 10^47
    {0xAF298D050E4395D7u, 159},   // 10^48
    {0xDAF3F04651D47B4Du, 162},   // 10^49
    {0x88D8762BF324CD10u, 166},   // 10^50
    {0xAB0E93B6EFEE0054u, 169},   // 10^51
    {0xD5D238A4ABE98069u, 172},   // 10^52
    {0x85A36366EB71F042u, 176},   // 10^53
    {0xA70C3C40A64E6C52u, 179},   // 10^54
}};

// The entry for 10^q; kSmallestPower <= q <= kLargestPower.
constexpr const CachedPower& PowerOfTen(int q) {
  return kPowersOfTen[static_cast<std::size_t>(q - kSmallestPower)];
}

}  // namespace realtext::detail
