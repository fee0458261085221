// What the application asks about the device it runs on: the interface idiom
// and whether applications may run in the background. Plain values.
#pragma once

namespace platform {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

struct DeviceTraits {
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    bool multitaskingSupported = true;

    bool isPad() const { return idiom == UserInterfaceIdiom::Pad; }
};

}  // namespace platform
