// One picture of many: the screens a run wrote, a quarter of their size, in
// rows of four with each one's file name under it, so a person sees the
// whole journey at a glance.
//
// Thread: any (it only reads and writes files).
#pragma once

#include <string>
#include <vector>

// Writes the sheet of the pictures (file names in folder) to path; false
// when nothing could be read or the sheet could not be written.
bool writeContactSheet(const std::string& folder, const std::vector<std::string>& pictures,
                       const std::string& path);
