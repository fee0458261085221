// Web answers as the XML items read them: the push message, the recommended
// apps, the micro-blog login answer and the element tree with the hall nodes
// and rooms built from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/items/LRBaseMPSItem.h"
#include "model/items/LRRecommentAppItem.h"
#include "model/items/LRRoomThemeItem.h"
#include "model/items/XmlElement.h"
#include "platform/foundation/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        LRBaseMPSItem m(bytes);
        m.parse();
        (void)m.messageText.get();
    }
    {
        LRRecommentAppListParseItem apps(bytes);
        apps.parse();
    }
    {
        LRParseTolviAmountItem login(bytes);
        login.parse();
        // The password the answer carried is a secret of the log from now
        // on; one per input would make every later log line mask thousands.
        if (login.password) platform::unregisterSecret(*login.password);
    }
    if (auto root = model::parseXmlDocument(bytes)) {
        for (auto& n : root->elementsNamed("node", true)) {
            LRRoomThemeItem t;
            t.initWithXML(*n);
            t.setRoomListArrayPic(n->elementsNamed("pic"));
            t.setRoomListArray(n->elementsNamed("room"));
            t.setRoomListRecommentArray(n->elementsNamed("recommend"));
            t.setRoomAnyamicInfoArray(n->elementsNamed("info"));
            t.sortRoomList();
            (void)t.lockFirstIndex();
        }
    }
    return 0;
}
