#pragma once
// What the guild panel's pages show, worked out from the talk state and the
// group pages each frame: the open group, the group rights rule, the rules
// page with its records, the Guild Vault's notice, the looking-for-group
// board's posts, the post and event editors' drafts and checks, the events
// and the Hero moments. Pure: the drawing code turns these into widgets.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brusk-net-client/talk_state.h"
#include "brusk-net-ui/classes.h"
#include "brusk-protocol/social_action.h"

namespace brusk::net_ui {

using net_client::GroupPages;
using net_client::Place;
using net_client::TalkState;
using protocol::SocialAction;

// The guild page a channel of kind 2 to 5 opens, or the vault row.
enum class GuildPage : std::uint8_t { Rules, LookingForGroup, Events, HeroMoments, Vault };
std::optional<GuildPage> guild_page_of_channel_kind(std::uint32_t kind);

struct OpenGroup {
  std::uint64_t id = 0;
  protocol::GroupKind kind = protocol::GroupKind::Guild;
};
// The open place when it is a guild or an allegiance.
std::optional<OpenGroup> open_group(const TalkState& talk);
const Place* find_place(const TalkState& talk, std::uint64_t id, protocol::GroupKind kind);

// The group rights rule: no detail, no rights; rank 0 has them all;
// otherwise the first rank with the own rank id decides by its bit.
bool group_may(const GroupPages& pages, std::uint64_t group, std::uint16_t bit);

// A button that carries one request.
struct ActionButton {
  SocialAction action;
  std::string label;
  std::string hover;
  bool operator==(const ActionButton&) const = default;
};

// A group request as a social action.
SocialAction send_group(protocol::GroupRequest request);

// ---- rules page and vault ----

struct RecordRow {
  std::string label;
  std::string value;
  bool operator==(const RecordRow&) const = default;
};

struct RulesView {
  bool has_group = false;
  std::string rules;  // the group's own rules
  bool accepted = false;
  std::optional<ActionButton> accept;
  std::vector<RecordRow> records;  // empty: no Guild records card
};
RulesView rules_view(const TalkState& talk, const GroupPages& pages);

// The notice line of the vault page, or none (the default sentence shows).
std::optional<std::string> vault_notice(const TalkState& talk, const GroupPages& pages);
inline constexpr std::string_view kVaultDefault =
    "The Guild Vault opens in your own game's Bank (Vaults, Guild tab). Not yet open on the online world.";

// ---- looking-for-group board ----

// Party posts name players by friend code: the one comparison of a post's
// poster or slot with the player.
bool is_own_code(std::string_view code, std::string_view own_code);

std::string time_left_text(std::uint64_t seconds_left);

struct SlotView {
  std::string name;  // may be empty: an open slot
  std::string class_name;
  Rgb8 colour;
  bool asked = false;
  std::uint8_t class_id = 0;
  std::string chip() const;  // "Hunter: Mira (asked)", "Any class: Open"
};

struct JoinRequestView {
  std::string name;
  ActionButton let_in;
  ActionButton turn_down;
};

struct PostView {
  std::string poster_name;
  std::string land;
  std::string note;
  std::vector<SlotView> slots;
  std::string time_left;
  std::vector<ActionButton> buttons;  // none or one
  std::vector<JoinRequestView> requests;
  std::uint64_t post_id = 0;
};

// The open group's posts still listed at `now`, highest id first.
std::vector<PostView> post_views(const std::vector<protocol::PartyPost>& posts, std::uint64_t group,
                                 std::string_view own_code, std::uint64_t now);
// Whether the player has a post of the list still open at `now`.
bool has_open_own_post(const std::vector<protocol::PartyPost>& posts, std::string_view own_code, std::uint64_t now);

// ---- editors ----

struct PostSlot {
  bool present = false;
  std::uint8_t class_id = 0;
};
struct PostDraft {
  std::string note;
  std::array<PostSlot, 4> slots{{{true, 0}, {true, 0}, {false, 0}, {false, 0}}};
  std::uint32_t land = 0;
  std::uint32_t gate = 0;
  bool anyone_may_join = true;
};
struct EventDraft {
  std::string title;
  std::string note;
  std::string time = "20:00";
  bool weekly = false;
  std::uint8_t day = 0;  // days after today, 0 to 6
};
// The two editors' drafts and their one shared error line.
struct PageDrafts {
  std::optional<PostDraft> post;
  std::optional<EventDraft> event;
  std::optional<std::string> error;
};

struct EditorOutcome {
  enum Kind : std::uint8_t { Nothing, Close, Error, Request } kind = Nothing;
  std::string error;
  SocialAction request;
  static EditorOutcome nothing() { return {}; }
  static EditorOutcome close() { return {Close, {}, {}}; }
  static EditorOutcome fail(std::string text) { return {Error, std::move(text), {}}; }
  static EditorOutcome send(SocialAction a) { return {Request, {}, std::move(a)}; }
};

// Applies an editor's outcome to its draft (`which`: the post or the event
// draft of `drafts`) and the action list.
template <class Draft>
void apply_outcome(PageDrafts& drafts, std::optional<Draft>& which, EditorOutcome outcome,
                   std::vector<SocialAction>& actions) {
  switch (outcome.kind) {
    case EditorOutcome::Nothing: break;
    case EditorOutcome::Close:
      which.reset();
      drafts.error.reset();
      break;
    case EditorOutcome::Error: drafts.error = std::move(outcome.error); break;
    case EditorOutcome::Request:
      actions.push_back(std::move(outcome.request));
      which.reset();
      drafts.error.reset();
      break;
  }
}

struct LandChoice {
  std::uint32_t id;
  std::string_view name;
};
std::span<const LandChoice> land_choices();
struct SlotChoice {
  bool present;
  std::uint8_t class_id;
  std::string_view name;
};
std::span<const SlotChoice> class_slot_choices();
std::string_view land_choice_text(std::uint32_t land);
std::string_view slot_choice_text(const PostSlot& slot);
bool same_slot_choice(const PostSlot& a, const SlotChoice& b);

// "Post" on the post editor: the checks in order, then `PostParty`.
EditorOutcome post_outcome(const PostDraft& draft, std::optional<OpenGroup> group);

// ---- events ----

// The local clock's offset from UTC at `now`, in seconds, as the system's
// zone gives it for that moment (not wrapped into half a day).
std::int64_t local_offset(std::uint64_t now);
std::string_view weekday_name(std::int64_t day_number);
// "Today 20:00", "Tomorrow 07:05", "Mon 00:00".
std::string when_text(std::int64_t time, std::int64_t now, std::int64_t offset);
// The local day number of a moment (days since 1970-01-01, rounded down).
std::int64_t local_day(std::int64_t time, std::int64_t offset);
// "Today", "Tomorrow" and the next five weekday names.
std::array<std::string, 7> day_choices(std::int64_t now, std::int64_t offset);

// Reads "hh:mm" as the event editor takes it (trimmed parts, optional sign,
// hours 0-23, minutes 0-59); none for anything else.
std::optional<std::pair<int, int>> read_event_time(std::string_view text);

// "Post" on the event editor: the checks in order, then `NewGroupEvent`.
EditorOutcome event_outcome(const EventDraft& draft, std::optional<OpenGroup> group, std::int64_t now,
                            std::int64_t offset);

struct AnswerButton {
  std::uint8_t choice = 0;  // 0, 1, 2 an answer; 255 "Cancel event"
  ActionButton button;
};

// A player's name inside an event's sentence or list is at most this many
// characters, on one line.
inline constexpr std::size_t kListedNameLimit = 64;

struct EventView {
  std::string title;
  std::string note;
  std::string when;
  std::string creator;
  std::string counts;
  std::string names;
  std::vector<AnswerButton> answers;
  std::uint64_t event_id = 0;
  bool weekly = false;
  std::uint8_t own_answer = 255;
  std::string header() const;  // the when text, with " · Every week" for a weekly event
  std::string byline() const;  // "3 in · 1 maybe · by Mira"
};

std::vector<EventView> event_views(const std::vector<protocol::GroupEvent>& events, std::uint64_t group,
                                   bool may_cancel, std::int64_t now, std::int64_t offset);
// The signed start of an event as the service means it.
std::int64_t event_time(const protocol::GroupEvent& event);

// ---- Hero moments ----

struct MomentRow {
  std::string hero_name;
  Rgb8 colour;
  std::string first_line;
  std::string moment_text;
  std::string second_line;
  std::uint32_t applause = 0;
  bool mine = false;
  SocialAction react;
  std::string applause_label() const;  // "👏 3"
};

std::vector<MomentRow> moment_rows(const std::vector<protocol::GroupEntry>& entries, std::uint64_t group,
                                   std::int64_t now, std::int64_t offset);
// The group's moments as the pages keep them: the moments list, else the
// overview page's list; null when neither is kept.
const std::vector<protocol::GroupEntry>* group_moments(const GroupPages& pages, std::uint64_t group);

}  // namespace brusk::net_ui
