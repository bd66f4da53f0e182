// Decodes one million mixed server messages and reports messages per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "brusk-protocol/server_message.h"

namespace brusk::protocol {
namespace {

// Builds one sample of each server message shape, from an empty PassRenewal up to lists of 20, 25
// and 30 entries, and encodes each once, so the timed loop only decodes.
std::vector<std::vector<std::uint8_t>> mixed_frames() {
  std::vector<ServerMessage> messages;
  messages.push_back(Welcome{"AB12CD", "Rook"});
  messages.push_back(FriendState{"AB12CD", Choice<4>{2}});
  messages.push_back(WhisperLine{"AB12CD", "Rook", "see you at the gate tonight?", 1790000000, false});
  messages.push_back(PassRenewal{});
  messages.push_back(Refusal{Choice<9>{2}});
  GroupLine line{7, 1, 1234, 1790000000, "AB12CD", "Rook", "@nick the boss is up, come quick!", 0, false,
                 {Reaction{"\xF0\x9F\x91\x8F", 3, true}}, true};
  messages.push_back(Talk{LineAdded{line}});
  ChannelLine room{ChannelKey::world(), 99, 1790000000, "AB12CD", "Rook", "anyone for Ashfield?"};
  messages.push_back(Channel{ChannelLineAdded{room}});
  ChannelHistory history{ChannelKey::lfg(), {}};
  // The same channel line is copied 20 times to make a long history frame.
  for (int i = 0; i < 20; ++i) history.lines.push_back(room);
  messages.push_back(Channel{history});
  FriendList friends;
  for (int i = 0; i < 30; ++i)
    friends.friends.push_back(FriendEntry{"CODE" + std::to_string(i), "Friend " + std::to_string(i), i % 2 == 0,
                                          "run", "", static_cast<std::uint32_t>(i), ""});
  friends.requests.push_back(TextPair{"ZZ99", "Ann"});
  messages.push_back(friends);
  GroupDetail detail;
  detail.group.id = 7;
  detail.group.name = "Emberwatch";
  detail.group.crest.emblem = "emblem:cinder-anvil";
  detail.ranks = {GroupRank{0, "Guildmaster", 0x7FFF}, GroupRank{3, "Member", 0x0011}};
  detail.channels = {GroupChannel{1, "Info", "rules", Choice<7>{2}, 0, 0, "", 0},
                     GroupChannel{2, "Talk", "general", Choice<7>{0}, 0xFF, 0xFF, "Say hi", 1}};
  messages.push_back(Talk{detail});
  GroupMembers members{7, {}};
  for (int i = 0; i < 25; ++i)
    members.members.push_back(GroupMember{"M" + std::to_string(i), "Member " + std::to_string(i), 3, 0,
                                          Choice<5>{1}, 4, 0, false});
  messages.push_back(Talk{members});
  messages.push_back(Favourites{{"AB12CD", "ZZ99"}});

  std::vector<std::vector<std::uint8_t>> frames;
  for (const auto& m : messages) frames.push_back(write_server_message(m));
  return frames;
}

// There are 12 frames, decoded round-robin by i % frames.size(). 1,000,000 / 12 = 83,333 with
// remainder 4, so the first four frames are decoded once more than the rest.
void DecodeMillionMixed(benchmark::State& state) {
  const auto frames = mixed_frames();
  constexpr std::size_t kMessages = 1'000'000;
  for (auto _ : state) {
    std::size_t ok = 0;
    for (std::size_t i = 0; i < kMessages; ++i) {
      auto message = read_server_message(frames[i % frames.size()]);
      // Counting successes and passing each result to DoNotOptimize keeps the decoder from being
      // optimised away.
      ok += message.has_value();
      benchmark::DoNotOptimize(message);
    }
    // A failed frame marks the run as an error rather than reporting a rate for work that failed.
    if (ok != kMessages) state.SkipWithError("a frame failed to decode");
  }
  // With Iterations(1), both the item count and the rate counter cover exactly one million
  // messages.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMessages));
  state.counters["messages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kMessages), benchmark::Counter::kIsRate);
}
// Runs a single iteration, timed by wall clock and reported in milliseconds.
BENCHMARK(DecodeMillionMixed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brusk::protocol
