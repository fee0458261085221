// The bytes the application moves over the cellular network, today and this
// month, in total and by kind (chat text, pictures, audio, video), for the
// settings page's mobile data figures. Kept in a Documents archive across
// launches; the HTTP hub holds the one instance as flowNumItem.
//
// Threads: the counters change and are read on the main thread only. The
// four add...() entry points may be called from any thread; they forward
// the count to the main loop (a counter that has gone by then drops it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/current/LRCurrentUserServices.h"
#include "model/items/LRBaseItem.h"
#include "platform/foundation/KeyedArchive.h"

// Archive ("LRFlowNumItem"): the ten counters as 64-bit integers under their
// field names, the dates as texts under "todayDate" and "monthDate".
class LRFlowNumItem : public LRBaseItem, public platform::Archivable {
  public:
    // With the process's services.
    LRFlowNumItem();
    explicit LRFlowNumItem(LRCurrentUserServices services);
    // An item without services and without dates, for decoding; it takes
    // the process's services at first use unless useServices() comes first.
    struct ForDecoding {};
    explicit LRFlowNumItem(ForDecoding) {}
    // Every counter 0, the current day and month.
    void initBase();
    // Tests and decoding: the services to use from now on.
    void useServices(LRCurrentUserServices services);

    // The hub's start: the archived item with its roll-over run, or a new one.
    static std::shared_ptr<LRFlowNumItem> localOrNew(LRCurrentUserServices services);

    int64_t todayFlowNum = 0;
    int64_t monthFlowNum = 0;
    int64_t todayFlowNumText = 0;
    int64_t monthFlowNumText = 0;
    int64_t todayFlowNumPic = 0;
    int64_t monthFlowNumPic = 0;
    int64_t todayFlowNumAudio = 0;
    int64_t monthFlowNumAudio = 0;
    int64_t todayFlowNumVideo = 0;
    int64_t monthFlowNumVideo = 0;
    std::string todayDate;  // "yyyy-MM-dd"
    std::string monthDate;  // "yyyy-MM"

    // Any thread: counted on the main loop while on a cellular network,
    // dropped on any other.
    void addFlowNumText(int64_t bytes);
    void addFlowNumPic(int64_t bytes);
    void addFlowNumAudio(int32_t bytes);
    void addFlowNumVideo(int32_t bytes);

    // Main thread: count, then save.
    void addFlowNumTextPart(int64_t bytes);
    void addFlowNumPicPart(int64_t bytes);
    void addFlowNumAudioPart(int64_t bytes);
    void addFlowNumVideoPart(int64_t bytes);

    void refreshAllNum();
    bool isCurrentToday() const;
    bool isCurrentMonth() const;

    // Whole kilobytes ("%lld").
    std::string todayFlowNumString() const;
    std::string todayFlowNumPicString() const;
    std::string todayFlowNumAudioString() const;
    std::string todayFlowNumVideoString() const;
    std::string monthFlowNumString() const;
    std::string monthFlowNumPicString() const;
    std::string monthFlowNumAudioString() const;
    std::string monthFlowNumVideoString() const;
    std::string description() const;

    std::string archiveClassName() const override { return "LRFlowNumItem"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    void initWithCoder(const platform::KeyedDecoder& coder);

  private:
    enum class Kind { Text, Pic, Audio, Video };
    const LRCurrentUserServices& services() const;
    void forward(Kind kind, int64_t bytes);
    void count(Kind kind, int64_t bytes);
    void save();
    int64_t pendingAudio() const;
    int64_t pendingVideo() const;
    std::string currentDay() const;
    std::string currentMonth() const;

    mutable std::shared_ptr<const LRCurrentUserServices> services_;
};
