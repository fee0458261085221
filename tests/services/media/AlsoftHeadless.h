// Points OpenAL Soft at its wave-file back end before the first device opens:
// a config file in /tmp naming the output file. Every test of this program
// then plays into that file at real-time pace.
#pragma once

#include <string>

namespace mediatest {

// The file the current device renders into (rewritten by each opened device).
const std::string& alsoftWaveFile();

}  // namespace mediatest
