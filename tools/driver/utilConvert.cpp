// driver util convert --to hant|hans TEXT: simplified <-> traditional
// through the code tables.
#include <cstdio>

#include "model/text/LanguageConversion.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

int runConvert(const std::vector<std::string>& args) {
    std::string to = option(args, "--to");
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--to") {
            ++i;
            continue;
        }
        text = args[i];
    }
    if ((to != "hant" && to != "hans") || text.empty()) {
        std::fprintf(stderr, "usage: driver util convert --to hant|hans TEXT\n");
        return 2;
    }
    std::string out = to == "hant" ? model::gbToBig5(text) : model::big5ToGb(text);
    std::printf("%s\n", out.c_str());
    return 0;
}

UtilCommandRegistration reg({"convert", "--to hant|hans TEXT",
                             "Prints TEXT with its simplified ideographs made traditional (hant) "
                             "or its traditional ones simplified (hans).",
                             runConvert});

}  // namespace
}  // namespace driver
