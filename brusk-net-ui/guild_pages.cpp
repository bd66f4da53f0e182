/*
 * Turns the talk state and the group pages into plain view structs for the guild panel, and checks
 * the editors' drafts before turning them into group requests. Each builder takes the open group
 * from the rail, reads the per-group maps of GroupPages by its id, and wraps every button's
 * request with send_group, so the drawing code only has to push the carried action. Day and clock
 * text come from local day numbers computed by floor division in 128 bits, which stays correct for
 * negative and extreme times. The editors return an EditorOutcome, which apply_outcome in the
 * header then applies to the drafts.
 */
#include "brusk-net-ui/guild_pages.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "brusk-protocol/text.h"
#include "look/one_line.h"
#include "look/ui.h"

namespace brusk::net_ui {
namespace {

using protocol::ClientMessage;
using protocol::GroupKind;

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  // Counts Unicode scalars, not bytes, for the length limits; the loop relies on next_scalar
  // moving pos forward.
  for (std::size_t pos = 0; pos < text.size(); ++n) protocol::next_scalar(text, pos);
  return n;
}

// Floor division by a positive divisor, in a width that cannot overflow.
std::int64_t floor_div(__int128 a, std::int64_t b) {
  __int128 q = a / b;
  // C++ division truncates toward zero, so a negative value with a remainder is moved down by one:
  // -1 / 86400 gives 0, then -1, which puts one second before the epoch on day -1.
  if ((a % b) != 0 && a < 0) --q;
  return static_cast<std::int64_t>(q);
}
std::int64_t floor_mod(__int128 a, std::int64_t b) {
  __int128 m = a % b;
  // Example: -1 mod 7 is -1 in C++, then -1 + 7 = 6.
  if (m < 0) m += b;
  return static_cast<std::int64_t>(m);
}

}  // namespace

std::optional<GuildPage> guild_page_of_channel_kind(std::uint32_t kind) {
  // Only kinds 2 to 5 open a page; 0, 1 and all others give none.
  switch (kind) {
    case 2: return GuildPage::Rules;
    case 3: return GuildPage::LookingForGroup;
    case 4: return GuildPage::Events;
    case 5: return GuildPage::HeroMoments;
    default: return std::nullopt;
  }
}

std::optional<OpenGroup> open_group(const TalkState& talk) {
  if (!talk.rail.is_group()) return std::nullopt;
  return OpenGroup{talk.rail.id, static_cast<GroupKind>(talk.rail.kind)};
}

const Place* find_place(const TalkState& talk, std::uint64_t id, GroupKind kind) {
  // Both id and kind must match, so a place of the other kind with the same id is skipped.
  for (const Place& p : talk.places)
    if (p.id == id && p.kind == kind) return &p;
  return nullptr;
}

// Example: with own rank 3 and rank 3 listed with permissions 0b101, bit 0b100 is allowed and bit
// 0b010 is not; an own rank absent from the list allows nothing.
bool group_may(const GroupPages& pages, std::uint64_t group, std::uint16_t bit) {
  const auto it = pages.details.find(group);
  if (it == pages.details.end()) return false;
  const protocol::GroupDetail& d = it->second;
  if (d.own_rank == 0) return true;
  for (const auto& rank : d.ranks)
    if (rank.rank == d.own_rank) return (rank.permissions & bit) != 0;
  return false;
}

SocialAction send_group(protocol::GroupRequest request) {
  return protocol::SendRequest{protocol::group_request(std::move(request))};
}

RulesView rules_view(const TalkState& talk, const GroupPages& pages) {
  RulesView v;
  const auto group = open_group(talk);
  if (!group) return v;
  // Set even when no detail is kept; the rules are then empty and accepted stays false, so the
  // accept button still shows.
  v.has_group = true;
  if (const auto it = pages.details.find(group->id); it != pages.details.end()) {
    v.rules = it->second.rules;
    v.accepted = it->second.rules_accepted;
  }
  if (!v.accepted)
    v.accept = ActionButton{send_group(protocol::AcceptGroupRules{group->id}), "Accept the rules",
                            "You can write in the guild's channels once you accept its rules."};
  // Records appear only once the overview page is kept: the first two come from its first two
  // numbers and the other three are fixed text.
  if (const auto it = pages.entry_pages.find(group->id); it != pages.entry_pages.end()) {
    const auto& n = it->second.numbers;
    v.records = {{"Heroes of the Brusk this week", fmt::format("{}", n[0])},
                 {"Heroes of the Brusk, all time", fmt::format("{}", n[1])},
                 {"Furthest gate reached", "Not yet open"},
                 {"Fastest full clear", "Not yet open"},
                 {"Homesteads defended together", "Not yet open"}};
  }
  return v;
}

