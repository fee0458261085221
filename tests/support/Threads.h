// Counting the process's threads, for tests that check every thread a
// component started has ended.
#pragma once

#include <string>

namespace rctest {

// Threads of this process now.
int liveThreads();
// Their names, comma-separated, for a failure message.
std::string liveThreadNames();
// The count with the process's own helpers started: a sanitizer's runtime
// starts a background thread of its own with the first thread the program
// makes, and keeps it. Waits until the probe thread has left the list.
int settledThreadBaseline();

}  // namespace rctest
