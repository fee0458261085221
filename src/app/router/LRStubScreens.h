// Stand-ins for the screens that are not built yet: plain base screens that
// show which screen they stand for (and what they were opened with), so the
// router's roads can be walked and seen. registerStubScreens fills every id
// of the registry; a screen's own factory replaces its stub.
//
// The hall and room stubs take the roles the real screens have on the room
// road: they are room-manager delegates that, on the room login's success,
// remove the full load view and (the hall) push the room screen, and on its
// failure remove it and show the reason; the room stub becomes the room
// manager's delegate each time it comes on screen.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/router/LRScreenRegistry.h"
#include "services/room/LRRoomWebClientDelegate.h"

class LRViewUitily;

class LRStubScreen : public LRBaseViewController {
  public:
    static constexpr int kNameTag = 47001;
    static constexpr int kDetailTag = 47002;

    LRStubScreen(LRScreenId id, LRScreenRequest request);
    const char* className() const override { return "LRStubScreen"; }

    LRScreenId screenId() const { return id_; }
    const LRScreenRequest& request() const { return request_; }
    // The screen's name as a person reads it ("大厅 Hall").
    std::string displayName() const;
    // What the screen was opened with, one line (empty when nothing).
    std::string detail() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

  private:
    // Centres the texts in the view's size of the moment (a popover or a
    // modal stack sizes the view after it was loaded).
    void layoutTexts();

    LRScreenId id_;
    LRScreenRequest request_;
};

// The hall and room stubs: room-manager delegates on the room road.
class LRStubRoadScreen : public LRStubScreen, public services::room::LRRoomWebClientDelegate {
  public:
    LRStubRoadScreen(LRScreenId id, LRScreenRequest request, std::weak_ptr<LRViewUitily> router);
    const char* className() const override { return "LRStubRoadScreen"; }

    void viewWillAppear(bool animated) override;
    void OnLoginRoomSucc() override;
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override;
    void OnNeedInputRoomPassword() override { LRBaseViewController::OnNeedInputRoomPassword(); }

  private:
    std::weak_ptr<LRViewUitily> router_;
};

// A stub factory for every screen id, on that router (the hall and room
// stubs follow the room road through it).
void registerStubScreens(LRScreenRegistry& registry, std::weak_ptr<LRViewUitily> router);
