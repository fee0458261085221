// The settings of the text services (config/text.json), declared once.
#pragma once

namespace model::text_settings {

// The folder holding the character lists "gb.txt" and "big5.txt"; empty means
// the lists generated into the build tree.
inline constexpr const char* kCharacterListDir = "/text/characterListDir";
inline constexpr const char* kCharacterListDirDefault = "";

// The face-picture and upload-picture bases are the web settings' (not here).

}  // namespace model::text_settings
