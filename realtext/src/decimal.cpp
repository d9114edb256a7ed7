// The decimal rounding, in integers only.
//
// A finite nonzero single is v = m * 2^e with m a 24-bit integer, 2^23 <= m < 2^24 once a
// subnormal's significand is shifted up. Its ten digits are the integer nearest to
//   X = v * 10^(9 - E),   E = floor(log10 v),   so 10^9 <= X < 10^10,
// with an exact tie going to the even one; a round-up to 10^10 becomes 10^9 with E + 1.
//
// E comes from b = floor(log2 v) = e + 23: 10^k <= 2^b <= v < 2^(b+1) for k = floor(b log10 2),
// and since 2^(b+1) < 10^(k+2), E is k or k + 1, k + 1 exactly when v >= 10^(k+1). That
// comparison is exact with the cached 10^(k+1) = c' * 2^(L' - 63), c' rounded up: v can only
// reach it when L' = b, and then m * 2^(b-23) >= 10^(k+1) <=> m * 2^40 >= c' <=> m >= T with
// T = ceil(c' / 2^40), as m * 2^40 is an integer and c' the least integer not below 10^(k+1) *
// 2^(63 - L'). All that depends on b alone is worked out once, at compile time, into a table of
// the 277 binades (kBinades), so that rounding a value takes one load, one comparison of m with
// T and one multiply, with no load waiting on another.
//
// X itself comes from one multiply by the cached 10^q = c * 2^(L - 63), q = 9 - E:
//   X * 2^64 = m * 2^e * 10^q * 2^64 ~ m * c * 2^sh,   sh = e + L + 1,
// so the 128-bit product P = (m << sh) * c holds X's integer part in its high word and its
// fraction in its low word. With m * c in [2^86, 2^88) and X in [10^9, 10^10), 2^sh lies in
// (2^5.89, 2^11.23): sh is 6..11 and m << sh < 2^35.
//
// Precision: c exceeds the exact c~ by less than 1, so P exceeds the exact X * 2^64 by
// m * (c - c~) * 2^sh, which is >= 0 and < W = m << sh < 2^35, a 2^-29 of a unit in X. Hence,
// with H and F the high and low words of P and a half being 2^63:
//   F < half:              X <= P / 2^64 < H + 1/2, and X > H - 2^-29: X rounds to H;
//   F >= half + W:         H + 1/2 < X < H + 1: X rounds to H + 1;
//   half <= F < half + W:  X lies within 2^-29 of H + 1/2, on a side the product cannot tell.
// In that last window the side is decided exactly: for 0 <= q <= 27 the cached power is exact,
// so is P, and F == half is the tie and anything above it is above; for the other q the
// comparison is redone in big integers (CompareWithMidpoint). Exact ties only occur for
// q = 3..14 (for q < 0 an odd integer 2X = m * 2^(e+1+q) / 5^-q would be below 2^24), and
// the window is entered for some 21 million of the 2^32 patterns, nearly all of them ties, all
// with an exact power: a count over every pattern found none with an inexact one. The big-integer path keeps the rounding exact
// without resting on that count. A carry out of ten digits needs no window of its own:
// H = 10^10 only comes with X within 2^-29 below it or at it, and X then rounds to 10^10 all
// the same.
#include "decimal.h"

#include <array>
#include <bit>
#include <compare>
#include <cstdint>

#include "powers_of_ten.h"

