// The results every manager returns or reports for the same causes, so a
// screen reads one meaning per number whichever manager answered.
#pragma once

#include <cstdint>

namespace services {

enum LRResultCode : int32_t {
    kResultSent = 1,                // the request went out
    kResultEmptyCredentials = 100,  // a login without a name or a password
    kResultStarted = 101,           // a login under way
    kResultNothingStarted = 102,    // nothing to log in again with
    kResultTimeOut = 1000,          // no answer in time
    kResultNoNetwork = 1001,        // no usable network: nothing was sent
    kResultBannedWord = 1002,       // a text holds a banned word: nothing was sent
    kResultGuest = 1003,            // a guest may not do this
};

}  // namespace services
