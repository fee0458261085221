/*
 * Adds byte counts by kind into day and month counters and saves them after each count. An
 * add...() call checks the network on the calling thread and posts to the main loop, where count()
 * rolls over an outdated day or month before adding. The display methods add the bytes that the
 * media hooks still report as pending, without storing them. Dates, network state and saving all
 * go through services(), so an item made for decoding should get its set from useServices() before
 * anything else is asked of it, or it falls back to the process's set.
 */
#include "model/current/LRFlowNumItem.h"

#include <cinttypes>
#include <cstdio>

#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Integer division drops the remainder: 1023 bytes show as 0 and 1536 as 1. Callers add up bytes
// before converting, so 600 stored and 600 pending bytes show as 1, and the figures shown by kind
// need not add up to the total shown.
std::string kilobytes(int64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, bytes / 1024);
    return buf;
}

const platform::ArchiveClassRegistration flowNumArchive(
    "LRFlowNumItem", [](const platform::KeyedDecoder& c) -> std::shared_ptr<platform::Archivable> {
        // The ForDecoding constructor leaves services_ unset, so decoding asks no utility for
        // dates; initBase() leaves them empty and the archive fills them in.
        auto item = std::make_shared<LRFlowNumItem>(LRFlowNumItem::ForDecoding{});
        item->initWithCoder(c);
        return item;
    });

}  // namespace

LRFlowNumItem::LRFlowNumItem() : LRFlowNumItem(LRCurrentUserServices::shared()) {}

LRFlowNumItem::LRFlowNumItem(LRCurrentUserServices services)
    : services_(std::make_shared<const LRCurrentUserServices>(services.completed())) {
    // Must run after services_ is set, because initBase() takes the current day and month from it
    // and would otherwise leave both dates empty.
    initBase();
}

void LRFlowNumItem::useServices(LRCurrentUserServices services) {
    services_ = std::make_shared<const LRCurrentUserServices>(services.completed());
}

// Fills services_ on first use, which is why the member is mutable. No lock guards this, so an
// item used from several threads needs its set beforehand, as localOrNew() arrange for a decoded
// item through useServices().
const LRCurrentUserServices& LRFlowNumItem::services() const {
    if (!services_)
        services_ = std::make_shared<const LRCurrentUserServices>(LRCurrentUserServices::shared());
    return *services_;
}

void LRFlowNumItem::initBase() {
    todayFlowNum = monthFlowNum = 0;
    todayFlowNumText = monthFlowNumText = 0;
    todayFlowNumPic = monthFlowNumPic = 0;
    todayFlowNumAudio = monthFlowNumAudio = 0;
    todayFlowNumVideo = monthFlowNumVideo = 0;
    // A decoded item has no services yet: its dates come from the archive.
    todayDate = services_ ? currentDay() : std::string();
    monthDate = services_ ? currentMonth() : std::string();
}

std::shared_ptr<LRFlowNumItem> LRFlowNumItem::localOrNew(LRCurrentUserServices servicesIn) {
    LRCurrentUserServices s = servicesIn.completed();
    if (auto stored = s.utility->localFlowNumItem())
        if (auto item = stored->object<LRFlowNumItem>()) {
            // Comes before refreshAllNum(), which asks the services for the date; in the other
            // order the decoded item would take the process's set instead of the caller's.
            item->useServices(s);
            // Clears the counters of a day or month that ended since the archive was written. This
            // makes the main thread a requirement for localOrNew() when an item is stored.
            item->refreshAllNum();
            return item;
        }
    return std::make_shared<LRFlowNumItem>(s);
}

std::string LRFlowNumItem::currentDay() const {
    return services().utility->currentDate2();
}

std::string LRFlowNumItem::currentMonth() const {
    return services().utility->currentDateMonth();
}

bool LRFlowNumItem::isCurrentToday() const {
    return todayDate == currentDay();
}

bool LRFlowNumItem::isCurrentMonth() const {
    return monthDate == currentMonth();
}

// ---- Entry points ----

void LRFlowNumItem::forward(Kind kind, int64_t bytes) {
    const LRCurrentUserServices& s = services();
    // The network is asked here and not in the posted task, so bytes reported on cellular still
    // count if the network changes before the main loop gets to them.
    const bool cellular = s.isWWANStatu ? s.isWWANStatu() : s.utility->isWWANStatu();
    if (!cellular) return;
    std::weak_ptr<LRBaseItem> weak = weak_from_this();
    if (weak.expired()) {
        RC_LOGW("LRFlowNumItem: a counter not held by a shared pointer cannot take counts");
        return;
    }
    // The task holds the item weakly, so a waiting count does not keep it alive.
    s.mainLoop->post([weak, kind, bytes] {
        // The weak pointer has the base type, as weak_from_this() gives it; the static downcast
        // holds because it was taken from this LRFlowNumItem.
        auto self = std::static_pointer_cast<LRFlowNumItem>(weak.lock());
        if (!self) return;
        switch (kind) {
            case Kind::Text:
                self->addFlowNumTextPart(bytes);
                break;
            case Kind::Pic:
                self->addFlowNumPicPart(bytes);
                break;
            case Kind::Audio:
                self->addFlowNumAudioPart(bytes);
                break;
            case Kind::Video:
                self->addFlowNumVideoPart(bytes);
                break;
        }
    });
}

