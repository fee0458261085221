// The application's keyword filter: one checking core with the built-in
// list and the word file "Word_410.rxw" (the Documents copy, else the
// resource copy), read with the shared cipher key (/crypto/sharedKey).
//
// Threads: made on first use (any thread); checks may then run on any number
// of threads at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "crypto/CBlowfish.h"
#include "keywordfilter/icheckillegal.h"

class LRUitily;

class LRCheckIllegalManager {
  public:
    static constexpr const char* kWordFileName = "Word_410.rxw";

    // The word file at wordFile (none when empty); a damaged Documents copy
    // is deleted, a damaged copy elsewhere only reported.
    LRCheckIllegalManager(const std::string& cipherKey, const std::string& wordFile,
                          bool deleteDamaged);
    // The shared instance: the key from the settings, the word file found
    // through the utility object.
    static LRCheckIllegalManager& checkIllegalManager();
    // The word file the shared instance reads: Documents, else the resources.
    static std::string wordFilePath(const LRUitily& utility);

    // True when the text holds a banned word; false for nil.
    bool checkIllegalWordWithString(const std::optional<std::string>& text);
    bool checkIllegalWordInMenWithC(const char* utf8);
    bool checkIllegalWordInFileWithC(const char* gb);
    // The GB 18030 bytes of the text; those of "" for nil.
    static std::string exchangeC(const std::optional<std::string>& text);

    // The answer of loading the word file (0, -4), or 1 when there was none.
    int wordFileResult() const { return wordFileResult_; }
    icheckillegal& core() { return *core_; }

  private:
    CBlowfish cipher_;
    std::unique_ptr<icheckillegal> core_;
    int wordFileResult_ = 1;
};
