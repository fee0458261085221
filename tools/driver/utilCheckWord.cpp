// driver util checkword [--wordfile F] TEXT: checks a text against the
// built-in list and the word file. Prints "illegal" (exit 1) or "clean".
#include <unistd.h>

#include <cstdio>

#include "keywordfilter/LRCheckIllegalManager.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

int runCheckWord(const Args& args) {
    const std::string wordFile = args.text("--wordfile");
    // A file that is not there or cannot be opened is not a damaged one.
    const bool readable = wordFile.empty() || ::access(wordFile.c_str(), R_OK) == 0;
    if (!readable)
        std::fprintf(stderr,
                     "driver util checkword: word file %s is missing or unreadable; built-in "
                     "list only\n",
                     wordFile.c_str());
    // A file named on the command line is the user's: reported, never deleted.
    LRCheckIllegalManager m(platform::Settings::instance().getString("/crypto/sharedKey"),
                            readable ? wordFile : std::string(), false);
    if (readable && m.wordFileResult() == -4) {
        std::fprintf(stderr, "driver util checkword: word file %s is damaged; built-in list only\n",
                     wordFile.c_str());
    }
    bool illegal = m.checkIllegalWordWithString(args.argument(0));
    std::printf("%s\n", illegal ? "illegal" : "clean");
    return illegal ? 1 : 0;
}

UtilCommandRegistration utilCheckWordRegistration({
    .name = "checkword",
    .summary = "checks a text against the banned words",
    .about = "Checks TEXT against the built-in word list and the word file; prints illegal "
             "(exit 1) or clean (exit 0). A word file that is missing, unreadable or damaged is "
             "reported, and the built-in list alone is used.",
    .options = Options()
                   .argument("TEXT", "the text to check")
                   .text("--wordfile", "FILE", "a word file (driver util wordfile writes one)"),
    .run = runCheckWord,
});

}  // namespace
}  // namespace driver
