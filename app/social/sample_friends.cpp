/*
 * Fills the social state with a fixed friends model: the player's own code, five friends with
 * three of them online and one on a run at wave 12, two favourites, and the link marked connected.
 */
#include "app/social/sample_friends.h"

namespace brusk::app::social {

void seed_sample_friends(SocialState& s) {
  auto& m = s.net.model;
  m.own_code = "K7Q2WD";
  protocol::FriendList list;
  list.first_text = "K7Q2WD";
  auto add = [&](std::string code, std::string name, std::string activity, std::uint32_t wave, bool online) {
    protocol::FriendEntry e;
    e.code = std::move(code);
    e.name = std::move(name);
    e.activity = std::move(activity);
    e.wave = wave;
    e.online = online;
    list.friends.push_back(std::move(e));
  };
  add("B4N8RT", "Brannoc", "run", 12, true);
  add("H2LM9X", "Hollis", "menu", 0, true);
  add("M5TS3K", "Mirelle", "", 0, true);
  add("C9VE1P", "Corvane", "", 0, false);
  add("T3AW6Q", "Tamsin", "", 0, false);
  m.friend_list = std::move(list);
  // Favourites name friends by code, so each matches an added entry.
  m.favourites = {"H2LM9X", "C9VE1P"};
  s.link_connected = true;
}

}  // namespace brusk::app::social
