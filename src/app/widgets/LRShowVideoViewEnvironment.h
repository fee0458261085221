// What the video tile asks of the application: whether the app is in the
// background (isEnterBackground of the HTTP hub), the user's video settings
// (the utility object's switches and network kind), whether a speaker is a
// real user, and a mic's speaker as its owner guards it. The application
// installs the real one; tests install a fake. The defaults answer from the
// utility object, in the foreground, with the mic item's own speaker.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>

class LRMicInfoItem;
class LRUserItem;

class LRShowVideoViewEnvironment {
  public:
    virtual ~LRShowVideoViewEnvironment() = default;

    virtual bool isEnterBackground() { return false; }
    // getUserSwitchViedoIndex, isWWANStatu, getStopReceiveVideoWhenWWAN and
    // isNotUserItem of the utility object.
    virtual bool getUserSwitchViedoIndex();
    virtual bool isWWANStatu();
    virtual bool getStopReceiveVideoWhenWWAN();
    virtual bool isNotUserItem(int64_t userId);
    // The user speaking on the mic; null when there is none.
    virtual std::shared_ptr<LRUserItem> speakerOfMic(const LRMicInfoItem& mic);

    // The one in use (the defaults until one is installed; null restores them).
    static std::shared_ptr<LRShowVideoViewEnvironment> shared();
    static void setShared(std::shared_ptr<LRShowVideoViewEnvironment> env);
};
