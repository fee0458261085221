// One banned word and its matching and masking.
//
// Matching is sound: the word is found wherever it occurs, starting at any
// character boundary of the text (walked forward from its start in the
// text's encoding), with ASCII letters compared without regard to case only
// where they stand as characters of their own (never the trail byte of a
// double-byte character). Masking overwrites exact byte occurrences.
//
// Threads: immutable after SetWord; any number of threads may match at once.
#pragma once

#include <optional>
#include <string>

enum class WordEncoding { Utf8, Gb18030 };

class CIllegalWord {
  public:
    // 0; -2 for an empty text (no word kept).
    int SetWord(const char* text);
    bool isNull() const { return !word_.has_value(); }
    const std::string& word() const { return *word_; }

    // 0 when the word occurs in text, 1 when not (and for a null word).
    int MatchWord(const char* text, WordEncoding encoding) const;
    // Overwrites every exact occurrence with '*' bytes, left to right,
    // searching on after each one. 1 when one was masked or the word is
    // null; 0 when none occurs.
    int MaskWord(char* text) const;

  private:
    std::optional<std::string> word_;
};
