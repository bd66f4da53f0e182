#pragma once
// The key of a place of the talk state: the page open in the Brusk Net
// window, and where its lines are read.
#include <cstdint>
#include <string>

#include "brusk-protocol/wire.h"

namespace brusk::net_client {

using protocol::ChannelKey;

// The page open in the Brusk Net window.
struct PlaceKey {
  enum Tag : std::uint8_t {
    MyProfile = 0, PlayerProfile = 1, Friends = 2, Whispers = 3, Chat = 4, Mail = 5, Privacy = 6, News = 7,
    Room = 8, GroupChannel = 9, GuildVault = 10, JoinOrCreate = 11
  };
  std::uint8_t tag = Friends;
  std::string text;           // tags 1 and 3: a friend code
  ChannelKey channel;         // tag 4
  std::uint8_t room = 0;      // tag 8: 0 World, else Looking for Group
  std::uint64_t channel_id = 0;  // tag 9

  static PlaceKey of(Tag t) { return PlaceKey{t, {}, {}, 0, 0}; }
  static PlaceKey profile(std::string code) { return PlaceKey{PlayerProfile, std::move(code), {}, 0, 0}; }
  static PlaceKey whispers(std::string code) { return PlaceKey{Whispers, std::move(code), {}, 0, 0}; }
  static PlaceKey chat(ChannelKey key) { return PlaceKey{Chat, {}, key, 0, 0}; }
  static PlaceKey revavorore_room(std::uint8_t room) { return PlaceKey{Room, {}, {}, room, 0}; }
  static PlaceKey group_channel(std::uint64_t id) { return PlaceKey{GroupChannel, {}, {}, 0, id}; }
  bool operator==(const PlaceKey& o) const {
    if (tag != o.tag) return false;
    switch (tag) {
      case PlayerProfile:
      case Whispers: return text == o.text;
      case Chat: return channel == o.channel;
      case Room: return room == o.room;
      case GroupChannel: return channel_id == o.channel_id;
      default: return true;
    }
  }
};

}  // namespace brusk::net_client
