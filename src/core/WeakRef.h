#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// Every callback that is handed out (to widgets, windows, menus, dialogs,
// watchers, timers, scripts) reaches its owner through a weak reference, the
// same way everywhere: a callback that outlives its owner does nothing and
// returns a default value.
//
// Owners held by a shared_ptr (applications, dialogs, anything started
// through the AppManager) derive from std::enable_shared_from_this and hand
// out weakCallback(weak_from_this(), ...); while the callback runs it holds a
// strong reference, so the owner is not destroyed under its own handler.
// Owners with a fixed lifetime (the shell, screens, widgets) keep a
// LifetimeAnchor member and hand out weakCallback(anchor.weak(), ...); such
// owners defer their own destruction past their handlers (the AppManager and
// the window manager already release windows and applications a frame late).
template <class T>
class LifetimeAnchor {
public:
    explicit LifetimeAnchor(T* owner) : ref_(owner, [](T*) {}) {}
    LifetimeAnchor(const LifetimeAnchor&) = delete;
    LifetimeAnchor& operator=(const LifetimeAnchor&) = delete;

    std::weak_ptr<T> weak() const { return ref_; }

private:
    std::shared_ptr<T> ref_;
};

// Wraps fn(T& owner, args...) into a callable taking args... that calls it
// only while the owner is alive.
template <class T, class F>
auto weakCallback(std::weak_ptr<T> owner, F fn)
{
    return [owner = std::move(owner), fn = std::move(fn)](auto&&... args) {
        using R = std::invoke_result_t<F&, T&, decltype(args)...>;
        if (auto self = owner.lock()) return fn(*self, std::forward<decltype(args)>(args)...);
        if constexpr (!std::is_void_v<R>) return R{};
    };
}
