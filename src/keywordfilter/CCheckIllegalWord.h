// The checking core over two word lists. The memory list is filled before
// the core is shared and then only read; the file list is replaced whole by
// LoadWordFile and read under its lock.
//
// Threads: see icheckillegal.h.
#pragma once

#include <vector>

#include "keywordfilter/CIllegalWord.h"
#include "keywordfilter/icheckillegal.h"
#include "platform/foundation/Mutex.h"

class CCheckIllegalWord final : public icheckillegal {
  public:
    explicit CCheckIllegalWord(const CBlowfish& cipher) : cipher_(cipher) {}

    int LoadWordTable(const char* const* words, int count) override;
    int LoadWordFile(const char* path, bool deleteDamaged = true) override;
    int CheckIllegalWord(const char* utf8, const char* gb) override;
    int CheckIllegalWordInFile(const char* gb) override;
    int CheckIllegalWordInMem(const char* utf8) override;
    void MaskIllegalWord(char* utf8, char* gb) override;
    void MaskIllegalWordInFile(char* gb) override;
    void MaskIllegalWordInMem(char* utf8) override;
    size_t FileWordCount() override;

  private:
    const CBlowfish& cipher_;
    std::vector<CIllegalWord> memory_;
    platform::Mutex fileMutex_;
    std::vector<CIllegalWord> file_ GUARDED_BY(fileMutex_);
};
