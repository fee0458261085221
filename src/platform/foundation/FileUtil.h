// File helpers shared by the stores: whole-file reads, atomic writes, and the
// check that a name coming from outside is one plain path component.
//
// Threads: reentrant; each call works on the file system only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

// True when name is one plain path component: not empty, not "." or "..",
// and without "/", "\\" or NUL. Otherwise logs one line naming the caller
// (what) and answers false.
bool isPlainName(std::string_view name, const char* what = "file name");
// dir + "/" + name when name is plain, else nullopt (logged).
std::optional<std::string> joinPlainName(const std::string& dir, std::string_view name,
                                         const char* what = "file name");

std::optional<std::string> readFileText(const std::string& path);
std::optional<Bytes> readFileBytes(const std::string& path);

// Writes to a temporary file beside path, fsyncs it, renames it over path and
// fsyncs the folder, so a reader sees the old file or the new one, never a
// part. The file gets the given mode. False on failure (logged, nothing left
// behind).
bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0644);

// Creates the folder with any missing parents; each folder it creates gets
// the mode. True when the folder exists afterwards.
bool ensureDirectory(const std::string& path, mode_t mode = 0755);

bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);

}  // namespace platform
