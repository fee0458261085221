/*
 * Creates a uniquely named folder and deletes it on destruction; if mkdtemp fails, path_ stays
 * empty and nothing is removed.
 */
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace rctest {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rctest-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace rctest
