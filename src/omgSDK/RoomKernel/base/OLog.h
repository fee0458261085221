// The account client's log lines: "OMG    <function> [Line <n>] <text>".
#pragma once

#include "platform/foundation/Log.h"

#define OMG_LOG(level, fmt, ...)                                                                   \
    ::platform::logf(::platform::LogLevel::level, "OMG    %s [Line %d] " fmt, __PRETTY_FUNCTION__, \
                     __LINE__ __VA_OPT__(, ) __VA_ARGS__)
