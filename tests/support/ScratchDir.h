// A folder of the test's own under the system's temporary folder, removed
// with everything in it when the holder goes (a fixture member: at TearDown).
#pragma once

#include <string>

namespace rctest {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace rctest
