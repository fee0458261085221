// Decoded remote pictures, one copy each, shared by every view that shows
// it: kept under their URL (a download) or their stored file's path. The
// cache holds pictures up to a bound in bytes and drops the least recently
// shown first; a dropped picture that a view still holds is found again
// (through a weak reference) rather than decoded a second time, and its
// memory goes when the last view lets it go.
//
// Threads: any (downloads insert on the queue's threads, views look up on
// the main thread); one lock guards the whole.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/foundation/Mutex.h"
#include "platform/gfx/Image.h"

namespace services::pictures {

class PictureCache {
  public:
    explicit PictureCache(int64_t byteBound);
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture under key, now the most recently shown; null when none.
    gfx::ImagePtr find(const std::string& key);
    // Keeps the picture under key (replacing what was there) as the most
    // recently shown, then drops the least recently shown until the bound
    // holds. A picture larger than the whole bound is not held, only found
    // again while a view holds it.
    void insert(const std::string& key, gfx::ImagePtr picture);
    // The picture of a stored file (named by the file's name), decoded
    // under the pixel limit when the file changed (size or time) or is not
    // held; null when it does not decode.
    gfx::ImagePtr pictureAtPath(const std::string& path, int64_t maxPixels);

    int64_t byteBound() const { return byteBound_; }
    // Bytes and count of the pictures the bound holds.
    int64_t heldBytes() const;
    size_t heldCount() const;

  private:
    // A file stored anew is a new inode (stores write beside and rename), so
    // the inode tells a rewrite apart even within the clock's granularity,
    // where size and time alone can match.
    struct Stamp {
        int64_t size = -1;
        int64_t timeNs = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        gfx::ImagePtr held;  // null once dropped from the bound
        std::weak_ptr<const gfx::Image> alive;
        int64_t bytes = 0;
        Stamp stamp;
        std::list<std::string>::iterator recent;  // valid while held
    };
    gfx::ImagePtr findLocked(const std::string& key, const Stamp* stamp) REQUIRES(mutex_);
    void insertLocked(const std::string& key, gfx::ImagePtr picture, Stamp stamp) REQUIRES(mutex_);
    void holdLocked(const std::string& key, Entry& e) REQUIRES(mutex_);
    void releaseLocked(Entry& e) REQUIRES(mutex_);
    void trimLocked() REQUIRES(mutex_);

    const int64_t byteBound_;
    mutable platform::Mutex mutex_;
    std::unordered_map<std::string, Entry> entries_ GUARDED_BY(mutex_);
    // Held keys, most recently shown first.
    std::list<std::string> recent_ GUARDED_BY(mutex_);
    int64_t heldBytes_ GUARDED_BY(mutex_) = 0;
};

}  // namespace services::pictures
