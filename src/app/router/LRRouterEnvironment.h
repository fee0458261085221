// What the screen router asks of the application around it: the hall and the
// window (through the application delegate), the managers it calls (the
// account manager's login state and automatic login, the room manager's room
// login and delegate, the hub's current room, background flag and log-out),
// the picture hosts and the end of the process. The application shell
// installs the real one; tests install a fake. Every method has a body that
// answers as with nothing there.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "model/items/ItemEnvironment.h"

class LRRoomItem;
class LRUitily;

namespace ui {
class ViewController;
class Window;
}  // namespace ui

class LRRouterEnvironment {
  public:
    virtual ~LRRouterEnvironment() = default;

    // The application delegate's hall screen and window.
    virtual std::shared_ptr<ui::ViewController> hallViewController() { return nullptr; }
    virtual std::shared_ptr<ui::Window> window() { return nullptr; }

    // isLogin of the account manager.
    virtual bool isLogin() { return false; }
    // loginRoom: of the room manager: true when it started the room login
    // (it then holds the room item as the current room).
    virtual bool loginRoom(const std::shared_ptr<LRRoomItem>& room) { return false; }
    // setCurrentMicIndex: of the hub's current user's current room.
    virtual void setCurrentRoomMicIndex(int micIndex) {}
    // The screen becomes the room manager's delegate (when it is one).
    virtual void setRoomDelegate(const std::shared_ptr<ui::ViewController>& screen) {}
    // loginWithSaveUser of the account manager: 101 started, 1001 no network,
    // 102 nothing to do.
    virtual int loginWithSaveUser() { return 102; }
    // isEnterBackground and logOutLumora of the hub.
    virtual bool isEnterBackground() { return false; }
    virtual void logOutLumora() {}

    // The picture hosts of the user photos (built-in faces, uploaded photos).
    virtual const model::ItemHosts& pictureHosts();
    // The utility object (the Documents and temporary folders, the chat-face
    // list).
    virtual LRUitily& utility();

    // Ends the process with that status (the application's exit path).
    virtual void exitProcess(int status);
};
