// The keyword filter's checking core: a built-in word list (UTF-8, matched
// against UTF-8 text) and the word file's list (GB 18030, matched against
// GB 18030 text).
//
// Threads: LoadWordTable before the core is shared; afterwards every
// operation may be called from any thread (the file list is guarded).
#pragma once

#include <memory>

class CBlowfish;

class icheckillegal {
  public:
    virtual ~icheckillegal() = default;
    // 0.
    virtual int LoadWordTable(const char* const* words, int count) = 0;
    // 0; -4 when the file is unreadable or damaged (deleted when deleteDamaged).
    virtual int LoadWordFile(const char* path, bool deleteDamaged = true) = 0;
    // 0 when a listed word occurs in text, 1 when the text is clean.
    virtual int CheckIllegalWord(const char* utf8, const char* gb) = 0;
    virtual int CheckIllegalWordInFile(const char* gb) = 0;
    virtual int CheckIllegalWordInMem(const char* utf8) = 0;
    virtual void MaskIllegalWord(char* utf8, char* gb) = 0;
    virtual void MaskIllegalWordInFile(char* gb) = 0;
    virtual void MaskIllegalWordInMem(char* utf8) = 0;
    virtual size_t FileWordCount() = 0;
};

// The word file is read with the given cipher, which must outlive the core.
std::unique_ptr<icheckillegal> CreateCheckIllegal(const CBlowfish& cipher);
