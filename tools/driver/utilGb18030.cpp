// driver util gb18030 --encode TEXT | --decode HEX: the wire form of a text.
#include <cstdio>

#include "model/text/TextServices.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool fromHex(const std::string& hex, std::string* out) {
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string digits;
    for (char c : hex)
        if (c != ' ' && c != ':') digits += c;
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int hi = value(digits[i]);
        int lo = value(digits[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

int runGb18030(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "--encode") {
        std::printf("%s\n", toHex(model::exchangeC(args[1])).c_str());
        return 0;
    }
    if (args.size() == 2 && args[0] == "--decode") {
        std::string bytes;
        if (!fromHex(args[1], &bytes)) {
            std::fprintf(stderr, "driver util gb18030: '%s' is not hexadecimal\n", args[1].c_str());
            return 2;
        }
        std::string text = model::exchangeString(bytes, model::kEncodingGB18030);
        if (text.empty() && !bytes.empty()) {
            std::fprintf(stderr, "driver util gb18030: the bytes are not GB 18030\n");
            return 1;
        }
        std::printf("%s\n", text.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: driver util gb18030 --encode TEXT | --decode HEX\n");
    return 2;
}

UtilCommandRegistration reg({"gb18030", "--encode TEXT | --decode HEX",
                             "Prints the GB 18030 bytes of TEXT in hexadecimal, or the text of "
                             "hexadecimal GB 18030 bytes.",
                             runGb18030});

}  // namespace
}  // namespace driver
