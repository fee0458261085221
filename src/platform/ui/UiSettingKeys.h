// Setting keys of the platform UI layer (defaults in config/ui.json).
#pragma once

namespace ui::settingkeys {

// The image picker's photo library: a folder of pictures, relative to the
// application home unless absolute.
inline constexpr const char* kPhotoLibrary = "/ui/photoLibrary";
inline constexpr const char* kPhotoLibraryDefault = "Media/PhotoLibrary";

// Whether a window shows the on-screen system keys when a field takes the
// keys (a touch screen); off, the physical keyboard types and the keys take
// no room. The window's --touch-keyboard turns it on as well.
inline constexpr const char* kTouchKeyboard = "/ui/touchKeyboard";
inline constexpr bool kTouchKeyboardDefault = false;

}  // namespace ui::settingkeys
