// The application's receiver of push messages (service id 400). Called on
// the thread that runs the room client's tasks.
#pragma once

class IMpsProcess {
  public:
    virtual ~IMpsProcess() = default;
    // charset: 0 UTF-8, 1 GB2312, 2 GBK; the text is zero-terminated and
    // lives only for the call.
    virtual void OnMpsNotify(unsigned char charset, const char* text) {}
};
