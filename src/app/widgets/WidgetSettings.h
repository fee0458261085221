// Setting keys of the shared widgets (defaults in config/ui.json).
#pragma once

namespace widgets {

// Folder of the bundle's pictures; empty means the build's generated folder.
inline constexpr const char* kResourceDirKey = "/ui/resourceDir";

}  // namespace widgets
