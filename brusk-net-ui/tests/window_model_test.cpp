/*
 * Checks the pure functions that turn TalkState into the talk window's parts: the page header, the
 * composer rule, the rail of plates and its scroll, the column of rows, member groups and error
 * texts. TalkState carries the open page, the selected rail item, the places with their channels,
 * and unread and mention counts; each function reads it without changing it. Names of people and
 * rooms come through PeopleLookup callbacks, which friends_named answers from a fixed map. The
 * screen numbers from brusk_net_screen supply the widths and spacing that members_shown,
 * plate_rects and clamp_rail_offset work with.
 */
#include "brusk-net-ui/window_model.h"

#include <gtest/gtest.h>

namespace brusk::net_ui {
namespace {

using net_client::ChannelRow;
using net_client::PresenceCode;
using protocol::GroupKind;

// Returns a place with only id, name and kind set, Guild by default; no channels, not main.
Place group(std::uint64_t id, std::string name, GroupKind kind = GroupKind::Guild) {
  Place p;
  p.id = id;
  p.name = std::move(name);
  p.kind = kind;
  return p;
}

PeopleLookup friends_named(std::map<std::string, std::string> names) {
  PeopleLookup people;
  // Codes in the map give their name, and any other code gives nothing.
  people.friend_name = [names](std::string_view code) -> std::optional<std::string> {
    const auto it = names.find(std::string(code));
    return it == names.end() ? std::nullopt : std::optional(it->second);
  };
  // Every known friend reads as "Away"; every room is called "Pals".
  people.friend_presence_words = [names](std::string_view code) -> std::optional<std::string> {
    return names.count(std::string(code)) ? std::optional<std::string>("Away") : std::nullopt;
  };
  people.room_name = [](const protocol::ChannelKey&) { return std::string("Pals"); };
  return people;
}

TEST(PageHeader, ByPageKind) {
  TalkState talk;
  const PeopleLookup people = friends_named({{"AB12", "Ann"}});
  talk.open_place = PlaceKey::whispers("AB12");
  PageHeader h = page_header(talk, people);
  // A whisper page takes the friend's name as title and presence words as topic; an unknown code
  // shows the code itself.
  EXPECT_EQ(h.title, "Ann");
  EXPECT_EQ(h.topic, "Away");
  EXPECT_EQ(h.page, SpecialPage::Talk);
  talk.open_place = PlaceKey::whispers("ZZ99");
  EXPECT_EQ(page_header(talk, people).title, "ZZ99");
  talk.open_place = PlaceKey::profile("AB12");
  h = page_header(talk, people);
  EXPECT_EQ(h.page, SpecialPage::PlayerProfile);
  EXPECT_EQ(h.profile_key, "AB12");
  talk.open_place = PlaceKey::of(PlaceKey::Privacy);
  EXPECT_EQ(page_header(talk, people).not_open, "Blocked players and privacy choices: Not yet open in the launcher.");
  talk.open_place = PlaceKey::revavorore_room(1);
  EXPECT_EQ(page_header(talk, people).title, "Looking for Group");

  // Channel pages.
  Place g = group(7, "Emberwatch");
  // Fields: name, category, topic, channel id, writable flag and a page byte. The page byte sets
  // the page: 0 talk, 2 rules, 3 looking for group, 4 events, 5 hero moments.
  g.channels = {ChannelRow{"general", "", "Talk here", 1, true, 0}, ChannelRow{"rules", "", "", 2, false, 2},
                ChannelRow{"party", "", "", 3, false, 3}, ChannelRow{"events", "", "", 4, false, 4},
                ChannelRow{"heroes", "", "", 5, false, 5}};
  talk.places = {g};
  talk.rail = {7, RailItem::Guild};
  const std::pair<std::uint64_t, SpecialPage> kinds[] = {{1, SpecialPage::Talk},
                                                         {2, SpecialPage::GuildRules},
                                                         {3, SpecialPage::LookingForGroup},
                                                         {4, SpecialPage::GuildEvents},
                                                         {5, SpecialPage::HeroMoments}};
  for (const auto& [id, want] : kinds) {
    talk.open_place = PlaceKey::group_channel(id);
    EXPECT_EQ(page_header(talk, people).page, want) << id;
  }
  talk.open_place = PlaceKey::group_channel(1);
  EXPECT_EQ(page_header(talk, people).topic, "Talk here");
  // A channel id not found in the selected group gives an empty title and the not-open text.
  talk.open_place = PlaceKey::group_channel(99);
  h = page_header(talk, people);
  EXPECT_EQ(h.title, "");
  EXPECT_EQ(h.not_open, kGuildsNotOpen);
  // Channel pages are looked up only through the group selected on the rail, so from Home the same
  // channel is not open.
  talk.rail = {0, RailItem::Home};
  talk.open_place = PlaceKey::group_channel(1);
  EXPECT_EQ(page_header(talk, people).page, SpecialPage::NotOpen);
}

TEST(Composer, Rule) {
  TalkState talk;
  Place g = group(7, "Emberwatch");
  g.channels = {ChannelRow{"general", "", "", 1, true, 0}, ChannelRow{"news", "", "", 2, false, 1}};
  talk.places = {g};
  struct Case {
    const char* what;
    RailItem rail;
    PlaceKey page;
    bool connected, frozen, accepted;
    bool may;
    std::string hint;
  } cases[] = {
      {"home, connected", {0, RailItem::Home}, PlaceKey::revavorore_room(0), true, false, true, true, "Write a line..."},
      {"home, offline", {0, RailItem::Home}, PlaceKey::revavorore_room(0), false, false, true, false, "Brusk Net isn't connected."},
      {"group gone", {8, RailItem::Guild}, PlaceKey::group_channel(1), true, false, true, true, "Write a line..."},
      {"group, offline", {7, RailItem::Guild}, PlaceKey::group_channel(1), false, true, false, false, "Brusk Net isn't connected."},
      {"frozen though accepted", {7, RailItem::Guild}, PlaceKey::group_channel(1), true, true, true, false, "This guild is frozen by the castle."},
      {"rules", {7, RailItem::Guild}, PlaceKey::group_channel(1), true, false, false, false, "Accept the guild's rules to write."},
      {"read-only channel", {7, RailItem::Guild}, PlaceKey::group_channel(2), true, false, true, false, "You can't write here."},
      {"writable channel", {7, RailItem::Guild}, PlaceKey::group_channel(1), true, false, true, true, "Write a line..."},
  };
  for (const auto& c : cases) {
    talk.rail = c.rail;
    talk.open_place = c.page;
    talk.connected = c.connected;
    talk.places[0].frozen = c.frozen;
    talk.places[0].rules_accepted = c.accepted;
    // A default header counts as a talk page; a special page such as Friends has no composer at
    // all.
    PageHeader h;  // a talk page
    const ComposerState s = composer_state(talk, h);
    EXPECT_TRUE(s.present) << c.what;
    EXPECT_EQ(s.may_write, c.may) << c.what;
    EXPECT_EQ(s.hint, c.hint) << c.what;
  }
  PageHeader special;
  special.page = SpecialPage::Friends;
  EXPECT_FALSE(composer_state(talk, special).present);
  const NetNumbers n = brusk_net_screen();
  // With the members flag on, the list shows from width 860 and not at 859; with it off, it never
  // shows, even at 1200.
  EXPECT_FALSE(members_shown(talk, true, 859, n));
  EXPECT_TRUE(members_shown(talk, true, 860, n));
  EXPECT_FALSE(members_shown(talk, false, 1200, n));
}

TEST(Rail, OrderInitialsAndCounts) {
  TalkState talk;
  Place beta = group(10, "beta");
  beta.main = true;
  beta.channels = {ChannelRow{"a", "", "", 1, true, 0}, ChannelRow{"b", "", "", 2, true, 0}};
  talk.places = {group(9, "Alpha"), beta, group(11, "beta", GroupKind::Allegiance),
                 group(12, "Alpha", GroupKind::Allegiance), group(13, "Iron Wolves"), group(14, "Wolves")};
  // Group 10 has 2 + 3 unread over its two channels and 100 mentions, so its plate shows 5 unread
  // and "99+".
  talk.unread[net_client::TalkKey::group_channel(1, 10, GroupKind::Guild)] = 2;
  talk.unread[net_client::TalkKey::group_channel(2, 10, GroupKind::Guild)] = 3;
  talk.mentions[net_client::TalkKey::group_channel(2, 10, GroupKind::Guild)] = 100;
  talk.unread[net_client::TalkKey::chat_room(protocol::ChannelKey::world())] = 4;
  talk.unread[net_client::TalkKey::chat_room(protocol::ChannelKey::private_channel(3))] = 1;
  talk.rail = {10, RailItem::Guild};
  // The expected plates are home (initials from the given name), the world room, the main guild,
  // the other guilds by name, the allegiances by name, and a final plus plate, nine in all.
  const auto e = rail_entries(talk, 5, "Mira Bell");
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0].initials, "MB");
  EXPECT_EQ(e[0].unread, 6u);
  EXPECT_EQ(e[0].mentions, 5u);
  EXPECT_EQ(e[1].unread, 4u);
  EXPECT_EQ(e[2].place.id, 10u) << "the Main guild first";
  EXPECT_TRUE(e[2].main);
  EXPECT_TRUE(e[2].selected);
  EXPECT_EQ(e[2].unread, 5u);
  EXPECT_EQ(pip_text(e[2].mentions), "99+");
  EXPECT_EQ(pip_text(99), "99");
  EXPECT_EQ(e[2].hover, "beta\nYour Main guild");
  EXPECT_EQ(e[3].place.id, 9u);
  EXPECT_EQ(e[4].initials, "IW");
  EXPECT_EQ(e[5].initials, "WO");
  // Plates without a picture take a crest colour from the low three bits of the id: 14 & 7 = 6.
  EXPECT_EQ(e[5].fallback, crest_palette(14 & 7));
  EXPECT_EQ(e[6].place.id, 12u) << "allegiances by name";
  EXPECT_TRUE(e[6].allegiance);
  EXPECT_EQ(e[6].hover, "Alpha\nAllegiance");
  EXPECT_EQ(e[8].picture, RailEntry::Picture::Plus);
}

