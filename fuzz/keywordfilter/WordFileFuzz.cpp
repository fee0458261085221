// Reads arbitrary bytes as a word file. Whatever loads must write back to a
// file that loads to the same words.
#include <cstdint>
#include <cstdlib>

#include "crypto/CBlowfish.h"
#include "keywordfilter/CIllegalDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CBlowfish bf("Tk7pQ2zM");
    CIllegalDataSet set;
    if (!set.LoadFromBuffer(data, size, bf)) return 0;
    auto again = set.SaveToBuffer(bf);
    if (!again) std::abort();
    CIllegalDataSet back;
    if (!back.LoadFromBuffer(reinterpret_cast<const unsigned char*>(again->data()), again->size(),
                             bf) ||
        back.records.size() != set.records.size())
        std::abort();
    for (size_t i = 0; i < set.records.size(); ++i)
        if (back.records[i].text != set.records[i].text ||
            back.records[i].kind != set.records[i].kind)
            std::abort();
    return 0;
}