namespace realtext::detail {
namespace {

constexpr std::uint32_t kSignMask = 0x8000'0000u;
constexpr std::uint32_t kExponentMask = 0x7F80'0000u;
constexpr std::uint32_t kFractionMask = 0x007F'FFFFu;
constexpr std::uint32_t kHiddenBit = 0x0080'0000u;
constexpr int kSubnormalExponent = -149;  // e of every subnormal, and of the smallest normals
constexpr std::uint64_t kSmallestTenDigits = 1'000'000'000;
constexpr std::uint64_t kTenDigitsEnd = 10'000'000'000;
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

struct Product {
  std::uint64_t high;
  std::uint64_t low;
};

// GCC and Clang, the compilers for both targets, have this type on 64-bit targets; it makes
// the multiply one instruction with a 128-bit result. __extension__ says the non-standard type
// is meant, which -Wpedantic would otherwise reject.
__extension__ typedef unsigned __int128 Uint128;

Product Multiply(std::uint64_t a, std::uint64_t b) {
  const Uint128 product = Uint128{a} * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

// What the rounding needs of one binade 2^b <= v < 2^(b+1), for either decimal exponent E = k
// or E = k + 1 that its values can have: [0] for v below 10^(k+1), [1] for v at or above it.
struct Binade {
  std::array<std::uint64_t, 2> significand;  // the cached 10^(9 - E)
  std::uint32_t threshold;                    // T; 2^24, above every m, if 10^(k+1) >= 2^(b+1)
  std::int8_t k;
  std::array<std::uint8_t, 2> shift;          // sh
};

constexpr int kSmallestBinade = kSubnormalExponent;  // the smallest subnormal is 2^-149
constexpr int kLargestBinade = 127;

constexpr std::array<Binade, kLargestBinade - kSmallestBinade + 1> MakeBinades() {
  std::array<Binade, kLargestBinade - kSmallestBinade + 1> binades{};
  for (int b = kSmallestBinade; b <= kLargestBinade; ++b) {
    Binade& binade = binades[static_cast<std::size_t>(b - kSmallestBinade)];
    const int k = FloorLog10Pow2(b);
    const CachedPower& next = PowerOfTen(k + 1);
    binade.threshold = next.exponent == b
                           ? static_cast<std::uint32_t>((next.significand >> 40) +
                                                        ((next.significand & 0xFF'FFFF'FFFFu) != 0))
                           : std::uint32_t{1} << 24;
    binade.k = static_cast<std::int8_t>(k);
    for (int above = 0; above <= 1; ++above) {
      const CachedPower& scale = PowerOfTen(9 - k - above);
      binade.significand[static_cast<std::size_t>(above)] = scale.significand;
      binade.shift[static_cast<std::size_t>(above)] =
          static_cast<std::uint8_t>(b - 23 + scale.exponent + 1);
    }
  }
  return binades;
}

constexpr auto kBinades = MakeBinades();

// A natural number below 2^192 in 32-bit limbs, least significant first: just what the exact
// comparison needs, and no more.
class Wide {
 public:
  explicit Wide(std::uint64_t value)
      : limbs_{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)} {}

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  void MultiplyByPowerOfFive(int n) {
    constexpr std::uint32_t kFiveToThe13 = 1'220'703'125;  // the largest power of 5 below 2^32
    for (; n >= 13; n -= 13) MultiplyBy(kFiveToThe13);
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    MultiplyBy(rest);
  }

  void ShiftLeft(int n) {
    for (; n >= 32; n -= 32) {
      for (std::size_t i = kLimbs - 1; i > 0; --i) limbs_[i] = limbs_[i - 1];
      limbs_[0] = 0;
    }
    if (n == 0) return;
    for (std::size_t i = kLimbs - 1; i > 0; --i) {
      limbs_[i] = (limbs_[i] << n) | (limbs_[i - 1] >> (32 - n));
    }
    limbs_[0] <<= n;
  }

  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
    for (std::size_t i = kLimbs; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  static constexpr std::size_t kLimbs = 6;
  std::array<std::uint32_t, kLimbs> limbs_{};
};

}  // namespace

std::strong_ordering CompareWithMidpoint(std::uint32_t m, int e, int q, std::uint64_t n) {
  // m * 2^(e+1) * 5^q * 2^q against 2n + 1, each negative power moved to the other side.
  const int twos = e + 1 + q;
  Wide left(m);
  Wide right(2 * n + 1);
  if (q >= 0) {
    left.MultiplyByPowerOfFive(q);
  } else {
    right.MultiplyByPowerOfFive(-q);
  }
  if (twos >= 0) {
    left.ShiftLeft(twos);
  } else {
    right.ShiftLeft(-twos);
  }
  return left <=> right;
}

namespace {

// Whether X = m * 2^e * 10^q, known to lie within 2^-29 of n + 1/2, rounds up to n + 1;
// `at_half` says the product landed on the half exactly.
bool RoundsUpNearHalf(std::uint32_t m, int e, int q, std::uint64_t n, bool at_half) {
  // With an exact cached power the product is exact too.
  const std::strong_ordering side = q >= 0 && q <= kLargestExactPower
                                        ? (at_half ? std::strong_ordering::equal
                                                   : std::strong_ordering::greater)
                                        : CompareWithMidpoint(m, e, q, n);
  return side > 0 || (side == 0 && (n & 1) != 0);
}

}  // namespace

Decimal RoundToTenDigits(std::uint32_t bits) {
  const bool negative = (bits & kSignMask) != 0;
  const std::uint32_t biased_exponent = (bits & kExponentMask) >> 23;
  const std::uint32_t fraction = bits & kFractionMask;
  // m * 2^e with the leading one of m at bit 23.
  std::uint32_t m = fraction | kHiddenBit;
  int e = static_cast<int>(biased_exponent) + kSubnormalExponent - 1;
  if (biased_exponent - 1 >= 0xFE) [[unlikely]] {  // 0 or 0xFF, the one test wrapping around
    if (biased_exponent != 0) {
      return {.kind = fraction == 0 ? Decimal::Kind::Infinite : Decimal::Kind::NaN,
              .negative = negative};
    }
    if (fraction == 0) return {.negative = negative};
    const int normalize = std::countl_zero(fraction) - 8;
    m = fraction << normalize;
    e = kSubnormalExponent - normalize;
  }

  const Binade& binade = kBinades[static_cast<std::size_t>(e + 23 - kSmallestBinade)];
  const std::size_t above = m >= binade.threshold ? 1 : 0;
  // m << sh is also W, the bound on how far the product can exceed the exact X * 2^64.
  const std::uint64_t scaled_m = std::uint64_t{m} << binade.shift[above];
  const Product p = Multiply(scaled_m, binade.significand[above]);
  int exponent = binade.k + static_cast<int>(above);
  std::uint64_t n = p.high;
  const std::uint64_t past_half = p.low - kHalf;  // wraps to 2^63 and more below the half
  if (past_half >= scaled_m) [[likely]] {
    n += p.low >> 63;
  } else if (RoundsUpNearHalf(m, e, 9 - exponent, n, past_half == 0)) {
    ++n;
  }
  if (n == kTenDigitsEnd) [[unlikely]] {
    n = kSmallestTenDigits;
    ++exponent;
  }
  return {.negative = negative, .exponent = exponent, .significand = n};
}

}  // namespace realtext::detail