std::optional<std::string> vault_notice(const TalkState& talk, const GroupPages& pages) {
  const auto group = open_group(talk);
  if (!group) return std::nullopt;
  static constexpr std::string_view kFrozen = "The castle froze this guild: nothing goes in or out.";
  const Place* place = find_place(talk, group->id, group->kind);
  // Freezing is checked on the place first and then on the detail, and it outranks the Main-guild
  // sentence, so a frozen non-Main guild shows the frozen line.
  if (place && place->frozen) return std::string(kFrozen);
  if (const auto it = pages.details.find(group->id); it != pages.details.end() && it->second.group.frozen)
    return std::string(kFrozen);
  if (!place || !place->main)
    return std::string("Only your Main guild's vault opens. Make this your Main guild to use it.");
  return std::nullopt;
}

// ---- board ----

bool is_own_code(std::string_view code, std::string_view own_code) {
  // An empty normalized own code matches nothing, so a player without a code is never taken for
  // the poster or for an empty slot.
  const std::string own = protocol::normalize_friend_code(own_code);
  return !own.empty() && protocol::normalize_friend_code(code) == own;
}

std::string time_left_text(std::uint64_t r) {
  const std::uint64_t h = r / 3600;
  const std::uint64_t s = r - 3600 * h;
  // Minutes round up but are capped at 59 so the hour never rolls over. r = 30 gives "1 min left";
  // 0 also gives 1 through the max; 3599 gives "59 min left"; 3661 gives "1 h 2 min left"; 7199
  // gives "1 h 59 min left".
  const std::uint64_t m = std::min<std::uint64_t>((s + 59) / 60, 59);
  if (r <= 3599) return fmt::format("{} min left", std::max<std::uint64_t>(m, 1));
  return fmt::format("{} h {} min left", h, m);
}

std::string SlotView::chip() const {
  std::string who;
  // An empty name shows "Open" even when asked is set.
  if (name.empty()) {
    who = "Open";
  } else if (asked) {
    who = fmt::format("{} ({})", name, "asked");
  } else {
    who = name;
  }
  return fmt::format("{}: {}", class_name, who);
}

std::vector<PostView> post_views(const std::vector<protocol::PartyPost>& posts, std::uint64_t group,
                                 std::string_view own_code, std::uint64_t now) {
  std::vector<PostView> views;
  for (const auto& post : posts) {
    // Closed posts are dropped, which also keeps closes_at - now positive below.
    if (post.closes_at <= now) continue;
    PostView v;
    v.poster_name = post.poster_name;
    v.land = land_text(post.land, post.gate);
    v.note = post.note;
    v.post_id = post.post_id;
    v.time_left = time_left_text(post.closes_at - now);
    const bool own = is_own_code(post.poster, own_code);
    bool member = false, free_slot = false;
    for (const auto& slot : post.slots) {
      if (is_own_code(slot.player, own_code)) member = true;
      if (slot.player.empty()) free_slot = true;
      v.slots.push_back({slot.player_name, std::string(class_name(slot.class_id)),
                         class_colour_or(slot.class_id, kParchment), slot.asking, slot.class_id});
    }
    // At most one button, chosen in this order: the poster closes, a slot holder leaves, anyone
    // else may join while a slot is free; a full post the player is not in gets no button.
    if (own) {
      v.buttons.push_back({send_group(protocol::ClosePartyPost{group, post.post_id}), "Close", ""});
    } else if (member) {
      v.buttons.push_back({send_group(protocol::LeavePartyPost{group, post.post_id}), "Leave", ""});
    } else if (free_slot) {
      // One request serves both join buttons; only the label and the hover text differ.
      const auto join = send_group(protocol::JoinPartyPost{group, post.post_id, 0});
      if (post.anyone_may_join) {
        v.buttons.push_back({join, "Join", "Take an open slot. The party forms through the co-op invite when it fills."});
      } else {
        v.buttons.push_back({join, "Ask to join", "The poster picks who comes."});
      }
    }
    if (own) {
      for (const auto& slot : post.slots) {
        // Join requests appear only on the player's own posts, for slots that are asking and name
        // a player.
        if (!slot.asking || slot.player.empty()) continue;
        v.requests.push_back(
            {slot.player_name,
             {send_group(protocol::AnswerJoinAsk{group, post.post_id, slot.player, true}), "Let in", ""},
             {send_group(protocol::AnswerJoinAsk{group, post.post_id, slot.player, false}), "Turn down", ""}});
      }
    }
    views.push_back(std::move(v));
  }
  // Newest id first; the stable sort keeps input order among equal ids.
  std::stable_sort(views.begin(), views.end(),
                   [](const PostView& a, const PostView& b) { return a.post_id > b.post_id; });
  return views;
}

