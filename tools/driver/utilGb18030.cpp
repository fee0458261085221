// driver util gb18030 --encode TEXT | --decode HEX: the wire form of a text.
#include <cstdio>

#include "model/text/TextServices.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

// Writes two lowercase digits per byte, high half first: 0xB2 gives "b2".
std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: as a signed char a byte from 0x80 up could be negative, and the
    // shift would then index before the table.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Appends to *out and does not clear it. On a bad digit the bytes before it have already been
// added, so the result is only usable when this returns true.
bool fromHex(const std::string& hex, std::string* out) {
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Separators go first, so the length check counts digits only: "b2 e2" and "b2:e2" both leave
    // four digits.
    std::string digits;
    for (char c : hex)
        if (c != ' ' && c != ':') digits += c;
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int hi = value(digits[i]);
        int lo = value(digits[i + 1]);
        // For "b2" the halves are 11 and 2, and 11 << 4 | 2 is 178, the byte 0xB2.
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

int runGb18030(const Args& args) {
    // Equal answers mean that both options were given or neither, and both cases are refused.
    if (args.has("--encode") == args.has("--decode"))
        return args.usageError("give one of --encode TEXT and --decode HEX");
    if (args.has("--encode")) {
        std::printf("%s\n", toHex(model::exchangeC(args.text("--encode"))).c_str());
        return 0;
    }
    const std::string hex = args.text("--decode");
    std::string bytes;
    if (!fromHex(hex, &bytes)) return args.usageError("'" + hex + "' is not hexadecimal");
    std::string text = model::exchangeString(bytes, model::kEncodingGB18030);
    // An empty text counts as a failure only if there were bytes to decode; an empty --decode
    // value prints an empty line.
    if (text.empty() && !bytes.empty()) return args.failure("the bytes are not GB 18030");
    std::printf("%s\n", text.c_str());
    return 0;
}

UtilCommandRegistration utilGb18030Registration({
    .name = "gb18030",
    .summary = "the GB 18030 bytes of a text, or the text of the bytes",
    .about = "Prints the GB 18030 bytes of TEXT in hexadecimal, or the text of hexadecimal "
             "GB 18030 bytes.",
    .options = Options()
                   .text("--encode", "TEXT", "the text to encode")
                   .text("--decode", "HEX", "the bytes to decode (spaces and colons skipped)")
                   .synopsis("--encode TEXT | --decode HEX"),
    .run = runGb18030,
});

}  // namespace
}  // namespace driver
