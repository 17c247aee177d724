#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace platform::net {

template <typename Signature>
class CallbackRef;

// A call to a callable the caller keeps alive for the length of the call that takes it: no copy of
// the callable and no allocation, only an indirect call. For per-packet and per-message callbacks,
// where std::function's type erasure costs more than the work it wraps.
template <typename Result, typename... Args>
class CallbackRef<Result(Args...)> {
public:
    template <typename Callable>
        requires(!std::is_same_v<std::remove_cvref_t<Callable>, CallbackRef>
            && std::is_invocable_r_v<Result, Callable&, Args...>)
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): the requires-clause above keeps copies away
    CallbackRef(Callable&& callable)
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(callable))))
        , m_call([](void* object, Args... args) -> Result {
            return (*static_cast<std::remove_reference_t<Callable>*>(object))(std::forward<Args>(args)...);
        })
    {
    }

    Result operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object;
    Result (*m_call)(void*, Args...);
};

} // namespace platform::net
