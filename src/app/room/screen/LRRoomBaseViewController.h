// The room side's base screen: the room screen and the gift picker stand on
// it. Coming on screen it takes, after the base screen's roles, the room
// manager's delegate role; a user sent out of the room (the base's alert
// 8005) leaves the room and goes back to the hall.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "services/room/LRRoomWebClientDelegate.h"

class LRRoomBaseViewController : public LRBaseViewController,
                                 public services::room::LRRoomWebClientDelegate {
  public:
    // null environments: the shared ones.
    explicit LRRoomBaseViewController(std::shared_ptr<LRRoomScreenEnvironment> roomEnv = nullptr,
                                      std::shared_ptr<LRBaseEnvironment> env = nullptr);
    const char* className() const override { return "LRRoomBaseViewController"; }

    void viewWillAppear(bool animated) override;
    // Leaves the room, then the room screen's stack goes back to the hall
    // (animated) when the room screen is on top; otherwise nothing is popped.
    void logOutRoom() override;

    // Both the base screen and the room manager's protocol name these: the
    // base screen answers them.
    void OnNeedInputRoomPassword() override { LRBaseViewController::OnNeedInputRoomPassword(); }
    void OnUserBeOperatedNotify(int64_t managerId, int64_t userId, int opType,
                                const std::string& describe) override {
        LRBaseViewController::OnUserBeOperatedNotify(managerId, userId, opType, describe);
    }

    // A chat line's late result belongs to the room screen, which sent the
    // line: a screen on top of it (the gift picker) passes it on.
    void OnSendChatLineResult(int result, const services::room::LRSentChatLine& line) override;

    LRRoomScreenEnvironment& roomEnvironment() const { return *roomEnv_; }

  protected:
    std::shared_ptr<LRRoomScreenEnvironment> roomEnv_;
};
