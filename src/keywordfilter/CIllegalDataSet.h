// The word file "Word_410.rxw": a header byte, a record count, the records
// (kind, then the word in GB 18030 enciphered as one CBlowfish message) and
// a checksum over all of them. See CIllegalDataSet.cpp for the layout.
//
// Threads: plain data; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keywordfilter/CStandardSerialize.h"

class CBlowfish;

class CIllegalData {
  public:
    static constexpr uint8_t kBannedWord = 5;  // the only kind the filter uses

    uint8_t kind = 0;
    std::string text;  // the deciphered word (GB 18030)

    int64_t Serialize(kwc::CStandardSerialize& cursor, const CBlowfish& cipher);
};

class CIllegalDataSet {
  public:
    uint8_t header = 0;
    std::vector<CIllegalData> records;

    // True when the whole file was read with a matching checksum.
    bool LoadFromFile(const std::string& path, const CBlowfish& cipher);
    bool LoadFromBuffer(const unsigned char* data, size_t size, const CBlowfish& cipher);
    // 1, or -1 when the data cannot be read or the checksum differs.
    int Serialize(kwc::CStandardSerialize& cursor, const CBlowfish& cipher);

    // The file bytes of this set; nullopt when a word is too long.
    std::optional<std::string> SaveToBuffer(const CBlowfish& cipher) const;
    bool SaveToFile(const std::string& path, const CBlowfish& cipher) const;
};
