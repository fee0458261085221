// Bundle pictures by name (read from the file each time, no cache) and the
// application's named skin pictures with their caps.
//
// Names are file names inside the bundle folder: a name holding a path
// separator, a NUL, or starting with "." is refused (none, with a log line).
#pragma once

#include <string>

#include "platform/gfx/Image.h"

class LRImageCategory {
  public:
    // The bundle folder: the setting, else the build's generated folder.
    static std::string bundlePath();
    // Tests and tools point the bundle elsewhere ("" restores the default).
    static void setBundlePath(const std::string& path);

    static gfx::ImagePtr imageWithName(const std::string& name);
    static gfx::ImagePtr imageWithName(const std::string& name, const std::string& type);
    static gfx::ImagePtr imageWithName(const std::string& name, const std::string& type,
                                       int leftCapWidth, int topCapHeight);

    static gfx::ImagePtr imageTextFieldBG() { return stretch("BG_textField", 10, 10); }
    static gfx::ImagePtr imageNavItemRightGray() { return stretch("Nav_item_right_gray", 10, 0); }
    static gfx::ImagePtr imageNavItemRightRed() { return stretch("Nav_item_right_gray", 10, 0); }
    static gfx::ImagePtr imageLock() { return imageWithName("Icon_lock", "png"); }
    static gfx::ImagePtr imageYellowMiddle() { return stretch("Btn_60_62", 10, 0); }
    static gfx::ImagePtr imageYellowMax() { return stretch("Btn_80_82", 10, 0); }
    static gfx::ImagePtr imageWitheMax() { return stretch("Btn_80_82_white", 10, 0); }
    static gfx::ImagePtr imageWitheBox40_41() { return stretch("BG_white_box40_41", 10, 0); }
    static gfx::ImagePtr imageWitheInput() { return stretch("BG_input_tableview", 20, 20); }
    static gfx::ImagePtr imageWitheBox() { return stretch("BG_white_box", 20, 20); }
    static gfx::ImagePtr imageBGSendChatInput() { return stretch("BG_send_chat", 15, 10); }
    static gfx::ImagePtr imageWithRedMAX() { return stretch("BG_balance", 20, 0); }
    static gfx::ImagePtr imageWithInputMin() { return stretch("BG_input60_62", 10, 10); }
    static gfx::ImagePtr imageWithBlueLineEdge() { return stretch("BG_input", 30, 30); }
    static gfx::ImagePtr imageWithMoreBG() { return stretch("BG_setting_1", 30, 50); }
    static gfx::ImagePtr imageWithWhiteBoxMax() { return stretch("BG_setting_white", 20, 20); }

    // True for a name that may be joined to the bundle folder.
    static bool isSafeName(const std::string& name);

  private:
    static gfx::ImagePtr stretch(const char* name, int left, int top) {
        return imageWithName(name, "png", left, top);
    }
};
