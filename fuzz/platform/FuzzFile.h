// A file per harness process in memory-backed /dev/shm (the temporary folder
// when there is none), rewritten with each input: the stores that read files
// read it as they read their own.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace fuzzfile {

inline std::string path(const char* name) {
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/rc_fuzz_" + std::to_string(getpid()) + "_" + name;
}

inline bool write(const std::string& p, const void* data, size_t size) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace fuzzfile
