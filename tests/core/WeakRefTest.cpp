#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/WeakRef.h"

namespace {

struct Owner : std::enable_shared_from_this<Owner> {
    int calls = 0;
    int add(int n) { return calls += n; }
};

struct Anchored {
    int calls = 0;
    LifetimeAnchor<Anchored> anchor{this};
};

} // namespace

TEST(WeakRef, SharedOwnerCallbackIsInertAfterRelease)
{
    auto owner = std::make_shared<Owner>();
    std::function<int(int)> cb = weakCallback(owner->weak_from_this(), [](Owner& o, int n) { return o.add(n); });
    EXPECT_EQ(cb(2), 2);
    EXPECT_EQ(cb(3), 5);
    owner.reset();
    EXPECT_EQ(cb(3), 0); // default value, nothing touched
}

TEST(WeakRef, OwnerStaysAliveWhileItsOwnHandlerRuns)
{
    auto owner = std::make_shared<Owner>();
    std::shared_ptr<Owner>* holder = &owner;
    std::function<void()> cb = weakCallback(owner->weak_from_this(), [holder](Owner& o) {
        holder->reset(); // the last outside reference goes while the handler runs
        o.calls = 42;    // still valid: the callback holds the owner
    });
    cb();
    EXPECT_FALSE(owner);
}

TEST(WeakRef, AnchoredOwnerCallbackIsInertAfterDestruction)
{
    std::function<void()> cb;
    {
        Anchored a;
        cb = weakCallback(a.anchor.weak(), [](Anchored& x) { ++x.calls; });
        cb();
        EXPECT_EQ(a.calls, 1);
    }
    cb(); // no use after free (ASan decides)
}
