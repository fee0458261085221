// Setting keys of the platform UI layer (defaults in config/ui.json).
#pragma once

namespace ui::settingkeys {

// The image picker's photo library: a folder of pictures, relative to the
// application home unless absolute.
inline constexpr const char* kPhotoLibrary = "/ui/photoLibrary";
inline constexpr const char* kPhotoLibraryDefault = "Media/PhotoLibrary";

}  // namespace ui::settingkeys
