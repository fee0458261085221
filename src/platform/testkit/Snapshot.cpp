/*
 * Checks an image against the PNG of the same name, or overwrites that PNG when the environment
 * asks for it. Recording is tried first, then a missing and an unreadable reference each return
 * early, and only then are pixels compared. For a missing reference or a mismatch, the answer from
 * keep ends the message.
 */
#include "platform/testkit/Snapshot.h"

#include <cstdlib>
#include <filesystem>

namespace testkit {

// Members are initialised in declaration order, folder_ before output_, so the fallback copies
// folder_; referenceFolder has already been moved from.
SnapshotStore::SnapshotStore(std::string referenceFolder, std::string outputFolder)
    : folder_(std::move(referenceFolder)),
      output_(outputFolder.empty() ? folder_ : std::move(outputFolder)) {}

// A folder that cannot be made shows up as a failed write, and the bracketed text then takes the
// path's place.
std::string SnapshotStore::keep(const std::string& name, const gfx::Image& image) const {
    std::error_code ec;
    std::filesystem::create_directories(output_, ec);
    const std::string actual = output_ + "/" + name + ".actual.png";
    return image.writePng(actual) ? actual : "(cannot write " + actual + ")";
}

SnapshotResult SnapshotStore::check(const std::string& name, const gfx::Image& image, int tolerance,
                                    int64_t maxDifferingPixels) const {
    SnapshotResult r;
    r.referencePath = folder_ + "/" + name + ".png";
    const char* update = std::getenv("RC_UPDATE_SNAPSHOTS");
    std::error_code ec;
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder_, ec);
        r.recorded = true;
        r.matched = image.writePng(r.referencePath);
        if (!r.matched) r.message = "cannot write " + r.referencePath;
        return r;
    }
    if (!std::filesystem::exists(r.referencePath, ec)) {
        r.message = name + ": no reference " + r.referencePath +
                    " (RC_UPDATE_SNAPSHOTS=1 writes it; look at it, then commit it); see " +
                    keep(name, image);
        return r;
    }
    gfx::ImagePtr reference = gfx::Image::fromFile(r.referencePath);
    if (!reference) {
        r.message = "cannot read " + r.referencePath;
        return r;
    }
    r.diff = gfx::compareImages(*reference, image, tolerance);
    r.matched = r.diff.differingPixels <= maxDifferingPixels;
    if (!r.matched)
        r.message = name + ": " + std::to_string(r.diff.differingPixels) + " pixels differ (mean " +
                    std::to_string(r.diff.meanDifference) + "); see " + keep(name, image);
    return r;
}

}  // namespace testkit
