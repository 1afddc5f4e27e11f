// Password hashes are bounded per address and in all: a flood of log-ins from one address is
// refused with 429 beyond its share, and leaves another address's log-in its turn.

#include "server/hashgate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using namespace std::chrono_literals;

TEST(HashGate, RunsWithinBothBoundsWaitsBrieflyAndRefusesBeyond) {
    HashGate gate(1, 2, 1, 50ms);
    auto a = gate.enter("a");
    ASSERT_TRUE(a);
    // The address's one place is taken: it waits, and nobody lets it in.
    EXPECT_FALSE(gate.enter("a"));
    auto b = gate.enter("b");
    ASSERT_TRUE(b);
    // Both places in all are taken.
    EXPECT_FALSE(gate.enter("c"));

    // A waiter gets the place that is given back while it waits.
    HashGate slow(1, 1, 1, 5s);
    auto first = slow.enter("a");
    ASSERT_TRUE(first);
    auto waiter = std::async(std::launch::async, [&] { return slow.enter("b").has_value(); });
    for (int i = 0; i < 5000 && slow.waiting() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(slow.waiting(), 1);
    // The one waiting place is in use: a third is refused at once.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.enter("c"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    first.reset();
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(slow.enter("a"));
}

using HashBounds = testing::BackendTest;

// Eight wrong-password log-ins at once from one address: one hashes, one waits, the rest are
// refused with 429 and change nothing; another address's log-in goes through meanwhile.
TEST_F(HashBounds, AFloodFromOneAddressIsRefusedBeyondItsShare) {
    backend_.reset();
    BackendOptions o = options();
    o.opsLimit = 2;
    o.memLimit = 32u << 20;  // a hash of some tens of milliseconds
    backend_ = openBackend(dir_.string(), o);
    signUp("Alice", "alice@example.com");
    signUp("Bob", "bob@example.com");
    const std::string before = fingerprint();

    constexpr int kFlood = 8;
    std::atomic<int> ready{0};
    std::vector<int> codes(kFlood);
    std::vector<std::thread> flood;
    for (int i = 0; i < kFlood; ++i)
        flood.emplace_back([&, i] {
            ++ready;
            while (ready < kFlood) std::this_thread::yield();
            codes[static_cast<std::size_t>(i)] =
                code(call("users/authenticate", {{"userName", "Alice"}, {"password", "wrong"}}, "",
                          "127.0.0.1"));
        });
    while (ready < kFlood) std::this_thread::yield();
    const auto bob =
        call("users/authenticate", {{"userName", "Bob"}, {"password", "secret"}}, "", "::1");
    for (auto& t : flood) t.join();
    EXPECT_EQ(bob.status, 200) << bob.body.dump();
    int refused = 0;
    for (int c : codes) {
        EXPECT_TRUE(c == 2002 || c == 1429) << c;
        refused += c == 1429;
    }
    EXPECT_GE(refused, 1);
    EXPECT_LE(refused, kFlood - 1);
    // Refused log-ins opened no session; Bob's one did.
    const std::string after = fingerprint();
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'),
              std::count(before.begin(), before.end(), '\n') + 1);
}

}  // namespace
}  // namespace tarvenon::server
