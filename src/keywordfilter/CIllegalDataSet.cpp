// Layout (little-endian):
//   u8 header | i32 N | N x (u8 kind | u16 L | L enciphered bytes) | i32 checksum
// checksum = header + N + sum over records of (kind + each enciphered byte as
// a signed byte), wrapping at 32 bits. L and the checksum are not summed.
// Bytes after the checksum are ignored.
#include "keywordfilter/CIllegalDataSet.h"

#include "crypto/CBlowfish.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"

// Reads or writes depending on the cursor's mode. The result is this record's share of the
// checksum: its kind plus its enciphered bytes.
int64_t CIllegalData::Serialize(kwc::CStandardSerialize& cursor, const CBlowfish& cipher) {
    int64_t a = cursor.Serialize(kind);
    int64_t b = cursor.SerializeEncryptedString(text, cipher);
    return a + b;
}

int CIllegalDataSet::Serialize(kwc::CStandardSerialize& cursor, const CBlowfish& cipher) {
    using C = kwc::CStandardSerialize;
    if (cursor.mode() != C::kRead && cursor.mode() != C::kWrite) return -1;
    // The sum is kept unsigned because its overflow wraps by definition, while signed overflow
    // would be undefined.
    uint32_t sum = static_cast<uint32_t>(cursor.Serialize(header));
    if (cursor.mode() == C::kRead) {
        records.clear();
        int32_t n = 0;
        cursor.Serialize(n);
        if (cursor.failed() || n < 0) return -1;
        sum += static_cast<uint32_t>(n);
        // Each record needs at least 11 bytes: a damaged count stops here.
        for (int32_t i = 0; i < n; ++i) {
            // Records are appended one by one and nothing is reserved from n, so a damaged count
            // cannot ask for a huge allocation up front.
            CIllegalData record;
            int64_t r = record.Serialize(cursor, cipher);
            if (cursor.failed()) return -1;
            sum += static_cast<uint32_t>(r);
            records.push_back(std::move(record));
        }
        int32_t stored = 0;
        cursor.Serialize(stored);
        if (cursor.failed()) return -1;
        // On a mismatch the records read so far stay in the set, so callers must go by the result
        // and not by whether records is empty.
        return static_cast<uint32_t>(stored) == sum ? 1 : -1;
    }
    int32_t n = static_cast<int32_t>(records.size());
    cursor.Serialize(n);
    sum += static_cast<uint32_t>(n);
    // Works on a copy of each record, since Serialize takes its fields as modifiable. The order of
    // the writes must mirror the reading branch above.
    for (auto record : records) sum += static_cast<uint32_t>(record.Serialize(cursor, cipher));
    int32_t checksum = static_cast<int32_t>(sum);
    cursor.Serialize(checksum);
    return cursor.failed() ? -1 : 1;
}

bool CIllegalDataSet::LoadFromBuffer(const unsigned char* data, size_t size,
                                     const CBlowfish& cipher) {
    records.clear();
    // The cursor takes a 32-bit size, so a larger buffer is refused here before the cast could cut
    // its length.
    if (!data || size == 0 || size > UINT32_MAX) return false;
    kwc::CStandardSerialize cursor(kwc::CStandardSerialize::kRead, const_cast<unsigned char*>(data),
                                   static_cast<uint32_t>(size));
    return Serialize(cursor, cipher) != -1;
}

bool CIllegalDataSet::LoadFromFile(const std::string& path, const CBlowfish& cipher) {
    records.clear();
    auto bytes = platform::readFileBytes(path);
    if (!bytes || bytes->empty()) return false;
    return LoadFromBuffer(bytes->data(), bytes->size(), cipher);
}

std::optional<std::string> CIllegalDataSet::SaveToBuffer(const CBlowfish& cipher) const {
    // Header, count and checksum: a set without records takes 9 bytes. The exact size is worked
    // out first because the cursor writes into a buffer of fixed length.
    size_t size = 1 + 4 + 4;
    for (auto& r : records) {
        // This limit also keeps the cast to unsigned short below from losing bits.
        if (r.text.size() > 65526) return std::nullopt;
        size += 1 + 2 + CBlowfish::EncryptedLength(static_cast<unsigned short>(r.text.size()));
    }
    if (size > UINT32_MAX) return std::nullopt;
    std::string out(size, '\0');
    kwc::CStandardSerialize cursor(kwc::CStandardSerialize::kWrite,
                                   reinterpret_cast<unsigned char*>(out.data()),
                                   static_cast<uint32_t>(size));
    // Serialize is not const, as the same routine fills the members when reading, so this const
    // method has to run it on a copy.
    CIllegalDataSet copy = *this;
    if (copy.Serialize(cursor, cipher) != 1) return std::nullopt;
    return out;
}

bool CIllegalDataSet::SaveToFile(const std::string& path, const CBlowfish& cipher) const {
    auto bytes = SaveToBuffer(cipher);
    if (!bytes) {
        RC_LOGW("CIllegalDataSet: a word is too long for the word file");
        return false;
    }
    return platform::writeFileAtomically(path, *bytes);
}
