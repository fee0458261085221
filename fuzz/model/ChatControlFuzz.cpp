// Chat control strings as other clients send them with every room line: the
// picture runs and where each picture comes from, the positions moved; and
// an outgoing line scanned for face codes. Input: the control string, a NUL,
// the line's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/messages/ControlString.h"

namespace {
const model::ChatFaceList kFaces = {
    {"001", "/wx"}, {"002", "/cool"}, {"003", "/co"}, {"004", "/:)"}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string control = input.substr(0, nul);
    const std::string text = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    for (const auto& run : model::pictureRuns(control)) {
        (void)model::isSafePictureName(run.name);
        (void)model::pictureSource(run.name, kFaces, "http://127.0.0.1:8080");
    }
    const int offset = size > 0 ? int(data[size - 1]) - 128 : 0;
    (void)model::backwardControlImageLocation(control, offset, true);
    (void)model::backwardControlImageLocation(control, offset, false);
    const auto scan = model::scanChatFaces(text, kFaces);
    if (scan.control) (void)model::pictureRuns(*scan.control);
    (void)model::chatFaceStringControl(text, kFaces);
    (void)model::deleteChatFaceString(text, kFaces);
    return 0;
}
