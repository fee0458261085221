// The present moment's date texts and the relative-time text of a moment, on
// an injected clock. No state: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"

namespace model {

std::string currentDate2(const platform::Clock& clock = platform::steadyClock());      // yyyy-MM-dd
std::string currentDateMonth(const platform::Clock& clock = platform::steadyClock());  // yyyy-MM
std::string currentDate(const platform::Clock& clock = platform::steadyClock());
std::string currentTime(const platform::Clock& clock = platform::steadyClock());  // HH:mm:ss

// "刚刚", "N分钟前", "N小时前", "N天前", "N月前", "N年前" for a decimal text of
// seconds since 1970; "未知时间" for the empty text.
std::string timeStringWithTimeStamp(std::string_view seconds,
                                    const platform::Clock& clock = platform::steadyClock());

// The value without its fraction (toward zero).
float deleteFraction(float value);

// The title of crown levels 1 to 5 ("紫金皇冠" ... "王者皇冠" unless the strings
// table says otherwise); empty for any other level.
using LocalizedLookup =
    std::function<std::string(const std::string& key, const std::string& defaultText)>;
std::string peerLevelTitle(int level, const LocalizedLookup& lookup = nullptr);

}  // namespace model
