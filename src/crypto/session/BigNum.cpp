// Word-array arithmetic of MyCryptLib: schoolbook multiplication, Knuth's
// long division and square-and-multiply exponentiation. Sizes are small (the
// key agreement uses 4 words), so scratch lives on the stack.
#include <cstring>

#include "crypto/session/MyCryptLib.h"

namespace {

// Largest operand size in words for the modular functions. Scratch arrays are sized from it, so
// sizes are checked against it before they are filled.
constexpr size_t kMax = MyCryptLib::kMaxWords;

// Zero is handled apart because __builtin_clz is undefined for it.
int leadingZeros(uint32_t x) {
    return x == 0 ? 32 : __builtin_clz(x);
}

}  // namespace

// Numbers are arrays of 32-bit words, least significant first. Returns the carry out of the top
// word, 0 or 1. w may be the same array as u or v, since each word is read before it is written.
uint32_t MyCryptLib::BNAdd(uint32_t* w, const uint32_t* u, const uint32_t* v, size_t n) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t s = static_cast<uint64_t>(u[i]) + v[i] + carry;
        w[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    return static_cast<uint32_t>(carry);
}

uint32_t MyCryptLib::BNAdddw(uint32_t* w, const uint32_t* u, uint32_t d, size_t n) {
    // The addend enters as the first carry: {0xFFFFFFFF, 0} + 1 gives {0, 1}. With n = 0 it comes
    // back unchanged.
    uint64_t carry = d;
    for (size_t i = 0; i < n; ++i) {
        uint64_t s = static_cast<uint64_t>(u[i]) + carry;
        w[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    return static_cast<uint32_t>(carry);
}

uint32_t MyCryptLib::BNSubtract(uint32_t* w, const uint32_t* u, const uint32_t* v, size_t n) {
    uint32_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        // A negative difference wraps in 64 bits and sets the top bit, which is the next borrow. 0
        // - 1 stores 0xFFFFFFFF and borrows 1.
        uint64_t d = static_cast<uint64_t>(u[i]) - v[i] - borrow;
        w[i] = static_cast<uint32_t>(d);
        borrow = static_cast<uint32_t>(d >> 63);
    }
    return borrow;
}

uint32_t MyCryptLib::BNSubtractdw(uint32_t* w, const uint32_t* u, uint32_t d, size_t n) {
    // All of d is taken from the lowest word; from then on the borrow is 0 or 1.
    uint32_t borrow = d;
    for (size_t i = 0; i < n; ++i) {
        uint64_t t = static_cast<uint64_t>(u[i]) - borrow;
        w[i] = static_cast<uint32_t>(t);
        borrow = static_cast<uint32_t>(t >> 63);
    }
    return borrow;
}

void MyCryptLib::BNSetZero(uint32_t* w, size_t n) {
    for (size_t i = 0; i < n; ++i) w[i] = 0;
}

void MyCryptLib::BNSetEqualdw(uint32_t* w, uint32_t d, size_t n) {
    if (n == 0) return;
    BNSetZero(w, n);
    w[0] = d;
}

void MyCryptLib::BNSetEqual(uint32_t* w, const uint32_t* u, size_t n) {
    // memmove, because the two ranges may overlap.
    if (w != u && n) std::memmove(w, u, n * sizeof(uint32_t));
}

bool MyCryptLib::BNIsZero(const uint32_t* u, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (u[i]) return false;
    return true;
}

bool MyCryptLib::BNIsEqualdw(const uint32_t* u, uint32_t d, size_t n) {
    // A number of no words counts as zero.
    if (n == 0) return d == 0;
    if (u[0] != d) return false;
    return BNIsZero(u + 1, n - 1);
}

int MyCryptLib::BNCompare(const uint32_t* u, const uint32_t* v, size_t n) {
    // From the top word down, as the first difference decides. Both numbers have n words, leading
    // zeros included.
    for (size_t i = n; i-- > 0;) {
        if (u[i] > v[i]) return 1;
        if (u[i] < v[i]) return -1;
    }
    return 0;
}

size_t MyCryptLib::BNSizeof(const uint32_t* u, size_t n) {
    while (n > 0 && u[n - 1] == 0) --n;
    return n;
}

// Position of the highest set bit plus one, and 0 for zero. For {0, 5}: 64 - 29 = 35.
size_t MyCryptLib::BNBitLength(const uint32_t* u, size_t n) {
    n = BNSizeof(u, n);
    if (n == 0) return 0;
    return 32 * n - static_cast<size_t>(leadingZeros(u[n - 1]));
}

// bits must be 0..31; whole-word shifts are not covered. Bits pushed out of the top word are lost,
// so a caller that needs them saves them first, as BNDivide does.
void MyCryptLib::BNShiftLeft(uint32_t* w, const uint32_t* u, unsigned bits, size_t n) {
    // Handled apart because the code below would shift by 32, which is undefined.
    if (bits == 0) {
        BNSetEqual(w, u, n);
        return;
    }
    // Going from the top down lets w be u: the lower neighbour is still unshifted when it is read.
    for (size_t i = n; i-- > 0;) {
        uint32_t lower = i > 0 ? u[i - 1] >> (32 - bits) : 0;
        w[i] = (u[i] << bits) | lower;
    }
}

void MyCryptLib::BNShiftRight(uint32_t* w, const uint32_t* u, unsigned bits, size_t n) {
    if (bits == 0) {
        BNSetEqual(w, u, n);
        return;
    }
    // Going upwards here, for the same in-place use: the upper neighbour is read before it is
    // overwritten.
    for (size_t i = 0; i < n; ++i) {
        uint32_t upper = i + 1 < n ? u[i + 1] << (32 - bits) : 0;
        w[i] = (u[i] >> bits) | upper;
    }
}

// w takes 2n words and must not overlap u or v, because it is cleared before they are read.
void MyCryptLib::BNMultTmp(uint32_t* w, const uint32_t* u, const uint32_t* v, size_t n) {
    BNSetZero(w, 2 * n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t carry = 0;
        const uint64_t ui = u[i];
        if (ui == 0) continue;
        for (size_t j = 0; j < n; ++j) {
            // Cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
            uint64_t t = ui * v[j] + w[i + j] + carry;
            w[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        // A plain store is enough, as the earlier rows ended one word below this one.
        w[i + n] = static_cast<uint32_t>(carry);
    }
}

// Gives the same result as BNMultTmp(w, u, u, n) with about half the multiplications; w must not
// overlap u. For {3, 2}: the cross product 6 doubles to 12, the squares 9 and 4 are added, giving
// {9, 12, 4, 0}.
void MyCryptLib::BNSquare(uint32_t* w, const uint32_t* u, size_t n) {
    // Cross products once, doubled, then the squares on the diagonal.
    BNSetZero(w, 2 * n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t carry = 0;
        const uint64_t ui = u[i];
        for (size_t j = i + 1; j < n; ++j) {
            uint64_t t = ui * u[j] + w[i + j] + carry;
            w[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        w[i + n] = static_cast<uint32_t>(carry);
    }
    // No bit is lost at the top: twice the cross products is at most the square, which fits in 2n
    // words.
    uint32_t top = 0;
    for (size_t i = 0; i < 2 * n; ++i) {
        uint32_t next = w[i] >> 31;
        w[i] = (w[i] << 1) | top;
        top = next;
    }
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t sq = static_cast<uint64_t>(u[i]) * u[i];
        uint64_t lo = static_cast<uint64_t>(w[2 * i]) + static_cast<uint32_t>(sq) + carry;
        w[2 * i] = static_cast<uint32_t>(lo);
        uint64_t hi = static_cast<uint64_t>(w[2 * i + 1]) + (sq >> 32) + (lo >> 32);
        w[2 * i + 1] = static_cast<uint32_t>(hi);
        carry = hi >> 32;
    }
}

// One digit of the long division. u has n + 1 words, n is at least 2, v has its top bit set, and
// the top n words of u must be below v so that the digit fits one word. Returns the digit and
// leaves the remainder in u.
uint32_t MyCryptLib::BNDivideHelper(uint32_t* u, const uint32_t* v, size_t n) {
    const uint64_t base = 1ull << 32;
    uint64_t num = (static_cast<uint64_t>(u[n]) << 32) | u[n - 1];
    uint64_t qhat = num / v[n - 1];
    uint64_t rhat = num % v[n - 1];
    // The estimate from the top words can be too large; testing it against the next divisor word
    // leaves it at most one too high.
    while (qhat >= base || qhat * v[n - 2] > ((rhat << 32) | u[n - 2])) {
        --qhat;
        rhat += v[n - 1];
        // Once rhat reaches 2^32 the test cannot hold any more, and rhat << 32 would overflow.
        if (rhat >= base) break;
    }
    // u -= qhat * v
    int64_t k = 0;
    int64_t t = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t p = qhat * v[i];
        t = static_cast<int64_t>(u[i]) - k - static_cast<int64_t>(p & 0xFFFFFFFFull);
        u[i] = static_cast<uint32_t>(t);
        // k carries the high half of the product plus the borrow: t >> 32 is negative when the
        // word went below zero.
        k = static_cast<int64_t>(p >> 32) - (t >> 32);
    }
    t = static_cast<int64_t>(u[n]) - k;
    u[n] = static_cast<uint32_t>(t);
    if (t < 0) {
        // qhat was one too large: add v back.
        --qhat;
        uint64_t c = 0;
        for (size_t i = 0; i < n; ++i) {
            uint64_t s = static_cast<uint64_t>(u[i]) + v[i] + c;
            u[i] = static_cast<uint32_t>(s);
            c = s >> 32;
        }
        // The carry from adding v back cancels the borrow left in the top word.
        u[n] = static_cast<uint32_t>(u[n] + c);
    }
    return static_cast<uint32_t>(qhat);
}

// Writes udigits words to q and vdigits words to r; either may be null. Results are built in local
// arrays and copied last, so q or r may be the same array as an input. Returns -1 for a zero
// divisor or too many words, with the outputs untouched.
int MyCryptLib::BNDivide(uint32_t* q, uint32_t* r, const uint32_t* u, size_t udigits,
                         const uint32_t* v, size_t vdigits) {
    if (udigits > 2 * kMax || vdigits > 2 * kMax) return -1;
    const size_t n = BNSizeof(v, vdigits);
    if (n == 0) return -1;
    const size_t m = BNSizeof(u, udigits);
    uint32_t qt[2 * kMax] = {};
    uint32_t rt[2 * kMax] = {};
    // A dividend below the divisor is itself the remainder, and the quotient stays 0.
    if (m < n || (m == n && BNCompare(u, v, n) < 0)) {
        BNSetEqual(rt, u, m);
    } else if (n == 1) {
        // Single-word divisors go apart because BNDivideHelper reads v[n - 2]. rem stays below
        // v[0], so each quotient digit fits 32 bits.
        uint64_t rem = 0;
        for (size_t i = m; i-- > 0;) {
            uint64_t cur = (rem << 32) | u[i];
            qt[i] = static_cast<uint32_t>(cur / v[0]);
            rem = cur % v[0];
        }
        rt[0] = static_cast<uint32_t>(rem);
    } else {
        // Normalise so that the divisor's top bit is set.
        const unsigned s = static_cast<unsigned>(leadingZeros(v[n - 1]));
        uint32_t vn[2 * kMax];
        uint32_t un[2 * kMax + 1];
        BNShiftLeft(vn, v, s, n);
        // Keeps the bits that BNShiftLeft drops from the top word; s = 0 must not reach the shift
        // by 32.
        un[m] = s ? u[m - 1] >> (32 - s) : 0;
        BNShiftLeft(un, u, s, m);
        // Digits come from the top down, each call working on the remainder the previous one left
        // in un.
        for (size_t j = m - n + 1; j-- > 0;) qt[j] = BNDivideHelper(un + j, vn, n);
        // The remainder was scaled along with the divisor, so it is shifted back; the quotient
        // needs no change.
        BNShiftRight(rt, un, s, n);
    }
    if (q) BNSetEqual(q, qt, udigits);
    if (r) BNSetEqual(r, rt, vdigits);
    return 0;
}

uint32_t MyCryptLib::BNModdw(const uint32_t* u, uint32_t d, size_t n) {
    // A zero divisor yields 0, not an error.
    if (d == 0) return 0;
    uint64_t rem = 0;
    for (size_t i = n; i-- > 0;) rem = ((rem << 32) | u[i]) % d;
    return static_cast<uint32_t>(rem);
}

// x and y need not be below m, and a may be the same array as an input, since the product is
// formed in scratch first.
int MyCryptLib::BNModMult(uint32_t* a, const uint32_t* x, const uint32_t* y, const uint32_t* m,
                          size_t n) {
    if (n == 0 || n > kMax || BNIsZero(m, n)) return -1;
    uint32_t prod[2 * kMax];
    BNMultTmp(prod, x, y, n);
    return BNDivide(nullptr, a, prod, 2 * n, m, n);
}

namespace {

// -m^-1 mod 2^32 for an odd m0 (Newton's iteration doubles the correct bits).
uint32_t montgomeryInverse(uint32_t m0) {
    // An odd number is its own inverse modulo 8, so the start has 3 correct bits; the steps take
    // that to 6, 12, 24 and then past 32.
    uint32_t x = m0;
    for (int i = 0; i < 5; ++i) x *= 2 - m0 * x;
    return 0u - x;
}

// r = a * b / R mod m (R = 2^(32n)), a and b below m, m odd.
void montgomeryMultiply(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* m,
                        uint32_t minv, size_t n) {
    // Two words more than m, for the carries of the running sum.
    uint32_t t[kMax + 2] = {};
    for (size_t i = 0; i < n; ++i) {
        uint64_t c = 0;
        const uint64_t bi = b[i];
        for (size_t j = 0; j < n; ++j) {
            uint64_t s = static_cast<uint64_t>(t[j]) + a[j] * bi + c;
            t[j] = static_cast<uint32_t>(s);
            c = s >> 32;
        }
        uint64_t s = static_cast<uint64_t>(t[n]) + c;
        t[n] = static_cast<uint32_t>(s);
        t[n + 1] = static_cast<uint32_t>(s >> 32);
        // Chosen so that t + u * m has a zero low word and can be divided by 2^32 exactly.
        const uint64_t u = static_cast<uint32_t>(t[0] * minv);
        s = static_cast<uint64_t>(t[0]) + u * m[0];
        c = s >> 32;
        for (size_t j = 1; j < n; ++j) {
            s = static_cast<uint64_t>(t[j]) + u * m[j] + c;
            // Storing one word lower does that division. After n rounds the total division is by
            // R.
            t[j - 1] = static_cast<uint32_t>(s);
            c = s >> 32;
        }
        s = static_cast<uint64_t>(t[n]) + c;
        t[n - 1] = static_cast<uint32_t>(s);
        t[n] = t[n + 1] + static_cast<uint32_t>(s >> 32);
    }
    // The sum is below 2m, so one subtraction is enough; a set t[n] is cancelled by its borrow.
    if (t[n] || MyCryptLib::BNCompare(t, m, n) >= 0) MyCryptLib::BNSubtract(t, t, m, n);
    MyCryptLib::BNSetEqual(r, t, n);
}

}  // namespace

// y = x^e mod m, with all numbers n words long. y is written last and may be the same array as an
// input. Returns -1 for a zero modulus or a bad size.
int MyCryptLib::BNModExp(uint32_t* y, const uint32_t* x, const uint32_t* e, const uint32_t* m,
                         size_t n) {
    if (n == 0 || n > kMax || BNIsZero(m, n)) return -1;
    const size_t bits = BNBitLength(e, n);
    if (m[0] & 1) {
        // Montgomery form for odd moduli: no division per step.
        const uint32_t minv = montgomeryInverse(m[0]);
        uint32_t wide[2 * kMax] = {};
        uint32_t base[kMax], acc[kMax];
        BNDivide(nullptr, base, x, n, m, n);
        BNSetEqual(wide + n, base, n);
        BNDivide(nullptr, base, wide, 2 * n, m, n);  // x R mod m
        BNSetZero(wide, 2 * n);
        // Sets wide to R itself, which takes n + 1 words.
        wide[n] = 1;
        BNDivide(nullptr, acc, wide, n + 1, m, n);  // R mod m: one
        for (size_t i = bits; i-- > 0;) {
            montgomeryMultiply(acc, acc, acc, m, minv, n);
            // Bits from the top down: square each time, multiply on a 1. For e = 5 (101) acc goes
            // x, x^2, x^4, x^5.
            if ((e[i / 32] >> (i % 32)) & 1) montgomeryMultiply(acc, acc, base, m, minv, n);
        }
        uint32_t one[kMax] = {1};
        // Multiplying by a plain 1 divides by R once more, which leaves Montgomery form.
        montgomeryMultiply(y, acc, one, m, minv, n);
        return 0;
    }
    // An even modulus has no inverse modulo 2^32, so each step here divides instead.
    uint32_t base[kMax];
    uint32_t acc[kMax];
    uint32_t wide[2 * kMax];
    BNDivide(nullptr, base, x, n, m, n);  // the base may be larger than m
    BNSetEqualdw(acc, 1, n);
    if (BNIsEqualdw(m, 1, n)) BNSetZero(acc, n);
    for (size_t i = bits; i-- > 0;) {
        // The product needs its own double-width array, since BNSquare and BNMultTmp clear their
        // output first.
        BNSquare(wide, acc, n);
        BNDivide(nullptr, acc, wide, 2 * n, m, n);
        if ((e[i / 32] >> (i % 32)) & 1) {
            BNMultTmp(wide, acc, base, n);
            BNDivide(nullptr, acc, wide, 2 * n, m, n);
        }
    }
    BNSetEqual(y, acc, n);
    return 0;
}
