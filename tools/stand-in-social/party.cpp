/*
 * Keeps the Listen Together party of one connection and turns player requests and the passing of
 * time into party messages. on_request changes the kept party fields and answers with a full
 * state, a refusal or Left. tick runs a scripted second listener whose join, skip and seek fall
 * due at times set when the player starts a party. Both build their answers through state(), and
 * set_song is where the song is replaced, so each song carries fresh time stamps. Callers pass the
 * current time to both, and tick sends nothing outside a party.
 */
#include "tools/stand-in-social/party.h"

#include <fmt/format.h>

namespace brusk::stand_in_social {

using namespace protocol;
using namespace std::chrono_literals;

// Counts milliseconds from origin_, which is taken at construction, then adds 1000; a call 2.5 s
// after construction gives 3500.
std::uint64_t PartyService::ms(Clock::time_point now) const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - origin_).count()) + 1000;
}

// Only the copy sent out gets the new service_time; the kept song keeps the stamps set_song gave
// it. The last field is filled only when there is an invite, with the fixed 3600.
ServerMessage PartyService::state(Clock::time_point now) const {
  PartyState s;
  s.first_number = 7;
  s.host_number = host_;
  s.own_number = you_;
  s.everyone_controls = everyone_;
  s.listeners = listeners_;
  if (playing_) {
    s.playing = *playing_;
    s.playing->service_time = ms(now);
  }
  s.queue = queue_;
  s.suggestions = suggestions_;
  if (!invite_.empty()) s.last = PartyLast{invite_, 3600};
  return Together{s};
}

// Replaces the whole song, so a skip or seek also resets position_time and service_time to now.
// The rate is always 1000.
void PartyService::set_song(const std::string& id, std::uint64_t position, bool playing, const std::string& title,
                            std::uint32_t by, Clock::time_point now) {
  PartyNowPlaying n;
  n.song = id;
  n.position = position;
  n.playing = playing;
  n.rate = 1000;
  n.second_text = title;
  n.count = by;
  n.position_time = ms(now);
  n.service_time = ms(now);
  playing_ = n;
}