TEST(Rail, PlateGeometryAndScroll) {
  const NetNumbers n = brusk_net_screen();
  // Fields of the list rect: x, top, width, height.
  const NetRect list{0, 100, 64, 200};
  const auto r = plate_rects(3, list, n, 0);
  // The first plate is 8 below the top of the list; each next one is 54 further down, and a
  // 12-point divider comes before the third plate.
  EXPECT_FLOAT_EQ(r[0].y, 108);
  EXPECT_FLOAT_EQ(r[0].x, 9);
  EXPECT_FLOAT_EQ(r[1].y, 108 + 54);
  EXPECT_FLOAT_EQ(r[2].y, 108 + 108 + 12) << "the divider's room before the third plate";
  // The scroll offset lifts every plate by that amount.
  EXPECT_FLOAT_EQ(plate_rects(3, list, n, 20)[0].y, 88);
  // The largest offset is the content height less the visible height: 8 + 5 × 54 + 12 − 200 = 90.
  // Negative offsets clamp to 0.
  EXPECT_FLOAT_EQ(clamp_rail_offset(500, 5, list, n), 8 + 5 * 54 + 12 - 200);
  EXPECT_FLOAT_EQ(clamp_rail_offset(-5, 9, list, n), 0);
  EXPECT_FLOAT_EQ(clamp_rail_offset(50, 2, {0, 0, 64, 600}, n), 0) << "a rail that fits never scrolls";
}

