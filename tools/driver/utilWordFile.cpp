// driver util wordfile --write OUT WORD...: writes a word file of banned
// words (kind 5, GB 18030, enciphered with the shared cipher key).
#include <cstdio>

#include "crypto/CBlowfish.h"
#include "keywordfilter/CIllegalDataSet.h"
#include "platform/foundation/TextCodec.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

int runWordFile(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[0] != "--write") {
        std::fprintf(stderr, "usage: driver util wordfile --write OUT WORD...\n");
        return 2;
    }
    CIllegalDataSet set;
    set.header = 1;
    for (size_t i = 2; i < args.size(); ++i) {
        auto word = platform::fromUtf8Strict(args[i], "GB18030");
        if (!word) {
            std::fprintf(stderr, "driver util wordfile: word %zu is not UTF-8\n", i - 1);
            return 1;
        }
        set.records.push_back(CIllegalData{CIllegalData::kBannedWord, *word});
    }
    CBlowfish cipher;  // the shared key setting
    if (!set.SaveToFile(args[1], cipher)) {
        std::fprintf(stderr, "driver util wordfile: cannot write %s\n", args[1].c_str());
        return 1;
    }
    std::printf("wrote %s: %zu words\n", args[1].c_str(), set.records.size());
    return 0;
}

UtilCommandRegistration reg({"wordfile", "--write OUT WORD...",
                             "Writes a keyword word file with the given words, enciphered with "
                             "the shared cipher key setting.",
                             runWordFile});

}  // namespace
}  // namespace driver