namespace {

// A friend's party that is already playing.
struct FriendParty {
  const char* invite;
  const char* party;
  const char* host;
  const char* song;
  const char* title;
  std::uint64_t position;
};
constexpr FriendParty kFriendParties[] = {
    {kWrenInvite, kWrenParty, "Wren", "hollowmere_green_v3", "Hold the Green", 20'000},
    {kHollisInvite, kHollisParty, "Hollis", "main_menu_v3", "Before the Gates", 45'000}};

// Matches either the invite or the party name, so each caller then checks which of the two it was
// given.
const FriendParty* party_by(std::string_view invite_or_party) {
  for (const auto& p : kFriendParties)
    if (invite_or_party == p.invite || invite_or_party == p.party) return &p;
  return nullptr;
}

}  // namespace

std::vector<ServerMessage> PartyService::on_request(const TogetherRequest& request, Clock::time_point now) {
  auto refuse = [](std::uint32_t reason) { return std::vector<ServerMessage>{Together{PartyRefusal{{reason}}}}; };
  // A listener may control the music when they host or when the host has let everyone control it.
  auto can_control = [&] { return you_ == host_ || everyone_; };
  if (std::holds_alternative<StartTogetherParty>(request)) {
    // Starting a party while already in one is refused with 5, the same as joining.
    if (in_party_) return refuse(5);
    in_party_ = true;
    you_ = host_ = 1;
    everyone_ = false;
    listeners_ = {{1, own_name_}};
    playing_.reset();
    queue_.clear();
    suggestions_.clear();
    // The count is written as 32 zero-padded hex digits, so the first invite ends in abc0 and the
    // next in abc1.
    invite_ = fmt::format("{:032x}", 0xabc0 + invites_made_++);
    // Wren joins at two seconds, and the skip cannot come before six. The seek is set only when
    // the skip happens.
    wren_joins_ = now + 2s;
    wren_skips_ = now + 6s;
    wren_seeks_.reset();  // three seconds after the skip
    player_song_at_.reset();
    return {state(now)};
  }
  if (const auto* look = std::get_if<JoinWithCode>(&request)) {
    const FriendParty* p = party_by(look->code);
    // A look needs the invite code; a party name given as a code is refused with 0. It answers
    // without joining.
    if (!p || look->code != p->invite) return refuse(0);
    return {Together{PartySong{p->party, {0}, p->host, 1, "", p->title}}};
  }
  if (const auto* join = std::get_if<JoinFriendParty>(&request)) {
    const FriendParty* p = party_by(join->friend_name);
    // A join needs the party name, not the invite. The host becomes listener 2, and no Wren steps
    // are set.
    if (!p || join->friend_name != p->party) return refuse(0);
    if (in_party_) return refuse(5);
    in_party_ = true;
    host_ = 2;
    you_ = 1;
    everyone_ = false;
    listeners_ = {{2, p->host}, {1, own_name_}};
    set_song(p->song, p->position, true, p->title, 2, now);
    queue_.clear();
    suggestions_.clear();
    invite_ = p->invite;
    return {state(now)};
  }
  // Every request below needs a party and is refused with 4 outside one.
  if (!in_party_) return refuse(4);
  if (std::holds_alternative<LeaveTogetherParty>(request)) {
    in_party_ = false;
    wren_joins_.reset(), wren_skips_.reset(), wren_seeks_.reset();
    player_song_at_.reset();
    listeners_.clear();
    return {Together{PartyLeft{{0}}}};
  }
  if (std::holds_alternative<NewInvite>(request)) {
    if (you_ != host_) return refuse(2);
    // The count carries on across parties, so an invite is not repeated within one service.
    invite_ = fmt::format("{:032x}", 0xabc0 + invites_made_++);
    return {state(now)};
  }
  if (const auto* play = std::get_if<TogetherSongRequest>(&request)) {
    if (!can_control()) return refuse(3);
    set_song(play->song, play->position_ms, play->playing != 0, play->title, you_, now);
    // tick uses this time to wait for a fresh report before Wren skips.
    player_song_at_ = now;
    return {state(now)};
  }
  if (const auto* q = std::get_if<SetQueue>(&request)) {
    if (!can_control()) return refuse(3);
    queue_ = q->songs;
    return {state(now)};
  }
  if (const auto* s = std::get_if<SuggestPlaylist>(&request)) {
    // Each listener may have only one waiting suggestion; a second one is refused with 7.
    for (const auto& g : suggestions_)
      if (g.listener == you_ && std::holds_alternative<SuggestionWaiting>(g.state)) return refuse(7);
    suggestions_.push_back({you_, s->name, s->songs, SuggestionWaiting{}});
    return {state(now)};
  }
  if (std::holds_alternative<TakeBack>(request)) {
    std::erase_if(suggestions_, [&](const PartySuggestion& g) {
      return g.listener == you_ && std::holds_alternative<SuggestionWaiting>(g.state);
    });
    return {state(now)};
  }
  if (const auto* a = std::get_if<AnswerSuggestion>(&request)) {
    if (you_ != host_) return refuse(2);
    // Only waiting suggestions change, so answering the same listener again changes nothing.
    for (auto& g : suggestions_)
      if (g.listener == a->suggestion && std::holds_alternative<SuggestionWaiting>(g.state))
        g.state = SuggestionAnswered{{a->answer}};
    return {state(now)};
  }
  if (const auto* e = std::get_if<LetEveryoneControl>(&request)) {
    if (you_ != host_) return refuse(2);
    everyone_ = e->on;
    return {state(now)};
  }
  return refuse(6);
}

std::vector<ServerMessage> PartyService::tick(Clock::time_point now) {
  std::vector<ServerMessage> out;
  if (!in_party_) return out;
  // Each step clears its own time, so it fires once per party.
  if (wren_joins_ && now >= *wren_joins_) {
    wren_joins_.reset();
    listeners_.push_back({2, "Wren"});
    out.push_back(state(now));
  }
  // Wren skips away from the host's song, so not before there is one (a
  // slow host's first song can come after the six seconds), and right after
  // the host has sent it: a host's report crossing the skip on the way would
  // put its own song back, as a real party would. A party that still has no
  // song, or no report, twelve seconds later gets Wren's pick anyway.
  const bool just_reported = player_song_at_ && now - *player_song_at_ < 2s;
  if (wren_skips_ && now >= *wren_skips_ && ((playing_ && just_reported) || now >= *wren_skips_ + 12s)) {
    wren_skips_.reset();
    wren_seeks_ = now + 3s;
    // Wren skips: the queue's first song, else the next of the three.
    std::string next = "main_menu_v3";
    // The first queued song is taken off the queue. Otherwise main_menu leads to hollowmere and
    // hollowmere to ashfield, and any other song leads back to main_menu, with no title.
    if (!queue_.empty()) {
      next = queue_.front();
      queue_.erase(queue_.begin());
    } else if (playing_ && playing_->song == "main_menu_v3") {
      next = "hollowmere_green_v3";
    } else if (playing_ && playing_->song == "hollowmere_green_v3") {
      next = "ashfield_v3";
    }
    set_song(next, 0, true, "", 2, now);
    out.push_back(state(now));
  }
  // The seek keeps the current song and title and moves to 63 seconds.
  if (wren_seeks_ && now >= *wren_seeks_ && playing_) {
    wren_seeks_.reset();
    set_song(playing_->song, 63'000, true, playing_->second_text, 2, now);
    out.push_back(state(now));
  }
  return out;
}

}  // namespace brusk::stand_in_social
