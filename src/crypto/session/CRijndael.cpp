// Rijndael with the usual four 32-bit lookup tables per direction. The tables
// are computed at compile time from the field arithmetic, so no constant is
// typed in by hand. Column words are big-endian: row 0 in the top byte.
#include "crypto/session/CRijndael.h"

#include <array>
#include <cstring>

namespace {

// Multiplies by 2 in the AES field: a bit leaving the top is folded back as 0x1B, so 0x80 becomes
// 0x1B.
constexpr uint8_t xtime(uint8_t x) {
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Shift-and-add multiplication in which addition is XOR: a doubles each turn and is added where b
// has a 1 bit.
constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t rotl8(uint8_t x, int n) {
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// s and si are the S-box and its inverse. te and td join the substitution with the column mixing,
// one table per row, so a round needs only lookups and XORs. rcon holds the key schedule's round
// constants in the top byte.
struct Tables {
    uint8_t s[256];
    uint8_t si[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
    uint32_t rcon[32];
};

// n must not be 0, as the other shift would then be by 32; makeTables avoids that case.
constexpr uint32_t ror(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

constexpr Tables makeTables() {
    Tables t{};
    // Inverses through powers of the generator 3: inv(3^k) = 3^(255 - k).
    uint8_t exp[256] = {}, log[256] = {};
    uint8_t g = 1;
    // Stops at 254 because 3^255 is 1 again and would overwrite log[1].
    for (int k = 0; k < 255; ++k) {
        exp[k] = g;
        log[g] = static_cast<uint8_t>(k);
        g = static_cast<uint8_t>(g ^ xtime(g));  // g * 3
    }
    for (int x = 0; x < 256; ++x) {
        // Zero has no inverse and maps to 0. The modulo is for x = 1: log is 0, and index 255 must
        // wrap to exp[0].
        uint8_t b = x == 0 ? 0 : exp[(255 - log[x]) % 255];
        uint8_t s =
            static_cast<uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
        t.s[x] = s;
        t.si[s] = static_cast<uint8_t>(x);
    }
    // Needs a loop of its own, since si is filled in S-box order and is complete only after the
    // loop above.
    for (int x = 0; x < 256; ++x) {
        uint8_t s = t.s[x];
        uint32_t e =
            (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | gmul(s, 3);
        uint8_t si = t.si[x];
        uint32_t d = (uint32_t(gmul(si, 14)) << 24) | (uint32_t(gmul(si, 9)) << 16) |
                     (uint32_t(gmul(si, 13)) << 8) | gmul(si, 11);
        for (int k = 0; k < 4; ++k) {
            // The table for row k is the first one rotated by k bytes. For x = 0, s is 0x63, so
            // te[0] holds 0xC66363A5 and te[1] holds 0xA5C66363.
            t.te[k][x] = k ? ror(e, 8 * k) : e;
            t.td[k][x] = k ? ror(d, 8 * k) : d;
        }
    }
    uint8_t r = 1;
    // The longest schedule, a 16-byte key with 32-byte blocks, has 120 words and uses index 28 at
    // most.
    for (int i = 0; i < 32; ++i) {
        t.rcon[i] = uint32_t(r) << 24;
        r = xtime(r);
    }
    return t;
}

constexpr Tables T = makeTables();
// Checks known S-box values during the build, so a slip in the field arithmetic does not compile.
static_assert(T.s[0] == 0x63 && T.s[0x53] == 0xED && T.si[0x63] == 0);

inline uint32_t load(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline uint32_t subWord(uint32_t w) {
    return (uint32_t(T.s[w >> 24]) << 24) | (uint32_t(T.s[(w >> 16) & 0xFF]) << 16) |
           (uint32_t(T.s[(w >> 8) & 0xFF]) << 8) | T.s[w & 0xFF];
}

// InvMixColumns of one column word, through the decryption tables.
inline uint32_t invMix(uint32_t w) {
    // The td tables start with the inverse S-box; going through s first cancels it and leaves just
    // the mixing.
    return T.td[0][T.s[w >> 24]] ^ T.td[1][T.s[(w >> 16) & 0xFF]] ^ T.td[2][T.s[(w >> 8) & 0xFF]] ^
           T.td[3][T.s[w & 0xFF]];
}

// Row shifts by block width: 4 and 6 columns shift by 1, 2, 3; 8 by 1, 3, 4.
template <int Nb>
constexpr int shift(int row) {
    return Nb == 8 ? (row == 1 ? 1 : row == 2 ? 3 : 4) : row;
}

// Encrypts one block of Nb columns. rk must hold Nb * (rounds + 1) words. The whole input is
// loaded before any output is stored, so in and out may be the same buffer.
template <int Nb>
void encryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    constexpr int c1 = shift<Nb>(1), c2 = shift<Nb>(2), c3 = shift<Nb>(3);
    uint32_t s[Nb], t[Nb];
    for (int j = 0; j < Nb; ++j) s[j] = load(in + 4 * j) ^ rk[j];
    for (int r = 1; r < rounds; ++r) {
        rk += Nb;
        // Row r of the new column j comes from column j + shift(r), which does the row shift as
        // part of the lookup.
        for (int j = 0; j < Nb; ++j)
            t[j] = T.te[0][s[j] >> 24] ^ T.te[1][(s[(j + c1) % Nb] >> 16) & 0xFF] ^
                   T.te[2][(s[(j + c2) % Nb] >> 8) & 0xFF] ^ T.te[3][s[(j + c3) % Nb] & 0xFF] ^
                   rk[j];
        // The new columns are built in t because each one reads four old ones.
        std::memcpy(s, t, sizeof(s));
    }
    rk += Nb;
    for (int j = 0; j < Nb; ++j) {
        // The last round has no column mixing, so it uses the plain S-box.
        uint32_t v = (uint32_t(T.s[s[j] >> 24]) << 24) |
                     (uint32_t(T.s[(s[(j + c1) % Nb] >> 16) & 0xFF]) << 16) |
                     (uint32_t(T.s[(s[(j + c2) % Nb] >> 8) & 0xFF]) << 8) |
                     T.s[s[(j + c3) % Nb] & 0xFF];
        store(out + 4 * j, v ^ rk[j]);
    }
}

template <int Nb>
void decryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    // Decryption shifts the rows the other way. Nb minus the shift keeps the index positive: 7, 5
    // and 4 for eight columns.
    constexpr int c1 = Nb - shift<Nb>(1), c2 = Nb - shift<Nb>(2), c3 = Nb - shift<Nb>(3);
    uint32_t s[Nb], t[Nb];
    for (int j = 0; j < Nb; ++j) s[j] = load(in + 4 * j) ^ rk[j];
    for (int r = 1; r < rounds; ++r) {
        // The keys are read forwards here too, because MakeKey stores the decryption schedule in
        // reverse round order.
        rk += Nb;
        for (int j = 0; j < Nb; ++j)
            t[j] = T.td[0][s[j] >> 24] ^ T.td[1][(s[(j + c1) % Nb] >> 16) & 0xFF] ^
                   T.td[2][(s[(j + c2) % Nb] >> 8) & 0xFF] ^ T.td[3][s[(j + c3) % Nb] & 0xFF] ^
                   rk[j];
        std::memcpy(s, t, sizeof(s));
    }
    rk += Nb;
    for (int j = 0; j < Nb; ++j) {
        uint32_t v = (uint32_t(T.si[s[j] >> 24]) << 24) |
                     (uint32_t(T.si[(s[(j + c1) % Nb] >> 16) & 0xFF]) << 16) |
                     (uint32_t(T.si[(s[(j + c2) % Nb] >> 8) & 0xFF]) << 8) |
                     T.si[s[(j + c3) % Nb] & 0xFF];
        store(out + 4 * j, v ^ rk[j]);
    }
}

// The AES block (4 columns) written out, the common case.
void encryptBlock4(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    // Same steps as encryptBlock<4>, with the column indices resolved by hand; a change to one
    // must be made in the other.
    uint32_t s0 = load(in) ^ rk[0], s1 = load(in + 4) ^ rk[1], s2 = load(in + 8) ^ rk[2],
             s3 = load(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        const uint32_t t0 = T.te[0][s0 >> 24] ^ T.te[1][(s1 >> 16) & 0xFF] ^
                            T.te[2][(s2 >> 8) & 0xFF] ^ T.te[3][s3 & 0xFF] ^ rk[0];
        const uint32_t t1 = T.te[0][s1 >> 24] ^ T.te[1][(s2 >> 16) & 0xFF] ^
                            T.te[2][(s3 >> 8) & 0xFF] ^ T.te[3][s0 & 0xFF] ^ rk[1];
        const uint32_t t2 = T.te[0][s2 >> 24] ^ T.te[1][(s3 >> 16) & 0xFF] ^
                            T.te[2][(s0 >> 8) & 0xFF] ^ T.te[3][s1 & 0xFF] ^ rk[2];
        const uint32_t t3 = T.te[0][s3 >> 24] ^ T.te[1][(s0 >> 16) & 0xFF] ^
                            T.te[2][(s1 >> 8) & 0xFF] ^ T.te[3][s2 & 0xFF] ^ rk[3];
        // Assigned together at the end, since each t reads all four old columns.
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return (uint32_t(T.s[a >> 24]) << 24) | (uint32_t(T.s[(b >> 16) & 0xFF]) << 16) |
               (uint32_t(T.s[(c >> 8) & 0xFF]) << 8) | T.s[d & 0xFF];
    };
    store(out, last(s0, s1, s2, s3) ^ rk[0]);
    store(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
    store(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
    store(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

void decryptBlock4(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    uint32_t s0 = load(in) ^ rk[0], s1 = load(in + 4) ^ rk[1], s2 = load(in + 8) ^ rk[2],
             s3 = load(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        // Rows come from the columns to the left: column 0 takes s0, s3, s2, s1, where encryption
        // takes s0, s1, s2, s3.
        const uint32_t t0 = T.td[0][s0 >> 24] ^ T.td[1][(s3 >> 16) & 0xFF] ^
                            T.td[2][(s2 >> 8) & 0xFF] ^ T.td[3][s1 & 0xFF] ^ rk[0];
        const uint32_t t1 = T.td[0][s1 >> 24] ^ T.td[1][(s0 >> 16) & 0xFF] ^
                            T.td[2][(s3 >> 8) & 0xFF] ^ T.td[3][s2 & 0xFF] ^ rk[1];
        const uint32_t t2 = T.td[0][s2 >> 24] ^ T.td[1][(s1 >> 16) & 0xFF] ^
                            T.td[2][(s0 >> 8) & 0xFF] ^ T.td[3][s3 & 0xFF] ^ rk[2];
        const uint32_t t3 = T.td[0][s3 >> 24] ^ T.td[1][(s2 >> 16) & 0xFF] ^
                            T.td[2][(s1 >> 8) & 0xFF] ^ T.td[3][s0 & 0xFF] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return (uint32_t(T.si[a >> 24]) << 24) | (uint32_t(T.si[(b >> 16) & 0xFF]) << 16) |
               (uint32_t(T.si[(c >> 8) & 0xFF]) << 8) | T.si[d & 0xFF];
    };
    store(out, last(s0, s3, s2, s1) ^ rk[0]);
    store(out + 4, last(s1, s0, s3, s2) ^ rk[1]);
    store(out + 8, last(s2, s1, s0, s3) ^ rk[2]);
    store(out + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

// Lengths are in bytes; keys and blocks allow the same three sizes independently.
bool validLength(int n) {
    return n == 16 || n == 24 || n == 32;
}

}  // namespace

CRijndael::CRijndael() {
    Wipe();
}

CRijndael::~CRijndael() {
    Wipe();
}

// Clears both key schedules and the chaining values, and marks the object as having no key, so the
// cipher methods return 0 until the next MakeKey.
void CRijndael::Wipe() {
    // Writing through volatile keeps the compiler from dropping the stores as dead, which matters
    // in the destructor.
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(ek_);
    for (size_t i = 0; i < sizeof(ek_); ++i) p[i] = 0;
    p = reinterpret_cast<volatile uint8_t*>(dk_);
    for (size_t i = 0; i < sizeof(dk_); ++i) p[i] = 0;
    std::memset(chain0_, 0, sizeof(chain0_));
    std::memset(chain_, 0, sizeof(chain_));
    keySet_ = false;
}

// Sets up both schedules and the chaining value. Returns 0 on a null key or a bad length; that
// check comes before Wipe, so an earlier key then stays in use. key must hold keyLength bytes and
// chain, if given, blockLength bytes.
int CRijndael::MakeKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockLength) {
    if (!key || !validLength(keyLength) || !validLength(blockLength)) return 0;
    Wipe();
    const int nk = keyLength / 4;
    const int nb = blockLength / 4;
    // The larger of the two sizes decides: 10 rounds for 16-byte key and block, 14 if either is 32
    // bytes.
    rounds_ = (nk > nb ? nk : nb) + 6;
    blockWords_ = nb;
    blockBytes_ = blockLength;
    // One round key per round plus one for the initial XOR: 4 * 11 = 44 words in the smallest
    // case.
    const int total = nb * (rounds_ + 1);
    for (int i = 0; i < nk; ++i) ek_[i] = load(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        uint32_t temp = ek_[i - 1];
        // The first word of each key-length group is rotated by a byte, substituted and given a
        // round constant. Keys of 32 bytes get one more substitution in the middle of the group.
        if (i % nk == 0)
            temp = subWord((temp << 8) | (temp >> 24)) ^ T.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = subWord(temp);
        ek_[i] = ek_[i - nk] ^ temp;
    }
    // Decryption keys: the rounds in reverse order, the inner ones through
    // InvMixColumns.
    for (int r = 0; r <= rounds_; ++r)
        for (int j = 0; j < nb; ++j) {
            uint32_t w = ek_[(rounds_ - r) * nb + j];
            // decryptBlock mixes the columns before it adds the round key, so the inner keys must
            // be mixed too. The first and last keys are added without mixing and stay plain.
            dk_[r * nb + j] = (r == 0 || r == rounds_) ? w : invMix(w);
        }
    // Without a chain the value stays at the zeros Wipe left. chain0_ keeps the start value for
    // ResetChain.
    if (chain) std::memcpy(chain0_, chain, static_cast<size_t>(blockLength));
    std::memcpy(chain_, chain0_, sizeof(chain_));
    keySet_ = true;
    return 1;
}

// Returns to the start value given to MakeKey, so that a new message can be processed without
// rebuilding the schedules.
void CRijndael::ResetChain() {
    std::memcpy(chain_, chain0_, sizeof(chain_));
}

// Handles a single block without touching the chaining value. Returns 0 if no key is set, leaving
// out unwritten.
int CRijndael::EncryptBlock(const uint8_t* in, uint8_t* out) const {
    if (!keySet_) return 0;
    switch (blockWords_) {
        case 4:
            encryptBlock4(ek_, rounds_, in, out);
            break;
        case 6:
            encryptBlock<6>(ek_, rounds_, in, out);
            break;
        // Eight columns: MakeKey admits only 4, 6 and 8.
        default:
            encryptBlock<8>(ek_, rounds_, in, out);
            break;
    }
    return 1;
}

// Uses dk_, where EncryptBlock uses ek_; both come from the same MakeKey call.
int CRijndael::DecryptBlock(const uint8_t* in, uint8_t* out) const {
    if (!keySet_) return 0;
    switch (blockWords_) {
        case 4:
            decryptBlock4(dk_, rounds_, in, out);
            break;
        case 6:
            decryptBlock<6>(dk_, rounds_, in, out);
            break;
        default:
            decryptBlock<8>(dk_, rounds_, in, out);
            break;
    }
    return 1;
}

// Decrypts n bytes, a whole number of blocks, and returns 0 for anything else before writing
// output. In CBC and CFB the chaining value carries over to the next call, so a long message can
// be passed in pieces; call ResetChain before starting another.
int CRijndael::Decrypt(const uint8_t* in, uint8_t* out, size_t n, int mode) {
    const size_t b = static_cast<size_t>(blockBytes_);
    // keySet_ is tested first, so the modulo runs only once MakeKey has set a block size.
    if (!keySet_ || n % b != 0 || (mode != ECB && mode != CBC && mode != CFB)) return 0;
    uint8_t cipher[4 * kMaxBlockWords];
    uint8_t tmp[4 * kMaxBlockWords];
    for (size_t off = 0; off < n; off += b) {
        std::memcpy(cipher, in + off, b);  // in and out may overlap
        if (mode == ECB) {
            DecryptBlock(cipher, out + off);
        } else if (mode == CBC) {
            DecryptBlock(cipher, tmp);
            for (size_t i = 0; i < b; ++i) out[off + i] = tmp[i] ^ chain_[i];
            // The chain takes the saved ciphertext, because the output may already have replaced
            // it in the input buffer.
            std::memcpy(chain_, cipher, b);
        } else {
            // CFB runs the cipher forwards even to decrypt: the encrypted chain is a key stream
            // XORed onto the data, a full block at a time.
            EncryptBlock(chain_, tmp);
            for (size_t i = 0; i < b; ++i) out[off + i] = tmp[i] ^ cipher[i];
            std::memcpy(chain_, cipher, b);
        }
    }
    return 1;
}