bool has_open_own_post(const std::vector<protocol::PartyPost>& posts, std::string_view own_code,
                       std::uint64_t now) {
  return std::any_of(posts.begin(), posts.end(), [&](const protocol::PartyPost& p) {
    return is_own_code(p.poster, own_code) && p.closes_at > now;
  });
}

// ---- editors ----

std::span<const LandChoice> land_choices() {
  // The names for ids 1 to 7 match land_name, with 0 as "Any land" first.
  static constexpr LandChoice kLands[] = {{0, "Any land"},    {1, "Hollowmere"},     {2, "Ashfield"},
                                          {3, "Gloamwood"},   {4, "Tanglewater"},    {5, "Cairnmoor"},
                                          {6, "Brinehook Cove"}, {7, "Cinderhollow"}};
  return kLands;
}

std::span<const SlotChoice> class_slot_choices() {
  // "-" (not present) means no slot at all, while "Any class" is a present slot with class 0; only
  // the five playable classes are offered.
  static constexpr SlotChoice kSlots[] = {{false, 0, "-"},      {true, 0, "Any class"}, {true, 1, "Warrior"},
                                          {true, 3, "Hunter"},  {true, 4, "Rogue"},     {true, 5, "Priest"},
                                          {true, 8, "Mage"}};
  return kSlots;
}

std::string_view land_choice_text(std::uint32_t land) {
  for (const auto& c : land_choices())
    if (c.id == land) return c.name;
  return "Any land";
}

bool same_slot_choice(const PostSlot& a, const SlotChoice& b) {
  // Every absent slot matches "-" whatever its class_id: {false, 5} matches {false, 0, "-"}.
  if (a.present != b.present) return false;
  return !a.present || a.class_id == b.class_id;
}

std::string_view slot_choice_text(const PostSlot& slot) {
  for (const auto& c : class_slot_choices())
    if (same_slot_choice(slot, c)) return c.name;
  // A present slot whose class is not offered, such as 2, also reads "-".
  return "-";
}

EditorOutcome post_outcome(const PostDraft& draft, std::optional<OpenGroup> group) {
  // With no open group the editor is left as it is and no error is set.
  if (!group) return EditorOutcome::nothing();
  std::vector<std::uint8_t> classes;
  // Classes are sent in slot order; an "Any class" slot sends 0.
  for (const auto& slot : draft.slots)
    if (slot.present) classes.push_back(slot.class_id);
  if (classes.empty()) return EditorOutcome::fail("Pick at least one class slot.");
  const std::string_view note = protocol::trim_white_space(draft.note);
  if (scalar_count(note) > 240) return EditorOutcome::fail("That's too long.");
  // The note is sent trimmed, which is also the form whose length was checked.
  return EditorOutcome::send(send_group(protocol::PostParty{group->id, draft.land, draft.gate, std::string(note),
                                                            std::move(classes), draft.anyone_may_join}));
}

// ---- events ----

