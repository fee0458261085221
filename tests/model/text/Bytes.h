// Byte texts for the tests, written from the code charts.
#pragma once

#include <string>

namespace texttest {

inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// GB2312 (also GB 18030)
inline const std::string kGbGuo = bytes({0xB9, 0xFA});    // 国
inline const std::string kGbMen = bytes({0xC3, 0xC5});    // 门
inline const std::string kGbShuo = bytes({0xCB, 0xB5});   // 说
inline const std::string kGbZhong = bytes({0xD6, 0xD0});  // 中
// GB 18030 outside GB2312: traditional characters and a four-byte sequence
inline const std::string kGbTradShuo = bytes({0xD5, 0x66});          // 說
inline const std::string kGbTradMen = bytes({0xE9, 0x54});           // 門
inline const std::string kGbTradGuo = bytes({0x87, 0xF8});           // 國
inline const std::string kGbGrin = bytes({0x94, 0x39, 0xFC, 0x36});  // U+1F600
// Big5
inline const std::string kBig5Guo = bytes({0xB0, 0xEA});    // 國
inline const std::string kBig5Men = bytes({0xAA, 0xF9});    // 門
inline const std::string kBig5Shuo = bytes({0xBB, 0xA1});   // 說
inline const std::string kBig5Zhong = bytes({0xA4, 0xA4});  // 中

}  // namespace texttest
