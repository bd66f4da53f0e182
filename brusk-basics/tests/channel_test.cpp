// The channel's waiting receive: it wakes for a value, for the last sender
// leaving, or at its deadline, whichever comes first.
#include <gtest/gtest.h>

#include <thread>

#include "brusk-basics/channel.h"

namespace brusk::basics {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Ints = Channel<int>;

TEST(Channel, ReceiveUntilWakesForAValueTheLastSenderOrTheDeadline) {
  {
    auto [sender, receiver] = Ints::make();
    std::thread later([s = Ints::Sender(sender)] {
      std::this_thread::sleep_for(50ms);
      s.send(7);
    });
    std::optional<int> got;
    const auto start = Clock::now();
    EXPECT_EQ(receiver.receive_until(start + 10s, got), Ints::Status::Item);
    EXPECT_EQ(got, 7);
    EXPECT_LT(Clock::now() - start, 5s);
    later.join();
  }
  {
    auto pair = Ints::make();
    Ints::Receiver receiver = std::move(pair.second);
    auto copy = std::make_unique<Ints::Sender>(pair.first);
    { auto gone = std::move(pair.first); }
    std::thread leave([&] {
      std::this_thread::sleep_for(50ms);
      copy.reset();  // the last sender
    });
    std::optional<int> got;
    const auto start = Clock::now();
    EXPECT_EQ(receiver.receive_until(start + 10s, got), Ints::Status::Disconnected);
    EXPECT_LT(Clock::now() - start, 5s);
    leave.join();
  }
  {
    auto [sender, receiver] = Ints::make();
    std::optional<int> got;
    const auto start = Clock::now();
    EXPECT_EQ(receiver.receive_until(start + 30ms, got), Ints::Status::Empty);
    EXPECT_GE(Clock::now() - start, 30ms);
    // A value already waiting is taken though the deadline has passed.
    sender.send(1);
    EXPECT_EQ(receiver.receive_until(start, got), Ints::Status::Item);
  }
}

TEST(Channel, EachSideSeesTheOtherLeave) {
  auto pair = Ints::make();
  EXPECT_TRUE(pair.first.receiver_alive());
  { auto r = std::move(pair.second); }
  EXPECT_FALSE(pair.first.receiver_alive());
  EXPECT_FALSE(pair.first.send(1));
}

}  // namespace
}  // namespace brusk::basics
