// artwork MANIFEST OUTDIR: draws every picture of the manifest into OUTDIR as
// NAME.png. Deterministic: the same manifest and font give the same bytes.
#include <cstdio>
#include <filesystem>

#include "tools/artwork/Manifest.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: artwork MANIFEST OUTDIR\n");
        return 2;
    }
    std::vector<std::string> errors;
    auto entries = artwork::readManifest(argv[1], &errors);
    if (!entries) {
        std::fprintf(stderr, "artwork: cannot read %s\n", argv[1]);
        return 1;
    }
    for (const std::string& e : errors) std::fprintf(stderr, "artwork: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    std::filesystem::create_directories(argv[2]);
    for (const artwork::Entry& e : *entries) {
        std::string path = std::string(argv[2]) + "/" + e.name + ".png";
        if (!artwork::drawEntry(e)->writePng(path)) {
            std::fprintf(stderr, "artwork: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
