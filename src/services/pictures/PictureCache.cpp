/*
 * Keeps decoded pictures in two overlapping sets: entries_ knows its keys by weak reference, and
 * recent_ orders those whose pictures are also held strongly and counted in heldBytes_. A lookup
 * moves a held key to the front or takes a still living picture back into the bound, and an insert
 * adds at the front; what exceeds the bound is let go from the back. The methods ending in Locked
 * expect mutex_ to be held; pictureAtPath lets it go while it decodes.
 */
#include "services/pictures/PictureCache.h"

#include <sys/stat.h>

#include <vector>

namespace services::pictures {

namespace {

// Entries kept only for their weak reference are swept once they outnumber
// the held ones by this many.
constexpr size_t kSweepSlack = 256;

}  // namespace

PictureCache::PictureCache(int64_t byteBound) : byteBound_(byteBound > 0 ? byteBound : 0) {}

gfx::ImagePtr PictureCache::find(const std::string& key) {
    platform::MutexLock lock(mutex_);
    return findLocked(key, nullptr);
}

void PictureCache::insert(const std::string& key, gfx::ImagePtr picture) {
    if (!picture) return;
    platform::MutexLock lock(mutex_);
    insertLocked(key, std::move(picture), Stamp{});
}

gfx::ImagePtr PictureCache::pictureAtPath(const std::string& path, int64_t maxPixels) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    // Read before decoding: a file replaced meanwhile is kept under the old stamp, so the next
    // call sees a mismatch and decodes again.
    const Stamp stamp{int64_t(st.st_size),
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      uint64_t(st.st_dev), uint64_t(st.st_ino)};
    {
        platform::MutexLock lock(mutex_);
        if (gfx::ImagePtr p = findLocked(path, &stamp)) return p;
    }
    // Decoded outside the lock: the views of other pictures do not wait.
    gfx::ImagePtr picture = gfx::Image::fromFile(path, maxPixels);
    if (!picture) return nullptr;
    // Named by its file, as the drawing records show it.
    const size_t slash = path.find_last_of('/');
    picture = picture->named(slash == std::string::npos ? path : path.substr(slash + 1));
    platform::MutexLock lock(mutex_);
    insertLocked(path, picture, stamp);
    return picture;
}

int64_t PictureCache::heldBytes() const {
    platform::MutexLock lock(mutex_);
    return heldBytes_;
}

size_t PictureCache::heldCount() const {
    platform::MutexLock lock(mutex_);
    return recent_.size();
}

gfx::ImagePtr PictureCache::findLocked(const std::string& key, const Stamp* stamp) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    // A picture put in by insert() has size -1 in its stamp, which no file matches. A stale entry
    // stays until insertLocked replaces it.
    if (stamp && !(e.stamp == *stamp)) return nullptr;
    gfx::ImagePtr picture = e.held ? e.held : e.alive.lock();
    if (!picture) {
        entries_.erase(it);
        return nullptr;
    }
    if (e.held) {
        recent_.splice(recent_.begin(), recent_, e.recent);
    } else if (e.bytes <= byteBound_) {
        e.held = picture;
        holdLocked(key, e);
        trimLocked();
    }
    return picture;
}

void PictureCache::insertLocked(const std::string& key, gfx::ImagePtr picture, Stamp stamp) {
    auto [it, fresh] = entries_.try_emplace(key);
    Entry& e = it->second;
    // Must come before e.bytes changes, since releaseLocked subtracts the old count.
    if (!fresh) releaseLocked(e);
    e.bytes = picture->byteCount();
    e.stamp = stamp;
    e.alive = picture;
    if (e.bytes <= byteBound_) {
        e.held = std::move(picture);
        holdLocked(key, e);
    }
    trimLocked();
}

void PictureCache::holdLocked(const std::string& key, Entry& e) {
    recent_.push_front(key);
    e.recent = recent_.begin();
    heldBytes_ += e.bytes;
}

void PictureCache::releaseLocked(Entry& e) {
    if (!e.held) return;
    recent_.erase(e.recent);
    heldBytes_ -= e.bytes;
    e.held.reset();
}

void PictureCache::trimLocked() {
    // With a bound of 100, holding 60 and then 50 gives 110, so the 60 is released. A held picture
    // fits the bound by itself, so the newest survives.
    while (heldBytes_ > byteBound_ && !recent_.empty()) {
        auto it = entries_.find(recent_.back());
        releaseLocked(it->second);
    }
    // With 10 held pictures the sweep waits for more than 276 entries, so the whole map is not
    // walked on each call.
    if (entries_.size() <= recent_.size() * 2 + kSweepSlack) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.held && it->second.alive.expired())
            it = entries_.erase(it);
        else
            ++it;
    }
}

}  // namespace services::pictures