std::int64_t local_offset(std::uint64_t now) {
  // now is capped at the int64 maximum before it becomes a time_t; if localtime_r fails, the
  // offset is 0, i.e. UTC.
  const std::time_t t = static_cast<std::time_t>(std::min<std::uint64_t>(now, std::numeric_limits<std::int64_t>::max()));
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

std::string_view weekday_name(std::int64_t day_number) {
  // Day 0 (1970-01-01) was a Thursday; floor_mod sends day -1 to index 6, "Wed".
  static constexpr std::string_view kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  return kDays[floor_mod(day_number, 7)];
}

std::int64_t local_day(std::int64_t time, std::int64_t offset) {
  // Example: time 0 with offset -3600 is -3600 local, which is day -1.
  return floor_div(static_cast<__int128>(time) + offset, 86400);
}

std::string when_text(std::int64_t time, std::int64_t now, std::int64_t offset) {
  // The second of the local day gives the clock: 72300 becomes "20:05".
  const std::int64_t s = floor_mod(static_cast<__int128>(time) + offset, 86400);
  const std::string clock = fmt::format("{:02}:{:02}", s / 3600, (s % 3600) / 60);
  const __int128 d = static_cast<__int128>(local_day(time, offset)) - local_day(now, offset);
  if (d == 0) return fmt::format("Today {}", clock);
  if (d == 1) return fmt::format("Tomorrow {}", clock);
  // Any other difference, past days and days a week or more ahead included, shows only the
  // weekday.
  return fmt::format("{} {}", weekday_name(local_day(time, offset)), clock);
}

std::array<std::string, 7> day_choices(std::int64_t now, std::int64_t offset) {
  std::array<std::string, 7> out;
  out[0] = "Today";
  out[1] = "Tomorrow";
  const std::int64_t today = local_day(now, offset);
  // Entry i names the day today + i, the same offset EventDraft::day holds: if today is Thursday,
  // entry 2 is "Sat".
  for (int i = 2; i < 7; ++i) out[i] = std::string(weekday_name(today + i));
  return out;
}

namespace {
// An optional "+" or "-" and one or more digits, nothing else, in range.
std::optional<std::int64_t> read_signed_decimal(std::string_view text) {
  // A lone sign is rejected after the sign is stripped; the digit check leaves from_chars only
  // digits, and from_chars still fails beyond the uint64 range.
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return std::nullopt;
    // The unsigned negation wraps to the two's-complement value, so a magnitude of 2^63 becomes
    // the int64 minimum.
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}
}  // namespace

std::optional<std::pair<int, int>> read_event_time(std::string_view text) {
  text = protocol::trim_white_space(text);
  // Split at the first colon; any later colon lands in the minutes and fails the digit check.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hours = read_signed_decimal(protocol::trim_white_space(text.substr(0, colon)));
  const auto minutes = read_signed_decimal(protocol::trim_white_space(text.substr(colon + 1)));
  // " 7 : 05 " gives (7, 5) and "-0:00" gives (0, 0); "24:00" and "7:5x" give none.
  if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59) return std::nullopt;
  return std::pair{static_cast<int>(*hours), static_cast<int>(*minutes)};
}

EditorOutcome event_outcome(const EventDraft& draft, std::optional<OpenGroup> group, std::int64_t now,
                            std::int64_t offset) {
  if (!group) return EditorOutcome::nothing();
  const std::string_view title = protocol::trim_white_space(draft.title);
  // Checks run in order: title present, length limits of 48 and 240 scalars, time readable, time
  // in the future; only the first failure is reported.
  if (title.empty()) return EditorOutcome::fail("Give the event a title.");
  const std::string_view note = protocol::trim_white_space(draft.note);
  if (scalar_count(title) > 48 || scalar_count(note) > 240) return EditorOutcome::fail("That's too long.");
  const auto time = read_event_time(draft.time);
  if (!time) return EditorOutcome::fail("Write the time as hh:mm.");
  const __int128 today = local_day(now, offset);
  // Local midnight of the chosen day plus the clock, moved back to UTC by the offset. Example:
  // offset 3600, day 1 and 20:00 give (today + 1) * 86400 + 72000 - 3600.
  const __int128 t = (today + draft.day) * 86400 + time->first * 3600 + time->second * 60 - offset;
  // A clock time already past with day 0 fails here, as does any time not after now.
  if (t <= now) return EditorOutcome::fail("That time has passed.");
  return EditorOutcome::send(send_group(protocol::NewGroupEvent{group->id, std::string(title), std::string(note),
                                                                static_cast<std::uint64_t>(t), draft.weekly}));
}

