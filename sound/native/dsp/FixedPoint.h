// Integer arithmetic of a 16-bit fractional signal processor, reproduced bit for bit.
//
// Every primitive is defined behaviour in C++: products and sums are formed in 64-bit or
// unsigned 32-bit intermediates, nothing overflows a signed type, and no negative value is
// shifted left. The name (or the comment beside it) says whether a step wraps, saturates or
// rounds. A "doubled product" is 2*x*y, as the signal processor forms it.
#pragma once

#include <cstdint>

namespace dsp {

// Reinterprets the low 16 bits of v as a signed value (wraps).
inline int16_t Wrap16(uint32_t v) {
    const uint32_t low = v & 0xFFFFu;
    return static_cast<int16_t>(static_cast<int32_t>(low) -
                                static_cast<int32_t>((low & 0x8000u) << 1));
}

// Reinterprets the 32-bit pattern v as a signed value (wraps).
inline int32_t Wrap32(uint64_t v) {
    const uint32_t low = static_cast<uint32_t>(v);
    return low < 0x80000000u ? static_cast<int32_t>(low)
                             : static_cast<int32_t>(low - 0x80000000u) - INT32_C(0x7FFFFFFF) - 1;
}

// 16-bit negation modulo 2^16: -(-32768) stays -32768.
inline int16_t NegWrap(int16_t v) {
    return Wrap16(0u - static_cast<uint32_t>(static_cast<int32_t>(v)));
}

// Arithmetic shift right of a 32-bit value (rounds towards minus infinity), any count >= 0.
// Written without shifting a negative value: ~v is non-negative when v is negative.
inline int32_t ShiftRightArith(int32_t v, int n) {
    if (n > 31)
        n = 31;
    return v >= 0 ? (v >> n) : ~(~v >> n);
}

// Bits 16 to 31 of a 64-bit accumulator, as a signed 16-bit value.
inline int16_t HighWord(int64_t acc) {
    return Wrap16(static_cast<uint32_t>(static_cast<uint64_t>(acc) >> 16));
}

// Exact 32-bit product of two 16-bit operands; (-32768)*(-32768) = 2^30 fits.
inline int32_t Product(int16_t x, int16_t y) {
    return int32_t{x} * int32_t{y};
}

// Doubled product as a 32-bit two's-complement value, sign-extended (wraps: 2^31 enters as -2^31).
inline int64_t DoubledProductWrapped(int32_t p) {
    return Wrap32(static_cast<uint64_t>(static_cast<uint32_t>(p)) << 1);
}

// A rounding tie: bits 0 to 14 of the product equal 0x4000, i.e. the low 16 bits of the doubled
// product are exactly 0x8000. Looks at this product alone.
inline bool IsRoundingTie(int32_t p) {
    return (static_cast<uint32_t>(p) & 0x7FFFu) == 0x4000u;
}

// Bits 15 to 30 of x*y, no rounding (truncates; (-32768)*(-32768) gives -32768).
inline int16_t DspMulSS(int16_t x, int16_t y) {
    return Wrap16(static_cast<uint32_t>(Product(x, y)) >> 15);
}

// Bits 15 to 30 of x*y with y unsigned, no rounding (truncates).
inline int16_t DspMulSU(int16_t x, uint16_t y) {
    const int32_t p = int32_t{x} * int32_t{y};
    return Wrap16(static_cast<uint32_t>(p) >> 15);
}

// Bits 16 to 31 of (2*x*y + 0x8000) modulo 2^32; rounds, a tie goes to even. No saturation.
inline int16_t DspMulRnd(int16_t x, int16_t y) {
    const int32_t p = Product(x, y);
    const uint32_t r = ((static_cast<uint32_t>(p) << 1) + 0x8000u) >> 16;
    return Wrap16(IsRoundingTie(p) ? (r & ~1u) : r);
}

// acc := 2*x*y exactly; returns bits 16 to 31 (truncates).
inline int16_t DspMultSS(int64_t& acc, int16_t x, int16_t y) {
    acc = int64_t{Product(x, y)} * 2;
    return HighWord(acc);
}

// acc := 2*x*y exactly with y unsigned; returns bits 16 to 31 (truncates).
inline int16_t DspMultSU(int64_t& acc, int16_t x, uint16_t y) {
    acc = int64_t{x} * int64_t{y} * 2;
    return HighWord(acc);
}

namespace detail {
// Adds the rounding constant and, on a tie of this call's product, clears bit 16 (round to even).
inline int16_t RoundAccumulator(int64_t& acc, uint64_t sum, bool tie) {
    sum += 0x8000u;
    if (tie)
        sum &= ~(uint64_t{1} << 16);
    acc = static_cast<int64_t>(sum);
    return HighWord(acc);
}
}  // namespace detail

// acc := doubled product + 0x8000, tie to even; returns bits 16 to 31 (rounds).
inline int16_t DspMultRnd(int64_t& acc, int16_t x, int16_t y) {
    const int32_t p = Product(x, y);
    return detail::RoundAccumulator(acc, static_cast<uint64_t>(DoubledProductWrapped(p)),
                                    IsRoundingTie(p));
}

// acc := acc + doubled product + 0x8000, tie (of this product) to even; returns bits 16 to 31.
inline int16_t DspMacRnd(int64_t& acc, int16_t x, int16_t y) {
    const int32_t p = Product(x, y);
    return detail::RoundAccumulator(
        acc, static_cast<uint64_t>(acc) + static_cast<uint64_t>(DoubledProductWrapped(p)),
        IsRoundingTie(p));
}

// acc := acc - doubled product + 0x8000, tie (of this product) to even; returns bits 16 to 31.
inline int16_t DspMsubRnd(int64_t& acc, int16_t x, int16_t y) {
    const int32_t p = Product(x, y);
    return detail::RoundAccumulator(
        acc, static_cast<uint64_t>(acc) - static_cast<uint64_t>(DoubledProductWrapped(p)),
        IsRoundingTie(p));
}

// acc := acc + 0x8000; when w is 0x8000, bit 16 is cleared (rounds; with w = the low word of acc
// this is round-half-to-even). Returns bits 16 to 31.
inline int16_t DspRnd(int64_t& acc, uint16_t w) {
    return detail::RoundAccumulator(acc, static_cast<uint64_t>(acc), w == 0x8000u);
}

// Bits 16 to 31 of (v + 0x8000) modulo 2^32, tie to even; no saturation (0x7FFF8000 wraps).
inline int16_t DspRoundHigh(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const uint32_t r = (u + 0x8000u) >> 16;
    return Wrap16((u & 0xFFFFu) == 0x8000u ? (r & ~1u) : r);
}

// Minus the number of redundant sign bits of v: 0 to -31; 0 and -1 both give -31.
inline int DspExp(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const uint32_t magnitude = (u & 0x80000000u) ? ~u : u;  // leading sign bits become zeros
    if (magnitude == 0)
        return -31;
    return -(__builtin_clz(magnitude) - 1);
}

// Normalises v in place by its redundant sign bits (bits shifted out are lost); returns DspExp(v).
inline int DspNorm(int32_t& v) {
    const int e = DspExp(v);
    if (e < 0)
        v = Wrap32(static_cast<uint64_t>(static_cast<uint32_t>(v) << -e));
    return e;
}

// n >= 0: v shifted left by n (wraps, bits shifted out are lost; 0 from n = 32 on);
// n < 0: v shifted right arithmetically by -n (a count beyond 31 gives 0 or -1).
inline int32_t DspAshift(int32_t v, int n) {
    if (n >= 0)
        return n > 31 ? 0 : Wrap32(static_cast<uint64_t>(static_cast<uint32_t>(v) << n));
    return ShiftRightArith(v, n < -31 ? 32 : -n);
}

// Clamps a 32-bit value to the signed 16-bit range (saturates).
inline int16_t Saturate16(int32_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// a + b clamped to -32768 .. 32767 (saturates).
inline int16_t DspAddSat(int16_t a, int16_t b) {
    return Saturate16(int32_t{a} + int32_t{b});
}

// a - b clamped to -32768 .. 32767 (saturates).
inline int16_t DspSubSat(int16_t a, int16_t b) {
    return Saturate16(int32_t{a} - int32_t{b});
}

}  // namespace dsp
