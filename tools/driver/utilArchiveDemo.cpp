// driver util archive-demo: the first run on a home writes an archived list
// (a registered object, a 64-bit id, a date, a dictionary) to Documents; each
// later run reads it back and prints it.
#include <cstdio>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchive.h"
#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

// Shared by the read, the existence check and the write; with another name the next run would
// count as a first one.
constexpr const char* kFile = "archive_demo";

// A small class of its own, to show the registry at work.
class DemoRoom : public platform::Archivable {
  public:
    int64_t roomId = 0;
    std::string name;
    // Must equal the name given to registerClass in runArchiveDemo, which ties the archived object
    // to initWithCoder.
    std::string archiveClassName() const override { return "DemoRoom"; }
    // The keys and their types must match those read in initWithCoder.
    void encodeWithCoder(platform::KeyedEncoder& c) const override {
        c.encodeInt64("roomId", roomId);
        c.encodeString("name", name);
    }
    static std::shared_ptr<platform::Archivable> initWithCoder(const platform::KeyedDecoder& d) {
        auto r = std::make_shared<DemoRoom>();
        r->roomId = d.decodeInt64("roomId");
        // A missing name becomes an empty string instead of failing the whole object.
        r->name = d.decodeString("name").value_or("");
        return r;
    }
};

void print(const platform::Value& list) {
    // A value that is not a list prints nothing.
    if (!list.array()) return;
    for (auto& item : *list.array()) {
        // Gives null for items that are not a DemoRoom, such as the dictionary and the date, which
        // then take the general text form.
        if (auto room = item.object<DemoRoom>())
            std::printf("DemoRoom roomId=%lld name=%s\n", static_cast<long long>(room->roomId),
                        room->name.c_str());
        else
            std::printf("%s\n", utilValueText(item).c_str());
    }
}

int runArchiveDemo(const Args& args) {
    auto home = openUtilHome(args);
    if (!home) return 1;
    // Has to come before the first read, since decoding a stored DemoRoom needs its factory.
    platform::ArchiveRegistry::shared().registerClass("DemoRoom", &DemoRoom::initWithCoder);
    // A readable list ends the run here without a write, so later runs keep showing the values of
    // the first.
    if (auto stored = home->utility.localListWithFileName(kFile)) {
        std::printf("read %s\n", kFile);
        print(*stored);
        return 0;
    }
    // The file exists but gave no list, so the run stops rather than overwrite it. The path is
    // optional and is tested before it is dereferenced.
    if (home->utility.pathListWithName(kFile) &&
        platform::fileExists(*home->utility.pathListWithName(kFile))) {
        return args.failure(std::string(kFile) + " is unreadable");
    }
    auto room = std::make_shared<DemoRoom>();
    room->roomId = 9007199254740993;  // 2^53 + 1: lost by a double
    room->name = "大厅 lobby";
    platform::Value::Array list;
    list.push_back(platform::Value(room));
    // The userId is -(2^62 + 1), which a double would round to -2^62, so the printed number shows
    // whether all 64 bits survived.
    list.push_back(platform::Value(platform::ValueDict{
        {"userId", int64_t(-4611686018427387905)}, {"nick", "测试"}, {"vip", true}}));
    list.push_back(platform::Value(platform::Date{1765000000}));
    home->utility.recodeListAtDocuments(platform::Value(list), kFile);
    // Reading the list back is the test of the write, and what gets printed is the decoded copy,
    // not the list in memory.
    auto back = home->utility.localListWithFileName(kFile);
    if (!back) {
        return args.failure(std::string("cannot write ") + kFile);
    }
    std::printf("wrote %s\n", kFile);
    print(*back);
    return 0;
}

UtilCommandRegistration utilArchiveDemoRegistration({
    .name = "archive-demo",
    .summary = "writes an archived list once, reads it back later",
    .about = "Writes an archived list (a registered object, a 64-bit id, a date, a dictionary) "
             "to Documents/archive_demo the first time and prints it; later runs read it back "
             "and print it.",
    .options = Options().text("--home", "DIR", kHomeHelp),
    .run = runArchiveDemo,
});

}  // namespace
}  // namespace driver
