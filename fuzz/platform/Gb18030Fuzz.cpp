// GB 18030 (and Big5) text from the wire and from files as the client turns
// it into UTF-8: the lenient and the strict conversions, fixed-size fields,
// and the UTF-16 counting and cutting done on the result; and back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = platform::gbToUtf8(bytes);
    (void)platform::toUtf8Strict(bytes, "GB18030");
    (void)platform::toUtf8(bytes, "BIG5");
    (void)platform::fieldText(bytes.data(), bytes.size());
    const size_t units = platform::utf16Length(utf8);
    if (units > 0) {
        const size_t at = data[0] % (units + 1);
        (void)platform::utf16Substring(utf8, at, units - at);
        (void)platform::utf16ToByteOffset(utf8, at);
        (void)platform::utf16Find(utf8, utf8.substr(0, utf8.size() / 2));
    }
    (void)platform::fromUtf16(platform::toUtf16(utf8));
    (void)platform::utf8ToGb(utf8);
    (void)platform::fromUtf8Strict(utf8, "GB18030");
    return 0;
}