void LRFlowNumItem::addFlowNumText(int64_t bytes) {
    forward(Kind::Text, bytes);
}
void LRFlowNumItem::addFlowNumPic(int64_t bytes) {
    forward(Kind::Pic, bytes);
}
void LRFlowNumItem::addFlowNumAudio(int32_t bytes) {
    forward(Kind::Audio, static_cast<int64_t>(bytes));
}
void LRFlowNumItem::addFlowNumVideo(int32_t bytes) {
    forward(Kind::Video, static_cast<int64_t>(bytes));
}

void LRFlowNumItem::addFlowNumTextPart(int64_t bytes) {
    RC_CHECK_MAIN_THREAD();
    count(Kind::Text, bytes);
}
void LRFlowNumItem::addFlowNumPicPart(int64_t bytes) {
    RC_CHECK_MAIN_THREAD();
    count(Kind::Pic, bytes);
}
void LRFlowNumItem::addFlowNumAudioPart(int64_t bytes) {
    RC_CHECK_MAIN_THREAD();
    count(Kind::Audio, bytes);
}
void LRFlowNumItem::addFlowNumVideoPart(int64_t bytes) {
    RC_CHECK_MAIN_THREAD();
    count(Kind::Video, bytes);
}

// ---- Counting ----

void LRFlowNumItem::count(Kind kind, int64_t bytes) {
    // A new day or month first clears every kind's counters, so the kinds
    // not counted yet today never show yesterday's bytes as today's.
    if (!isCurrentToday() || !isCurrentMonth()) refreshAllNum();
    // The switch must cover every Kind, since the pointers it sets are dereferenced below without
    // a check. A new kind also needs its own pair of fields in the resets and in both archive
    // methods.
    int64_t* today = nullptr;
    int64_t* month = nullptr;
    switch (kind) {
        case Kind::Text:
            today = &todayFlowNumText;
            month = &monthFlowNumText;
            break;
        case Kind::Pic:
            today = &todayFlowNumPic;
            month = &monthFlowNumPic;
            break;
        case Kind::Audio:
            today = &todayFlowNumAudio;
            month = &monthFlowNumAudio;
            break;
        case Kind::Video:
            today = &todayFlowNumVideo;
            month = &monthFlowNumVideo;
            break;
    }
    // Totals and kinds grow by the same amount: 2048 picture bytes add 2048 to todayFlowNum,
    // todayFlowNumPic, monthFlowNum and monthFlowNumPic.
    todayFlowNum += bytes;
    *today += bytes;
    monthFlowNum += bytes;
    *month += bytes;
    save();
}

// Day and month roll over separately: from the 30th to the 31st only the first block runs, from
// the 31st to the 1st both do, each with its own save. The test is for a different date, not a
// later one, so a clock set back clears the counters as well.
void LRFlowNumItem::refreshAllNum() {
    RC_CHECK_MAIN_THREAD();
    if (!isCurrentToday()) {
        // The new date is set before save(), so that the archive never pairs cleared counters with
        // the old day.
        todayDate = currentDay();
        todayFlowNum = todayFlowNumText = todayFlowNumPic = todayFlowNumAudio = todayFlowNumVideo =
            0;
        save();
    }
    if (!isCurrentMonth()) {
        monthDate = currentMonth();
        monthFlowNum = monthFlowNumText = monthFlowNumPic = monthFlowNumAudio = monthFlowNumVideo =
            0;
        save();
    }
}

void LRFlowNumItem::save() {
    // The archive gets a copy, so it never reads fields that change later.
    auto copy = std::make_shared<LRFlowNumItem>(ForDecoding{});
    platform::KeyedEncoder coder;
    // The copy is made by encoding and decoding, so a field left out of encodeWithCoder() or
    // initWithCoder() would be missing from every saved archive.
    encodeWithCoder(coder);
    copy->initWithCoder(platform::KeyedDecoder(coder.fields()));
    services().utility->recodeSaveFlowNumItemAtDocuments(platform::Value(std::move(copy)));
}

// ---- Display ----

int64_t LRFlowNumItem::pendingAudio() const {
    const LRCurrentUserServices& s = services();
    const bool cellular = s.isWWANStatu ? s.isWWANStatu() : s.utility->isWWANStatu();
    // Off cellular nothing is pending, in line with forward(), which drops such bytes; an unset
    // hook also gives 0.
    if (!cellular || !s.getFlowAudio) return 0;
    return static_cast<int64_t>(s.getFlowAudio());
}

