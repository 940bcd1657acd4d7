#!/usr/bin/env python3
"""Independent model of the 1993 inverse transform, written straight from its integer arithmetic
(mean by normalise/polynomial/shift, mirror step, seven wrapping radix-2 stages whose rounding tie
looks only at each product, arithmetic shift, overlap crossfade).

Prints the expected output frame and history for the test input used by
native_93_transform_test.cpp (MatchesTheIntegerArithmeticBitForBit):
    spectrum  A[i] = ((i * 7841 + 5) % 4001) - 2000, i = 0 to 255
    history   H[n] = 100 * n - 700, n = 0 to 15
    shift     1
"""
import math

M16, M32 = 0xFFFF, 0xFFFFFFFF


def s16(x):
    x &= M16
    return x - 0x10000 if x & 0x8000 else x


def s32(x):
    x &= M32
    return x - 0x100000000 if x & 0x80000000 else x


def rev(value, bits):
    return int(format(value, "0%db" % bits)[::-1], 2)


def rnd(x):
    return math.floor(x + 0.5)


NEG_SIN = [rnd(-32768 * math.sin(math.pi * rev(g, 7) / 128)) for g in range(128)]
NEG_COS = [rnd(-32768 * math.cos(math.pi * rev(g, 7) / 128)) for g in range(128)]
WINDOW = [316, 1844, 4240, 7404, 11254, 15623, 20214, 24617,
          28396, 31226, 32991, 33797, 33891, 33574, 33134, 32816]


def is_tie(p):
    return (p & 0x7FFF) == 0x4000


def mul_rnd(x, y):
    p = x * y
    r = ((2 * p + 0x8000) & M32) >> 16
    return s16(r & ~1 if is_tie(p) else r)


def exponent(v):
    v &= M32
    if v & 0x80000000:
        v = ~v & M32
    return -31 if v == 0 else -(32 - v.bit_length() - 1)


def mean(x0, x1):
    sq = s32(2 * (x0 * x0 + x1 * x1))
    e = exponent(sq)
    if e < 0:
        sq = s32(sq << -e)
    u = 0
    if (sq & M32) >= 0x10000:
        y = s16(sq >> 16)
        y2 = mul_rnd(y, y)
        y3 = mul_rnd(y2, y)
        y4 = mul_rnd(y3, y)
        y5 = mul_rnd(y4, y)
        s = s32(0x0D490000 + 47674 * y - 44070 * y2 + 36268 * y3 - 17580 * y4 + 3674 * y5)
        if e % 2:
            p = s16(s >> 16) * 23170
            acc = s32(2 * p) + 0x8000
            if is_tie(p):
                acc &= ~(1 << 16)
            s = s32(acc)
            e += 1
        n = e // 2 + 1
        s = s32(s << n) if n >= 0 else s >> -n
        u = (s & M32) >> 16
    return s16(-u if x0 < 0 else u)


def transform(spectrum, history, shift):
    A = list(spectrum[:256]) + [0] * 256
    u = mean(A[0], A[1])
    A[0] = A[256] = u
    A[1] = A[257] = 0
    for k in range(1, 65):
        a, b, c, d = A[2 * k], A[2 * k + 1], A[256 - 2 * k], A[257 - 2 * k]
        A[2 * k] = A[256 - 2 * k] = s16(a + c)
        A[2 * k + 1] = s16(b - d)
        A[257 - 2 * k] = s16(d - b)
        A[256 + 2 * k] = s16(a - c)
        A[512 - 2 * k] = s16(c - a)
        A[257 + 2 * k] = A[513 - 2 * k] = s16(b + d)
    for stage in range(7):
        half = 64 >> stage
        for g in range(2 << stage):
            tc, ts = NEG_COS[g], NEG_SIN[g]
            for i in range(half):
                x = 2 * half * g + i
                y = x + half
                r, q, m, n = A[2 * x], A[2 * x + 1], A[2 * y], A[2 * y + 1]
                p = ts * n
                acc = 2 * tc * m - 2 * p + 0x8000
                if is_tie(p):
                    acc &= ~(1 << 16)
                o = s16(acc >> 16)
                p = ts * m
                acc = 2 * tc * n + 2 * p + 0x8000
                if is_tie(p):
                    acc &= ~(1 << 16)
                pp = s16(acc >> 16)
                A[2 * x], A[2 * x + 1] = s16(r - o), s16(q - pp)
                A[2 * y], A[2 * y + 1] = s16(r + o), s16(q + pp)
    samples = [A[2 * rev(j, 8)] >> shift for j in range(256)]
    out = [s16((((2 * (samples[n] * WINDOW[n] + history[n] * WINDOW[15 - n])) + 0x8000) & M32) >> 16)
           for n in range(16)]
    out += samples[16:240]
    return out, samples[240:256]


def main():
    spectrum = [((i * 7841 + 5) % 4001) - 2000 for i in range(256)]
    history = [100 * n - 700 for n in range(16)]
    out, new_history = transform(spectrum, history, 1)
    for name, values in (("kExpectedOutput", out), ("kExpectedHistory", new_history)):
        print("const int16_t %s[%d] = {" % (name, len(values)))
        for row in range(0, len(values), 12):
            print("    " + ", ".join(str(v) for v in values[row:row + 12]) + ",")
        print("};")


if __name__ == "__main__":
    main()
