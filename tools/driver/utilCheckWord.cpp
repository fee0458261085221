// driver util checkword [--wordfile F] TEXT: checks a text against the
// built-in list and the word file. Prints "illegal" (exit 1) or "clean".
#include <cstdio>

#include "keywordfilter/LRCheckIllegalManager.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

int runCheckWord(const std::vector<std::string>& argsIn) {
    auto args = argsIn;
    std::string wordFile;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--wordfile") continue;
        wordFile = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: driver util checkword [--wordfile F] TEXT\n");
        return 2;
    }
    // A file named on the command line is the user's: reported, never deleted.
    LRCheckIllegalManager m(platform::Settings::instance().getString("/crypto/sharedKey"), wordFile,
                            false);
    if (m.wordFileResult() == -4) {
        std::fprintf(stderr, "driver util checkword: word file %s is damaged; built-in list only\n",
                     wordFile.c_str());
    }
    bool illegal = m.checkIllegalWordWithString(args[0]);
    std::printf("%s\n", illegal ? "illegal" : "clean");
    return illegal ? 1 : 0;
}

UtilCommandRegistration reg({"checkword", "[--wordfile F] TEXT",
                             "Checks TEXT against the built-in word list and the word file F; "
                             "prints illegal (exit 1) or clean (exit 0).",
                             runCheckWord});

}  // namespace
}  // namespace driver
