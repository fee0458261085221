// artwork MANIFEST OUTDIR: draws every picture of the manifest into OUTDIR as
// NAME.png (NAME.jpg for JPEG lines). Deterministic: the same manifest and
// fonts give the same bytes.
#include <cstdio>
#include <filesystem>

#include "tools/artwork/Manifest.h"

// Exits with 2 for a wrong argument count, 1 when reading, parsing or writing fails, and 0 once
// each picture is written.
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
    // All messages are printed first, then one bad line is enough to stop before the output folder
    // is created or a picture drawn.
    if (!errors.empty()) return 1;
    std::filesystem::create_directories(argv[2]);
    for (const artwork::Entry& e : *entries) {
        std::string path = std::string(argv[2]) + "/" + e.fileName();
        auto image = artwork::drawEntry(e);
        bool written = false;
        if (e.format == artwork::Format::Jpeg) {
            std::vector<uint8_t> bytes = artwork::jpegBytes(*image, 90);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            written = f && !bytes.empty() &&
                      std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            // fclose flushes buffered bytes and can fail even after a full fwrite, so its result
            // counts too. It stands first in the condition so that the file is closed even when
            // the write failed.
            if (f) written = std::fclose(f) == 0 && written;
        } else {
            written = image->writePng(path);
        }
        if (!written) {
            std::fprintf(stderr, "artwork: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
