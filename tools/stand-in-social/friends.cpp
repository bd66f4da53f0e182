/*
 * DemoFriends and DemoChannels keep in memory the friend list, requests, favourites, blocks and
 * channels of one player, and turn each client message into the server messages that answer it.
 * Each answer method first changes the stored state, then replies with fresh copies such as the
 * whole list, so the client can redraw from the reply alone. keep and restore copy every
 * collection into and out of a KeptState. The demo data is added only when the constructors get
 * demo set; the channels World and LFG are always there.
 */
#include "tools/stand-in-social/friends.h"

#include <algorithm>

#include <fmt/format.h>

namespace brusk::stand_in_social {

using namespace protocol;

namespace {

// Players of the demo world, whether friends or not: code, name, online.
struct Player {
  std::string_view code, name;
  bool online;
  std::string_view activity;
  std::uint32_t wave;
};
// player() returns the first match, so each code here must be unique.
constexpr Player kPlayers[] = {
    {"B4N8RT", "Brannoc", true, "run", 12}, {"H2LM9X", "Hollis", true, "menu", 0}, {"M5TS3K", "Mirelle", true, "", 0},
    {"C9VE1P", "Corvane", false, "", 0},    {"T3AW6Q", "Tamsin", false, "", 0},    {"W8RN4E", "Wren", true, "menu", 0},
    {"K7QD2M", "Kestrel", true, "", 0},     {"P4RL8N", "Perrin", false, "", 0}};

// A plain scan of the eight entries; nullptr for an unknown code, which Add turns into the
// kNoSuchCode refusal.
const Player* player(std::string_view code) {
  for (const auto& p : kPlayers)
    if (p.code == code) return &p;
  return nullptr;
}

// Copies the views into owned strings; any FriendEntry field not set here keeps its default.
FriendEntry entry_of(const Player& p) {
  FriendEntry f;
  f.code = std::string(p.code);
  f.name = std::string(p.name);
  f.online = p.online;
  f.activity = std::string(p.activity);
  f.wave = p.wave;
  return f;
}

// Refusal reasons (the launcher's sentences for them).
constexpr std::uint32_t kNoSuchCode = 3, kFriendsOnly = 4, kCannotSend = 5, kNotNow = 6;

ServerMessage refusal(std::uint32_t reason) { return Refusal{Choice<9>{reason}}; }

}  // namespace

// Without demo, the lists start empty and only the player's own code is kept.
DemoFriends::DemoFriends(std::string own_code, bool demo) : own_code_(std::move(own_code)) {
  if (!demo) return;
  // player() is dereferenced unchecked, so every code in this list must be in kPlayers.
  for (std::string_view code : {"B4N8RT", "H2LM9X", "M5TS3K", "C9VE1P", "T3AW6Q"}) friends_.push_back(entry_of(*player(code)));
  requests_ = {TextPair{"W8RN4E", "Wren"}};
  favourites_ = {"C9VE1P", "H2LM9X"};
}

// Appends without looking for an entry with the same code; friend_of finds only the first such
// entry.
void DemoFriends::add_friend(std::string code, std::string name) {
  FriendEntry f;
  f.code = std::move(code);
  f.name = std::move(name);
  f.online = true;
  friends_.push_back(std::move(f));
}

void DemoFriends::add_request(TextPair request) { requests_.push_back(std::move(request)); }

FriendList DemoFriends::list() const {
  FriendList l;
  l.first_text = own_code_;
  l.friends = friends_;
  l.requests = requests_;
  return l;
}

// The pointer points into friends_ and is invalid after any later push or erase there.
const FriendEntry* DemoFriends::friend_of(std::string_view code) const {
  for (const auto& f : friends_)
    if (f.code == code) return &f;
  return nullptr;
}

std::optional<std::string> DemoFriends::name_of(std::string_view code) const {
  if (const FriendEntry* f = friend_of(code)) return f->name;
  return std::nullopt;
}

bool DemoFriends::online(std::string_view code) const {
  const FriendEntry* f = friend_of(code);
  return f && f->online;
}

// Matches code or name, because a block stores whatever text the client sent in BlockPlayer.name.
bool DemoFriends::is_blocked(std::string_view code, std::string_view name) const {
  return std::any_of(blocked_.begin(), blocked_.end(), [&](const std::string& b) { return b == code || b == name; });
}

// The whisper is stamped 120 before now, and is left out once the player has blocked Hollis by
// code or by name.
std::vector<ServerMessage> DemoFriends::greeting(std::uint64_t now) const {
  std::vector<ServerMessage> out{list(), FriendState{"H2LM9X", Choice<4>{1}}, FriendState{"M5TS3K", Choice<4>{3}},
                                 FriendDetail{"B4N8RT", 1, "class:warrior"}, Favourites{favourites_}};
  // Someone the player blocked writes to them no more.
  if (!is_blocked("H2LM9X", "Hollis"))
    out.push_back(WhisperLine{"H2LM9X", "Hollis", "Ready for a run tonight? \xF0\x9F\x94\xA5", now - 120, false});
  return out;
}

void DemoFriends::keep(KeptState& state) const {
  state.friends = friends_;
  state.requests = requests_;
  state.favourites = favourites_;
  state.blocked = blocked_;
}

// Replaces each collection whole; nothing of the earlier state is merged.
void DemoFriends::restore(const KeptState& state) {
  friends_ = state.friends;
  requests_ = state.requests;
  favourites_ = state.favourites;
  blocked_ = state.blocked;
}

// Reports are checked first, then blocks, then friend actions; any other message gets an empty
// reply.
std::vector<ServerMessage> DemoFriends::answer(const ClientMessage& message) {
  if (std::holds_alternative<PlayerReport>(message)) return {ReportTaken{}};
  if (const auto* block = std::get_if<BlockPlayer>(&message)) {
    // A block ends a friendship and a waiting request.
    auto named = [&](const auto& x) { return x.name == block->name || x.code == block->name; };
    std::erase_if(friends_, named);
    // In a TextPair request, first is the code and second the name.
    std::erase_if(requests_, [&](const TextPair& r) { return r.second == block->name || r.first == block->name; });
    // This must run after the friends are erased: it drops each favourite that is no longer a
    // friend.
    std::erase_if(favourites_, [&](const std::string& c) { return !friend_of(c); });
    // The check keeps a name from being stored twice when it is blocked again.
    if (!is_blocked(block->name, block->name)) blocked_.push_back(block->name);
    return {list(), Favourites{favourites_}, StatusText{fmt::format("{} is blocked.", block->name)}};
  }
  const auto* action = std::get_if<FriendAction>(&message);
  if (!action) return {};
  const std::string& code = action->friend_code;
  // An action value outside the cases leaves the switch and gets the kNotNow refusal at the end.
  switch (static_cast<FriendActionCode>(action->action)) {
    case FriendActionCode::Add: {
      if (code == own_code_) return {refusal(kCannotSend)};
      const Player* p = player(code);
      if (!p) return {refusal(kNoSuchCode)};
      if (friend_of(code)) return {StatusText{fmt::format("{} is your friend already.", p->name)}};
      // Asking someone who asked first makes you friends.
      if (std::erase_if(requests_, [&](const TextPair& r) { return r.first == code; }) > 0) {
        friends_.push_back(entry_of(*p));
        return {list(), FriendState{code, Choice<4>{p->online ? 1u : 0u}}};
      }
      return {StatusText{fmt::format("Friend request sent to {}.", p->name)}};
    }
    case FriendActionCode::Accept:
    case FriendActionCode::Decline: {
      auto it = std::find_if(requests_.begin(), requests_.end(), [&](const TextPair& r) { return r.first == code; });
      if (it == requests_.end()) return {refusal(kNotNow)};
      requests_.erase(it);
      if (static_cast<FriendActionCode>(action->action) == FriendActionCode::Decline) return {list()};
      const Player* p = player(code);
      // A code missing from kPlayers still becomes a friend, with the code as its name, shown
      // offline.
      FriendEntry f = p ? entry_of(*p) : FriendEntry{code, code, false, "", "", 0, ""};
      friends_.push_back(f);
      return {list(), FriendState{code, Choice<4>{f.online ? 1u : 0u}}};
    }
    case FriendActionCode::Remove: {
      if (!friend_of(code)) return {refusal(kFriendsOnly)};
      std::erase_if(friends_, [&](const FriendEntry& f) { return f.code == code; });
      // Removing a friend also drops them from the favourites.
      std::erase(favourites_, code);
      return {list(), Favourites{favourites_}};
    }
    case FriendActionCode::Favourite:
    case FriendActionCode::Unfavourite: {
      if (!friend_of(code)) return {refusal(kFriendsOnly)};
      // Erasing before the push keeps Favourite from adding a duplicate. Sorting keeps the order
      // by code: adding "B4N8RT" to {"C9VE1P", "H2LM9X"} puts it first.
      std::erase(favourites_, code);
      if (static_cast<FriendActionCode>(action->action) == FriendActionCode::Favourite) favourites_.push_back(code);
      std::sort(favourites_.begin(), favourites_.end());
      return {Favourites{favourites_}};
    }
  }
  return {refusal(kNotNow)};
}

// ---- channels

namespace {

// Every channel made here starts with the same two member codes; create replaces them.
ChannelInfo channel(ChannelKey key, std::string name, std::string picture, bool show, bool owner, bool invited) {
  return ChannelInfo{key, std::move(name), std::move(picture), show, owner, invited, {"B4N8RT", "H2LM9X"}};
}

}  // namespace

DemoChannels::DemoChannels(bool demo) {
  channels_.push_back(channel(ChannelKey::world(), "World", "\xF0\x9F\x8C\x8D", true, false, false));
  channels_.push_back(channel(ChannelKey::lfg(), "LFG", "\xE2\x9A\x94", true, false, false));
  if (!demo) return;
  // An emoji in a name, as players give them.
  channels_.push_back(channel(ChannelKey::private_channel(7), "Raiders \xF0\x9F\x94\xA5", "\xE2\x9A\x94", true, true, false));
  channels_.push_back(channel(ChannelKey::private_channel(9), "Night watch", "\xF0\x9F\x8C\x99", true, false, true));
}

ServerMessage DemoChannels::list() const { return Channel{ChannelList{channels_}}; }

void DemoChannels::keep(KeptState& state) const {
  state.channels = channels_;
  state.next_channel = next_id_;
}

void DemoChannels::restore(const KeptState& state) {
  channels_ = state.channels;
  next_id_ = state.next_channel;
}

bool DemoChannels::knows(const ChannelKey& key) const {
  return std::any_of(channels_.begin(), channels_.end(), [&](const ChannelInfo& c) { return c.key == key; });
}

std::vector<ServerMessage> DemoChannels::answer(const ChannelRequest& request) {
  auto find = [&](const ChannelKey& key) {
    return std::find_if(channels_.begin(), channels_.end(), [&](const ChannelInfo& c) { return c.key == key; });
  };
  auto failed = [] { return std::vector<ServerMessage>{Channel{ChannelError{"That channel change did not work."}}}; };
  if (std::holds_alternative<ListChannels>(request)) return {list()};
  if (const auto* create = std::get_if<CreateChannel>(&request)) {
    // The new channel takes the current next_id_, which then goes up by one, and it is marked
    // owned.
    ChannelInfo c = channel(ChannelKey::private_channel(next_id_++), create->name, create->picture, true, true, false);
    // The invitees replace the default members.
    c.members = create->invitees;
    channels_.push_back(std::move(c));
    return {list()};
  }
  if (const auto* edit = std::get_if<EditChannel>(&request)) {
    auto it = find(edit->channel);
    // Only the owner of a channel may rename it or change its picture.
    if (it == channels_.end() || !it->owner) return failed();
    it->name = edit->name;
    it->picture = edit->picture;
    return {list()};
  }
  if (const auto* invite = std::get_if<InviteToChannel>(&request)) {
    auto it = find(invite->channel);
    if (it == channels_.end()) return failed();
    // Adds the name only if it is not yet a member, so a repeated invite changes nothing.
    if (std::find(it->members.begin(), it->members.end(), invite->name) == it->members.end()) it->members.push_back(invite->name);
    return {list()};
  }
  if (const auto* answer = std::get_if<AnswerChannelInvite>(&request)) {
    auto it = find(answer->channel);
    // Only a channel with an open invite can be answered: accepting clears the flag, declining
    // removes the channel.
    if (it == channels_.end() || !it->invited) return failed();
    if (answer->accept) {
      it->invited = false;
      return {list()};
    }
    // The key is copied before the erase because the erase invalidates it; ChannelClosed goes
    // ahead of the new list.
    const ChannelKey key = it->key;
    channels_.erase(it);
    return {Channel{ChannelClosed{key}}, list()};
  }
  if (const auto* leave = std::get_if<LeaveChannel>(&request)) {
    auto it = find(leave->channel);
    // Only private channels can be left, so leaving World or LFG fails.
    if (it == channels_.end() || it->key.kind != ChannelKey::Kind::Private) return failed();
    const ChannelKey key = it->key;
    channels_.erase(it);
    return {Channel{ChannelClosed{key}}, list()};
  }
  if (const auto* show = std::get_if<ShowChannelButton>(&request)) {
    auto it = find(show->channel);
    if (it == channels_.end()) return failed();
    it->show_button = show->show;
    return {list()};
  }
  // Any other request kind gets an empty reply.
  return {};
}

}  // namespace brusk::stand_in_social
