// What a recording double heard: one line a call, in the order they came,
// and the lines a test asks about by how they begin.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rctest {

class CallLog {
  public:
    // The calls whose line starts with prefix, in order.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    size_t count(const std::string& prefix) const { return callsOf(prefix).size(); }

    std::vector<std::string> calls;
};

}  // namespace rctest
