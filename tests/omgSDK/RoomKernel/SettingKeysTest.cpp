// The shipped config/ agrees with the keys and defaults the kernels declare.
#include <gtest/gtest.h>

#include "RoomKernel/RoomKernelSettingKeys.h"
#include "crypto/CryptoSettingKeys.h"
#include "omgSDK/RoomKernel/AccountKernelSettingKeys.h"
#include "platform/foundation/Settings.h"

namespace {

TEST(KernelSettingKeys, TheShippedConfigAgreesWithTheDeclaredDefaults) {
    const platform::Settings shipped;
    // The fallback of -1 is no usable port, so a key missing from the shipped configuration fails
    // here instead of passing as the default.
    EXPECT_EQ(shipped.getInt(omg::keys::kPort, -1), omg::keys::kPortDefault);
    const auto hosts = shipped.getStrings(omg::keys::kHosts);
    // An assertion, since the next line indexes the list.
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0], omg::keys::kHostDefault);
    EXPECT_FALSE(shipped.getString(crypto::keys::kSharedKey).empty());
    // The fallback is the declared default itself, so this key may be absent; only a differing
    // value fails.
    EXPECT_EQ(shipped.getString(roomkernel::keys::kChatVerifyPrefix,
                                roomkernel::keys::kChatVerifyPrefixDefault),
              roomkernel::keys::kChatVerifyPrefixDefault);
}

}  // namespace
