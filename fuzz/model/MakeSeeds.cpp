// Writes the seed corpus of the chat control harness with the messages'
// own writers: the face scan of outgoing lines and moved picture positions.
//   make_model_fuzz_seeds <fuzz/corpus directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/messages/ControlString.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus directory>\n", argv[0]);
        return 2;
    }
    const fs::path dir = fs::path(argv[1]) / "chat_control";
    fs::create_directories(dir);
    const model::ChatFaceList faces = {{"001", "/wx"}, {"002", "/cool"}, {"003", "/co"}};
    int n = 0;
    for (const std::string line : {"你好/wx世界", "/cool/co/cool", "plain", "a/wxb/coolc𠀀/co"}) {
        const auto scan = model::scanChatFaces(line, faces);
        const std::string control = scan.control.value_or("");
        std::ofstream(dir / ("scan" + std::to_string(n)), std::ios::binary)
            << control << '\0' << line;
        std::ofstream(dir / ("moved" + std::to_string(n)), std::ios::binary)
            << model::backwardControlImageLocation(control, 3, true) << '\0' << scan.text;
        ++n;
    }
    std::ofstream(dir / "styled", std::ios::binary)
        << "4:宋体,12,0,ff0000;3:,B,0,0|2:001;5:other_face" << '\0'
        << "ab\x02"
           "cd";
    return 0;
}
