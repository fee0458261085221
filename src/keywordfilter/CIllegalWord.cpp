/*
 * Holds one banned word and looks for it in text, or overwrites it there with asterisks. Matching
 * walks the text by whole characters of the given encoding, so a hit cannot begin on the trailing
 * byte of a well-formed character. ASCII letters match in either case, other characters byte for
 * byte.
 */
#include "keywordfilter/CIllegalWord.h"

#include <cstring>

namespace {

unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Length of the character that starts at p (n bytes left), at least 1.
size_t charLength(const unsigned char* p, size_t n, WordEncoding enc) {
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    if (enc == WordEncoding::Utf8) {
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Cut-off or malformed sequences count as one byte, so a scan still advances and stays
        // within the text.
        if (len > n) return 1;
        for (size_t i = 1; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80) return 1;
        return len;
    }
    if (c >= 0x81 && c <= 0xFE && n >= 2) {
        unsigned char d = p[1];
        // In GB 18030 a digit as second byte marks a four-byte character.
        if (d >= 0x30 && d <= 0x39) {
            if (n >= 4 && p[2] >= 0x81 && p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39) return 4;
            return 1;
        }
        if (d >= 0x40 && d <= 0xFE && d != 0x7F) return 2;
    }
    return 1;
}

// Does word w (m bytes) occur at text position p, character by character?
bool matchesAt(const unsigned char* t, size_t n, const unsigned char* w, size_t m,
               WordEncoding enc) {
    size_t i = 0;
    while (i < m) {
        if (i >= n) return false;
        size_t len = charLength(t + i, n - i, enc);
        if (len == 1 && t[i] < 0x80) {
            if (fold(t[i]) != fold(w[i])) return false;
        } else {
            // A text character reaching past the word's end is no match, so a word cannot end in
            // the middle of one. Whole multibyte characters are compared unfolded: 81 41 and 81 61
            // differ although 41 and 61 are A and a.
            if (i + len > m || std::memcmp(t + i, w + i, len) != 0) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace

int CIllegalWord::SetWord(const char* text) {
    // Clearing first means a refused text leaves no word at all, and MatchWord then reports no
    // match.
    word_.reset();
    if (!text || !*text) return -2;
    word_ = std::string(text);
    return 0;
}

int CIllegalWord::MatchWord(const char* text, WordEncoding enc) const {
    if (!word_ || !text) return 1;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* w = reinterpret_cast<const unsigned char*>(word_->data());
    const size_t m = word_->size();
    const size_t n = std::strlen(text);
    for (size_t p = 0; p + m <= n; p += charLength(t + p, n - p, enc))
        if (matchesAt(t + p, n - p, w, m, enc)) return 0;
    return 1;
}

int CIllegalWord::MaskWord(char* text) const {
    if (!word_) return 1;
    if (!text) return 0;
    const size_t m = word_->size();
    char* hit = std::strstr(text, word_->c_str());
    if (!hit) return 0;
    while (hit) {
        // One asterisk per byte keeps the text's length. SetWord refuses empty words, so m is at
        // least 1 and the search moves forward.
        std::memset(hit, '*', m);
        hit = std::strstr(hit + m, word_->c_str());
    }
    return 1;
}
