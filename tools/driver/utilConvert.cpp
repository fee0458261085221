// driver util convert --to hant|hans TEXT: simplified <-> traditional
// through the code tables.
#include <cstdio>

#include "model/text/LanguageConversion.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

int runConvert(const Args& args) {
    const std::string to = args.text("--to");
    const std::string text = args.argument(0);
    // The option is required and limited to hant and hans, so everything but hant here means hans.
    // A third choice would need its own branch, or it would silently be simplified.
    std::string out = to == "hant" ? model::gbToBig5(text) : model::big5ToGb(text);
    std::printf("%s\n", out.c_str());
    return 0;
}

// The choices listed here are the strings runConvert compares with, so both places have to change
// together.
UtilCommandRegistration utilConvertRegistration({
    .name = "convert",
    .summary = "simplified <-> traditional ideographs",
    .about = "Prints TEXT with its simplified ideographs made traditional (hant) or its "
             "traditional ones simplified (hans).",
    .options = Options()
                   .argument("TEXT", "the text")
                   .choice("--to", {"hant", "hans"}, "traditional or simplified")
                   .required(),
    .run = runConvert,
});

}  // namespace
}  // namespace driver
