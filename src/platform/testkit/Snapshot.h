// PNG snapshots for tests: a picture is compared with the reference that an
// earlier run of the same build wrote under the build's snapshot folder. A
// missing reference is written (and the check passes); RC_UPDATE_SNAPSHOTS=1
// rewrites references on purpose. On a mismatch the picture is kept beside
// the reference as NAME.actual.png.
#pragma once

#include <string>

#include "platform/gfx/Image.h"

namespace testkit {

struct SnapshotResult {
    bool matched = false;
    bool recorded = false;  // no reference was there (or an update was asked for)
    gfx::ImageDiff diff;
    std::string referencePath;
    std::string message;
};

class SnapshotStore {
  public:
    explicit SnapshotStore(std::string folder);
    // Matches when at most maxDifferingPixels differ by more than tolerance.
    SnapshotResult check(const std::string& name, const gfx::Image& image, int tolerance = 2,
                         int64_t maxDifferingPixels = 0) const;
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
};

}  // namespace testkit