int64_t LRFlowNumItem::pendingVideo() const {
    const LRCurrentUserServices& s = services();
    const bool cellular = s.isWWANStatu ? s.isWWANStatu() : s.utility->isWWANStatu();
    if (!cellular || !s.getFlowVideo) return 0;
    return static_cast<int64_t>(s.getFlowVideo());
}

std::string LRFlowNumItem::todayFlowNumString() const {
    // The total takes both pending amounts, the audio and video figures just their own, and
    // pictures none.
    return kilobytes(todayFlowNum + pendingAudio() + pendingVideo());
}
std::string LRFlowNumItem::todayFlowNumPicString() const {
    return kilobytes(todayFlowNumPic);
}
std::string LRFlowNumItem::todayFlowNumAudioString() const {
    return kilobytes(todayFlowNumAudio + pendingAudio());
}
std::string LRFlowNumItem::todayFlowNumVideoString() const {
    return kilobytes(todayFlowNumVideo + pendingVideo());
}
std::string LRFlowNumItem::monthFlowNumString() const {
    return kilobytes(monthFlowNum + pendingAudio() + pendingVideo());
}
std::string LRFlowNumItem::monthFlowNumPicString() const {
    return kilobytes(monthFlowNumPic);
}
std::string LRFlowNumItem::monthFlowNumAudioString() const {
    return kilobytes(monthFlowNumAudio + pendingAudio());
}
std::string LRFlowNumItem::monthFlowNumVideoString() const {
    return kilobytes(monthFlowNumVideo + pendingVideo());
}

// Gives the stored counters in bytes, not kilobytes, and without pending bytes. The longest line,
// 17 characters of name, a dash, up to 20 of number and a newline, fits in buf.
std::string LRFlowNumItem::description() const {
    std::string out = "LRFlowNumItem\n";
    auto line = [&out](const char* name, int64_t v) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s-%" PRId64 "\n", name, v);
        out += buf;
    };
    line("todayFlowNum", todayFlowNum);
    line("monthFlowNum", monthFlowNum);
    line("todayFlowNumPic", todayFlowNumPic);
    line("monthFlowNumPic", monthFlowNumPic);
    line("todayFlowNumText", todayFlowNumText);
    line("monthFlowNumText", monthFlowNumText);
    line("todayFlowNumVideo", todayFlowNumVideo);
    line("monthFlowNumVideo", monthFlowNumVideo);
    line("todayFlowNumAudio", todayFlowNumAudio);
    line("monthFlowNumAudio", monthFlowNumAudio);
    out += "todayDate-" + todayDate + "\n";
    out += "monthDate-" + monthDate + "\n";
    return out;
}

// ---- Archive ----

void LRFlowNumItem::encodeWithCoder(platform::KeyedEncoder& c) const {
    // These keys are the stored format: a renamed key would no longer find its value in archives
    // written before.
    c.encodeInt64("todayFlowNum", todayFlowNum);
    c.encodeInt64("monthFlowNum", monthFlowNum);
    c.encodeInt64("todayFlowNumText", todayFlowNumText);
    c.encodeInt64("monthFlowNumText", monthFlowNumText);
    c.encodeInt64("todayFlowNumPic", todayFlowNumPic);
    c.encodeInt64("monthFlowNumPic", monthFlowNumPic);
    c.encodeInt64("todayFlowNumAudio", todayFlowNumAudio);
    c.encodeInt64("monthFlowNumAudio", monthFlowNumAudio);
    c.encodeInt64("todayFlowNumVideo", todayFlowNumVideo);
    c.encodeInt64("monthFlowNumVideo", monthFlowNumVideo);
    c.encodeString("todayDate", todayDate);
    c.encodeString("monthDate", monthDate);
}

void LRFlowNumItem::initWithCoder(const platform::KeyedDecoder& c) {
    // Gives every field a defined value first. A date missing from the archive keeps what is set
    // here, and an empty one differs from the current day, so the next refresh clears those
    // counters.
    initBase();
    todayFlowNum = c.decodeInt64("todayFlowNum");
    monthFlowNum = c.decodeInt64("monthFlowNum");
    todayFlowNumText = c.decodeInt64("todayFlowNumText");
    monthFlowNumText = c.decodeInt64("monthFlowNumText");
    todayFlowNumPic = c.decodeInt64("todayFlowNumPic");
    monthFlowNumPic = c.decodeInt64("monthFlowNumPic");
    todayFlowNumAudio = c.decodeInt64("todayFlowNumAudio");
    monthFlowNumAudio = c.decodeInt64("monthFlowNumAudio");
    todayFlowNumVideo = c.decodeInt64("todayFlowNumVideo");
    monthFlowNumVideo = c.decodeInt64("monthFlowNumVideo");
    if (auto d = c.decodeString("todayDate")) todayDate = *d;
    if (auto d = c.decodeString("monthDate")) monthDate = *d;
}
