// Conventions of every model item (users, rooms, gifts, mics, messages and
// the current room and user built on them). Later items follow them too.
//
// Ownership. Items are made with std::make_shared and passed as
// std::shared_ptr<T>; lists are std::vector<std::shared_ptr<T>>. An item that
// several lists hold (a user in the user list, on a mic and in a private
// conversation) is one object: removals compare pointers, never values.
// Links that must not keep their target alive (delegates, screens) are
// std::weak_ptr.
//
// Initialisers. The constructor gives the initial values ("initBase"); an
// initWith...() method fills a made item from its source, running initBase()
// first, so subclasses can run their parents' initialisers on themselves:
//     auto gift = std::make_shared<LRGiftItem>();
//     gift->initWithDic(json);
//
// Fields. An item read by several threads at once (room network thread,
// engine threads, main thread) keeps each field in a Property<T>: every
// single read or write is indivisible, 64-bit ids included; sequences of
// them are not. Fields with side effects (setState(), setIsRead(), ...) are
// private and reached through methods of those names. Items used on one
// thread at a time (space items, themes, parsers) have plain members.
//
// Texts. UTF-8 std::string. Where a missing text ("nil") and an empty one
// behave differently, the field is OptionalText: nullopt is nil. A field that
// is never nil is a plain std::string. Positions and lengths of displayed
// texts count UTF-16 units (platform::utf16Length).
//
// Ids. User, room, node and gift ids are signed 64-bit. They are compared as
// 64-bit numbers (a < b), never by subtracting or by cutting to 32 bits, so
// an order never wraps and every comparator is a strict weak order.
//
// Sex. sexType 0 is male and every other value female; archives write it
// normalised to 0 or 1 (model::normalisedSex).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/foundation/Mutex.h"

namespace model {

using OptionalText = std::optional<std::string>;

// The value of an optional text, or "" for nil (how a format writes nil).
inline const std::string& textOrEmpty(const OptionalText& t) {
    static const std::string empty;
    return t ? *t : empty;
}

inline int normalisedSex(int sexType) {
    return sexType == 0 ? 0 : 1;
}

// Result of a comparator in the platform's sense.
enum class Ordering { Ascending = -1, Same = 0, Descending = 1 };

template <class T>
struct AtomicLockFree : std::bool_constant<std::atomic<T>::is_always_lock_free> {};
template <class T>
constexpr bool kLockFree =
    std::conjunction_v<std::is_trivially_copyable<T>, std::is_arithmetic<T>, AtomicLockFree<T>>;

// One field of an item shared between threads. Scalars are std::atomic;
// texts and object links are copied in and out under a small mutex.
template <class T, bool = kLockFree<T>>
class Property;

template <class T>
class Property<T, true> {
  public:
    Property(T v = T{}) : v_(v) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    T get() const { return v_.load(std::memory_order_relaxed); }
    void set(T v) { v_.store(v, std::memory_order_relaxed); }
    // One indivisible read-add-write (integer fields); answers the old value.
    T fetchAdd(T d) { return v_.fetch_add(d, std::memory_order_relaxed); }
    operator T() const { return get(); }

  private:
    std::atomic<T> v_;
};

template <class T>
class Property<T, false> {
  public:
    Property() = default;
    Property(T v) : v_(std::move(v)) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    T get() const {
        platform::MutexLock lock(m_);
        return v_;
    }
    void set(T v) {
        platform::MutexLock lock(m_);
        v_ = std::move(v);
    }
    operator T() const { return get(); }

  private:
    mutable platform::Mutex m_;
    T v_ GUARDED_BY(m_){};
};

}  // namespace model
