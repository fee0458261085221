// Reads the font configuration and the font caches on a thread of its own
// while the program goes on with its start: the first text laid out would
// otherwise wait for them on the main thread (a tenth of a second and more,
// before the first frame). Only the font configuration, which is safe to set
// up from any thread, is touched there; the text engine stays the main
// thread's. The destructor joins the thread.
//
// Thread: made and destroyed on one thread.
#pragma once

#include <thread>

namespace gfx {

class FontWarmUp {
  public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

  private:
    std::thread thread_;
};

}  // namespace gfx