// The service's unsigned start time, read as signed seconds for when_text and local_day.
std::int64_t event_time(const protocol::GroupEvent& event) { return static_cast<std::int64_t>(event.start_time); }

// Example header: "Today 20:00 · Every week".
std::string EventView::header() const { return weekly ? fmt::format("{} · {}", when, "Every week") : when; }
std::string EventView::byline() const { return fmt::format("{} · by {}", counts, creator); }

namespace {

std::string listed_name(std::string_view name) {
  const look::ShownText shown(name, kListedNameLimit);
  return look::one_line_text(shown.view());
}

}  // namespace

std::vector<EventView> event_views(const std::vector<protocol::GroupEvent>& events, std::uint64_t group,
                                   bool may_cancel, std::int64_t now, std::int64_t offset) {
  std::vector<EventView> out;
  // Events keep their input order and are not filtered by time.
  for (const auto& e : events) {
    EventView v;
    v.title = e.title;
    v.note = e.note;
    // Names inside a sentence or a list: each on one line and no longer
    // than a name reads in a list.
    v.creator = listed_name(e.third_text);
    v.when = when_text(event_time(e), now, offset);
    v.counts = fmt::format("{} in · {} maybe", e.in_count, e.maybe_count);
    // Names are joined with ", ", each shortened by listed_name.
    for (std::size_t i = 0; i < e.names.size(); ++i) {
      if (i) v.names += ", ";
      v.names += listed_name(e.names[i]);
    }
    v.event_id = e.event_id;
    v.weekly = e.weekly;
    // 255 means no answer yet; no answer button carries that choice.
    v.own_answer = e.own_answer ? static_cast<std::uint8_t>(e.own_answer->value) : 255;
    static constexpr std::string_view kLabels[] = {"I'm in", "Maybe", "Not going"};
    // The three answer buttons always appear, with choices 0, 1 and 2; cancel follows with choice
    // 255 only when may_cancel is set.
    for (std::uint8_t c = 0; c < 3; ++c)
      v.answers.push_back({c, {send_group(protocol::AnswerGroupEvent{group, e.event_id, c}), std::string(kLabels[c]), ""}});
    if (may_cancel)
      v.answers.push_back({255, {send_group(protocol::CancelGroupEvent{group, e.event_id}), "Cancel event", ""}});
    out.push_back(std::move(v));
  }
  return out;
}

// ---- moments ----

std::string MomentRow::applause_label() const { return fmt::format("{} {}", protocol::kClapText, applause); }

std::vector<MomentRow> moment_rows(const std::vector<protocol::GroupEntry>& entries, std::uint64_t group,
                                   std::int64_t now, std::int64_t offset) {
  std::vector<MomentRow> out;
  for (const auto& e : entries) {
    MomentRow r;
    r.hero_name = e.heading;
    r.colour = class_colour_or(e.class_id, kParchment);
    r.first_line = fmt::format("{} · {}", class_name(e.class_id), land_text(e.land, e.gate));
    r.moment_text = e.fourth_text;
    r.second_line = fmt::format("{} votes · {}", e.votes, when_text(static_cast<std::int64_t>(e.time), now, offset));
    // Only the first clap reaction counts; without one, applause stays 0 and mine stays false.
    for (const auto& reaction : e.reactions) {
      if (reaction.text == protocol::kClapText) {
        r.applause = reaction.count;
        r.mine = reaction.own;
        break;
      }
    }
    // The request flips the player's clap: it carries !mine, so it removes a clap already given
    // and adds one otherwise.
    r.react = send_group(protocol::ReactToEntry{group, e.entry_id, std::string(protocol::kClapText), !r.mine});
    out.push_back(std::move(r));
  }
  return out;
}

const std::vector<protocol::GroupEntry>* group_moments(const GroupPages& pages, std::uint64_t group) {
  // The moments list wins over the overview page's list; the pointer refers into pages.
  if (const auto it = pages.entries.find(group); it != pages.entries.end()) return &it->second;
  if (const auto it = pages.entry_pages.find(group); it != pages.entry_pages.end()) return &it->second.entries;
  return nullptr;
}

}  // namespace brusk::net_ui