TEST(Column, RowsByPlace) {
  TalkState talk;
  const PeopleLookup people = friends_named({{"AB12", "Ann"}});
  ColumnInputs in;
  in.whisper_codes = {"AB12", "ZZ99"};
  // The chat flagged true gets no row; only "Pals" is listed.
  in.group_chats = {{protocol::ChannelKey::private_channel(4), "Pals", false},
                    {protocol::ChannelKey::private_channel(5), "Invite", true}};
  // Only the Friends page reports unread lines, 3, which shows on row 5.
  in.page_unread = [](const PlaceKey& k) -> std::uint64_t { return k.tag == PlaceKey::Friends ? 3 : 0; };
  talk.rail = {0, RailItem::Home};
  talk.open_place = PlaceKey::whispers("AB12");
  auto rows = column_rows(talk, in, people);
  std::vector<std::string> labels;
  for (const auto& r : rows) labels.push_back(r.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"You", "My profile", "Privacy and safety", "Mail", "People", "Friends",
                                              "Whispers", "Ann", "ZZ99", "Group chats", "Pals"}));
  EXPECT_EQ(rows[5].unread, 3u);
  // The open whisper row is marked open and has no icon.
  EXPECT_TRUE(rows[7].open);
  EXPECT_TRUE(rows[7].icon.empty());
  EXPECT_EQ(column_title(talk), "Home");

  talk.rail = {0, RailItem::Revavorore};
  in.world_listed = false;
  rows = column_rows(talk, in, people);
  // With the world room unlisted, the Revavorore column has four rows and ends with Looking for
  // Group.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].label, "Looking for Group");

  Place a = group(7, "Pact", GroupKind::Allegiance);
  a.channels = {ChannelRow{"general", "Talk", "", 1, true, 0}, ChannelRow{"trade", "Talk", "", 2, true, 6},
                ChannelRow{"rules", "Info", "", 3, false, 2}};
  talk.places = {a};
  talk.rail = {7, RailItem::Allegiance};
  rows = column_rows(talk, in, people);
  labels.clear();
  for (const auto& r : rows) labels.push_back(r.label);
  // Category rows come before their channels. An allegiance has no vault row, while the same place
  // as a guild starts with "Guild Vault".
  EXPECT_EQ(labels, (std::vector<std::string>{"Talk", "general", "trade", "Info", "rules"})) << "no vault";
  EXPECT_EQ(rows[4].icon, "\xE2\x9A\x96");
  talk.places[0].kind = GroupKind::Guild;
  talk.rail = {7, RailItem::Guild};
  EXPECT_EQ(column_rows(talk, in, people)[0].label, "Guild Vault");
  // A rail id that matches no place gives no rows and an empty title.
  talk.rail = {8, RailItem::Guild};
  EXPECT_TRUE(column_rows(talk, in, people).empty());
  EXPECT_EQ(column_title(talk), "");

  // Names are lowercase hex digits; the second input's leading three bytes add nothing to its
  // name, and empty input gives an empty name.
  EXPECT_EQ(emoji_picture_name("\xF0\x9F\x92\xAC"), "1f4ac");
  EXPECT_EQ(emoji_picture_name("\xEF\xB8\x8F\xE2\x9A\x94"), "2694");
  EXPECT_EQ(emoji_picture_name(""), "");
}

