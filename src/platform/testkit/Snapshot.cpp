#include "platform/testkit/Snapshot.h"

#include <cstdlib>
#include <filesystem>

namespace testkit {

SnapshotStore::SnapshotStore(std::string folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
}

SnapshotResult SnapshotStore::check(const std::string& name, const gfx::Image& image, int tolerance,
                                    int64_t maxDifferingPixels) const {
    SnapshotResult r;
    r.referencePath = folder_ + "/" + name + ".png";
    const char* update = std::getenv("RC_UPDATE_SNAPSHOTS");
    bool rewrite = update && std::string(update) == "1";
    std::error_code ec;
    if (rewrite || !std::filesystem::exists(r.referencePath, ec)) {
        r.recorded = true;
        r.matched = image.writePng(r.referencePath);
        if (!r.matched) r.message = "cannot write " + r.referencePath;
        return r;
    }
    gfx::ImagePtr reference = gfx::Image::fromFile(r.referencePath);
    if (!reference) {
        r.message = "cannot read " + r.referencePath;
        return r;
    }
    r.diff = gfx::compareImages(*reference, image, tolerance);
    r.matched = r.diff.differingPixels <= maxDifferingPixels;
    if (!r.matched) {
        std::string actual = folder_ + "/" + name + ".actual.png";
        image.writePng(actual);
        r.message = name + ": " + std::to_string(r.diff.differingPixels) + " pixels differ (mean " +
                    std::to_string(r.diff.meanDifference) + "); see " + actual;
    }
    return r;
}

}  // namespace testkit
