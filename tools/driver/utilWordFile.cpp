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

// Gathers all the words in memory and writes the file in one call at the end. A word that fails to
// convert returns before that call, so a bad argument leaves an existing output file as it was.
int runWordFile(const Args& args) {
    const std::string out = args.text("--write");
    CIllegalDataSet set;
    set.header = 1;
    const auto& words = args.arguments();
    for (size_t i = 0; i < words.size(); ++i) {
        // The strict conversion gives no value for malformed input. The message counts from 1, so
        // a failure at index 0 is reported as word 1.
        auto word = platform::fromUtf8Strict(words[i], "GB18030");
        if (!word) return args.failure("word " + std::to_string(i + 1) + " is not UTF-8");
        // Records keep the order of the arguments, and a word given twice is stored twice.
        set.records.push_back(CIllegalData{CIllegalData::kBannedWord, *word});
    }
    CBlowfish cipher;  // the shared key setting
    if (!set.SaveToFile(out, cipher)) return args.failure("cannot write " + out);
    std::printf("wrote %s: %zu words\n", out.c_str(), set.records.size());
    return 0;
}

UtilCommandRegistration utilWordFileRegistration({
    .name = "wordfile",
    .summary = "writes a word file of banned words",
    .about = "Writes a keyword word file with the given words (kind 5, GB 18030), enciphered "
             "with the shared cipher key setting.",
    .options = Options()
                   .moreArguments("WORD", "a banned word")
                   .text("--write", "OUT", "the file to write")
                   .required()
                   .nonEmpty(),
    .run = runWordFile,
});

}  // namespace
}  // namespace driver