// Builds a member row; the last argument goes into extra, which supplies the class colour.
MemberRow member(std::string code, std::string name, PresenceCode p, std::string rank_name = "", std::uint8_t rank = 0,
                 std::uint8_t cls = 0) {
  MemberRow m;
  m.code = std::move(code);
  m.name = std::move(name);
  m.presence = p;
  m.rank_name = std::move(rank_name);
  m.rank = rank;
  m.extra = cls;
  return m;
}

TEST(Members, FriendGroups) {
  // In-run members come first with their class colour; online ones are sorted by name without
  // regard to case, yourself included, with away members last; offline ones come last.
  const auto groups = member_groups({member("1", "bob", PresenceCode::InLauncher), member("2", "Zed", PresenceCode::Offline),
                                     member("3", "Cy", PresenceCode::Away), member("4", "Alice", PresenceCode::InLauncher),
                                     member("5", "Run", PresenceCode::InRun, "", 0, 3), member("ME", "Me", PresenceCode::InLauncher)},
                                    "ME");
  ASSERT_EQ(groups.size(), 3u);
  // Each heading is followed by its group's count.
  EXPECT_EQ(groups[0].heading, "In a brusk \xE2\x80\x94 1");
  EXPECT_EQ(groups[0].rows[0].class_colour, (Rgb8{120, 218, 112}));
  EXPECT_EQ(groups[1].heading, "Online \xE2\x80\x94 4");
  EXPECT_EQ(groups[1].rows[0].display_name, "Alice");
  EXPECT_EQ(groups[1].rows[1].display_name, "bob");
  EXPECT_TRUE(groups[1].rows[2].is_self);
  EXPECT_EQ(groups[1].rows[3].display_name, "Cy") << "the away friends after the others";
  EXPECT_EQ(groups[2].heading, "Offline \xE2\x80\x94 1");
  EXPECT_EQ(groups[2].rows[0].where, "Offline");
  EXPECT_EQ(groups[2].rows[0].dot, (Rgb8{115, 107, 97}));
}

TEST(Members, GuildGroupsByRank) {
  // Online and in-run members are grouped by rank number, smallest first; an offline member goes
  // to Offline whatever their rank.
  const auto groups = member_groups({member("1", "m", PresenceCode::InLauncher, "Member", 3),
                                     member("2", "o", PresenceCode::InRun, "Officer", 1),
                                     member("3", "x", PresenceCode::Offline, "Officer", 1),
                                     member("4", "g", PresenceCode::InLauncher, "Guildmaster", 0)},
                                    "");
  std::vector<std::string> headings;
  for (const auto& g : groups) headings.push_back(g.heading);
  EXPECT_EQ(headings, (std::vector<std::string>{"Guildmaster \xE2\x80\x94 1", "Officer \xE2\x80\x94 1",
                                                "Member \xE2\x80\x94 1", "Offline \xE2\x80\x94 1"}));
  EXPECT_FALSE(groups[0].rows[0].is_self) << "an empty own code is nobody";
}

TEST(Texts, ErrorTables) {
  EXPECT_EQ(friends_error_text(3), "No player has that friend code.");
  // An error code with no text gives an empty string.
  EXPECT_EQ(friends_error_text(9), "");
  EXPECT_EQ(group_error_text(12), "Accept the guild's rules first.");
}

}  // namespace
}  // namespace brusk::net_ui
