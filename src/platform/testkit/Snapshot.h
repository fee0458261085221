// PNG snapshots for tests: a picture is compared with a reference committed
// beside the test (a small PNG under the test's folder). A missing reference
// fails the check, so a fresh clone compares every picture it names;
// RC_UPDATE_SNAPSHOTS=1 writes the references on purpose (then commit them).
// The picture that failed (mismatch or no reference) is kept in the output
// folder as NAME.actual.png for a person to look at.
//
// Pictures of text depend on the font and its rasteriser: prefer pixel
// probes and view-tree dumps for those, and keep references for small
// drawings whose every pixel is the code's own.
#pragma once

#include <string>

#include "platform/gfx/Image.h"

namespace testkit {

struct SnapshotResult {
    bool matched = false;
    bool recorded = false;  // an update was asked for and the reference written
    gfx::ImageDiff diff;
    std::string referencePath;
    std::string message;
};

class SnapshotStore {
  public:
    // References are read from referenceFolder (in the source tree); the
    // pictures of failed checks go to outputFolder (in the build tree; the
    // reference folder when empty).
    explicit SnapshotStore(std::string referenceFolder, std::string outputFolder = {});
    // Matches when at most maxDifferingPixels differ by more than tolerance.
    SnapshotResult check(const std::string& name, const gfx::Image& image, int tolerance = 2,
                         int64_t maxDifferingPixels = 0) const;
    const std::string& folder() const { return folder_; }
    const std::string& outputFolder() const { return output_; }

  private:
    std::string keep(const std::string& name, const gfx::Image& image) const;

    std::string folder_;
    std::string output_;
};

}  // namespace testkit
