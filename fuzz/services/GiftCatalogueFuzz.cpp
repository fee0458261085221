// The gift catalogue: the room's gift list answer (GB 18030 JSON of
// categories with their gift items) as the room bridge hands it to the
// current room, which builds the categories, merges the stored gift list of
// a utility over a scratch home in memory, and looks gifts up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/current/LRCurrentRoomItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"
#include "platform/foundation/UserDefaults.h"

namespace {

struct Home {
    std::string root = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                       "/rc_fuzz_gifts_" + std::to_string(getpid());
    platform::AppFolders folders{root, RC_SOURCE_DIR "/resources"};
    platform::UserDefaults defaults{root + "/defaults.json"};
    platform::CredentialStore credentials{root + "/credentials.json"};
    platform::Settings settings{nlohmann::json::object()};
    platform::ManualClock clock;
    std::unique_ptr<LRUitily> utility;
    Home() {
        folders.create();
        LRUitily::Environment e;
        e.defaults = &defaults;
        e.credentials = &credentials;
        e.folders = &folders;
        e.settings = &settings;
        e.clock = &clock;
        utility = std::make_unique<LRUitily>(e);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    static Home* home = new Home();
    const std::string body =
        platform::gbToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const nlohmann::json list = platform::parseJsonText(body);
    if (list.is_discarded()) return 0;
    LRCurrentRoomItem room;
    room.setSourceGiftListWithXMLData(list, *home->utility);
    for (const auto& gift : room.combineGiftCategoryList())
        if (gift) (void)room.giftItemWithId(gift->ID.get());
    return 0;
}
