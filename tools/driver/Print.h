// What the driver's printed lines share.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

// A number as it stands in a printed line.
inline std::string N(int64_t v) {
    return std::to_string(v);
}

}  // namespace driver
