// Tasks that call a member function with bound arguments.
//
//   class CRoomKernel { void OnRoomData(int const& roomId, char* data, unsigned short len); ...
//       ScopedRunnableMethodFactory<CRoomKernel> m_factory{this}; };
//   queue.Push(m_factory.NewRunnableMethod(&CRoomKernel::OnRoomData, roomId, copy, len));
//
// The arguments are copied into a std::tuple when the task is made (TupleN are
// aliases). Tasks made by a factory do nothing once the factory was revoked or
// destroyed, so a task queued for an object that is gone is harmless; a task
// bound to a null object does nothing either. Revoke on the thread that runs
// the tasks, or while none of them runs.
#pragma once

#include <atomic>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "RoomKernel/base/Task.h"

using Tuple0 = std::tuple<>;
template <class A>
using Tuple1 = std::tuple<A>;
template <class A, class B>
using Tuple2 = std::tuple<A, B>;
template <class A, class B, class C>
using Tuple3 = std::tuple<A, B, C>;
template <class A, class B, class C, class D>
using Tuple4 = std::tuple<A, B, C, D>;

template <class T>
class ScopedRunnableMethodFactory {
  public:
    // The cell all tasks of one factory read their object from; null once revoked.
    using Target = std::atomic<T*>;

    template <class Method, class Params>
    class RunnableMethod : public CancelableTask {
      public:
        // Bound directly to an object (no revocation other than a null object).
        RunnableMethod(T* object, Method method, Params params)
            : m_target(std::make_shared<Target>(object)),
              m_method(method),
              m_params(std::move(params)) {}
        RunnableMethod(std::shared_ptr<Target> target, Method method, Params params)
            : m_target(std::move(target)), m_method(method), m_params(std::move(params)) {}

        void Run() override {
            T* object = m_target ? m_target->load(std::memory_order_acquire) : nullptr;
            if (!object || !m_method) return;
            std::apply([&](auto&... args) { (object->*m_method)(args...); }, m_params);
        }
        // Nothing to undo: the arguments are plain copies.
        void Cancel() override {}

      private:
        std::shared_ptr<Target> m_target;
        Method m_method;
        Params m_params;
    };

    explicit ScopedRunnableMethodFactory(T* object) : m_target(std::make_shared<Target>(object)) {}
    ~ScopedRunnableMethodFactory() { RevokeAll(); }
    ScopedRunnableMethodFactory(const ScopedRunnableMethodFactory&) = delete;
    ScopedRunnableMethodFactory& operator=(const ScopedRunnableMethodFactory&) = delete;

    // A new task (owned by the caller until pushed) calling method with copies of args.
    template <class Method, class... Args>
    RunnableMethod<Method, std::tuple<std::decay_t<Args>...>>* NewRunnableMethod(Method method,
                                                                                 Args&&... args) {
        using Params = std::tuple<std::decay_t<Args>...>;
        return new RunnableMethod<Method, Params>(m_target, method,
                                                  Params(std::forward<Args>(args)...));
    }

    // Every task made so far (and made from now on) does nothing.
    void RevokeAll() {
        m_target->store(nullptr, std::memory_order_release);
        m_revoked = true;
    }
    bool IsRevoked() const { return m_revoked; }

  private:
    std::shared_ptr<Target> m_target;
    bool m_revoked = false;
};
