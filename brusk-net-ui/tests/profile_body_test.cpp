/*
 * Checks how a PlayerProfile becomes the player page: profile_page_body turns the sections named
 * in block_order into blocks, and profile_model adds the notice, buttons, facts and visibility
 * labels. Helpers such as class_rows, trophy_icon_key and clear_time_text are tested on their own.
 * The same file checks profile_from_reply, which maps a protocol ProfileCard into a PlayerProfile,
 * and the save requests, down to the exact bytes write_client_message produces. Block order
 * indexes 0 to 5 stand for Hero, Trophies, Classes, Records, Guilds and Standing, as the
 * ProfilePage case table shows.
 */
#include "brusk-net-ui/profile_body.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "brusk-protocol/client_message.h"

namespace brusk::net_ui {
namespace {

// Builds a profile with every section present but empty and standing NoneYet, so a test picks one
// block through block_order and sees that block's empty text.
PlayerProfile everything() {
  PlayerProfile p;
  p.key = "KEY1";
  p.display_name = "Mira";
  p.has_played = true;
  p.hero = PlayerProfile::Hero{};
  p.trophies = PlayerProfile::Trophies{};
  p.classes = std::vector<ProfileClass>{};
  p.records = PlayerProfile::Records{};
  p.guilds = std::vector<GuildEntry>{};
  p.standing = PlayerProfile::Standing::NoneYet;
  return p;
}

// Reduces blocks to their kinds so a whole order can be compared at once.
std::vector<BlockKind> kinds(const std::vector<ProfileBlock>& blocks) {
  std::vector<BlockKind> out;
  for (const auto& b : blocks) out.push_back(b.kind);
  return out;
}

TEST(ProfileBody, OrderWalk) {
  PlayerProfile p = everything();
  EXPECT_TRUE(profile_page_body(p, false).empty()) << "an empty order yields nothing";
  // profile_page_body keeps repeats: {5, 0, 0} gives Standing, Hero, Hero.
  // protocol::profile_block_order, tested below, drops them.
  p.block_order = {5, 0, 0};
  EXPECT_EQ(kinds(profile_page_body(p, false)), (std::vector{BlockKind::Standing, BlockKind::Hero, BlockKind::Hero}));
  // Hidden standing and a reset hero count as absent, so neither yields a block, while standing
  // NoneYet does.
  p.standing = PlayerProfile::Standing::Hidden;
  p.hero.reset();
  EXPECT_TRUE(profile_page_body(p, false).empty()) << "absent sections are skipped";
  // A repeated index keeps only its first place: {3, 3, 1} becomes {3, 1}.
  const auto order = protocol::profile_block_order(std::vector<std::uint8_t>{3, 3, 1});
  EXPECT_EQ(order, (std::vector<std::uint8_t>{3, 1}));
}

TEST(ProfileBody, HeroMoments) {
  PlayerProfile p = everything();
  p.block_order = {0};
  p.hero->moments_open = true;
  auto b = profile_page_body(p, false)[0];
  EXPECT_EQ(b.empty_text, "No Hero moments yet.");
  // The empty text depends on the viewer: the owner gets an extra hint, and once moments_open is
  // false a "coming soon" line replaces both.
  p.is_own = true;
  EXPECT_EQ(profile_page_body(p, false)[0].empty_text,
            "No Hero moments yet. Finish a run: every player's best moment is recorded.");
  p.hero->moments_open = false;
  EXPECT_EQ(profile_page_body(p, false)[0].empty_text,
            "Hero of the Brusk records arrive soon: your best moment of every run will show here.");

  p.hero->times_voted_hero = 12345;
  // Fields in order: land, moment kind, moment id, gate, amount, seconds, votes for, votes cast,
  // two flags and class id, matching the names checked in the card mapping test.
  const HeroMoment wave{"hollowmere", "wave_breaker", 77, 12, 1234, 1, 3, 5, true, true, 8};
  HeroMoment odd{"moonfall", "no_such_kind", 78, 2, 5000, 45, 1, 1, false, false, 10};
  // Five moments go in and three cards come out.
  p.hero->moments = {wave, odd, wave, wave, wave};
  b = profile_page_body(p, false)[0];
  EXPECT_FALSE(b.empty_text);
  // The voted-hero count has no thousands separator, while amounts in the detail line do: 1234
  // becomes "1,234".
  EXPECT_EQ(b.stats[0].first, "12345");
  EXPECT_EQ(b.stats[1].first, "0");
  ASSERT_EQ(b.moments.size(), 3u);
  EXPECT_EQ(b.moments[0].title, "Wave Breaker!");
  // A count of 1 second is written in the singular.
  EXPECT_EQ(b.moments[0].detail, "1,234 foes felled in 1 second");
  EXPECT_EQ(b.moments[0].place_line, "Gate 12, Hollowmere · 3 of 5 votes");
  EXPECT_EQ(b.moments[0].background_path, "content/ui/kalum-backgrounds/hollowmere.png");
  EXPECT_EQ(b.moments[0].colour, (Rgb8{186, 131, 255}));
  EXPECT_EQ(b.moments[0].watch, 1);
  // With the second argument true, the first moment's watch value changes from 1 to 0.
  EXPECT_EQ(profile_page_body(p, true)[0].moments[0].watch, 0);
  // An unknown moment kind gets the plain title and no "foes felled" words; an unknown land keeps
  // its raw lower-case name, and because its flags are false there is no votes part.
  EXPECT_EQ(b.moments[1].title, "Hero moment");
  EXPECT_EQ(b.moments[1].detail, "5,000 in 45 seconds");
  EXPECT_EQ(b.moments[1].place_line, "Gate 2, moonfall");
  // A land with no background picture falls back to the cairnmoor picture.
  EXPECT_EQ(b.moments[1].background_path, "content/ui/kalum-backgrounds/cairnmoor.png");
  EXPECT_EQ(b.moments[1].watch, 2) << "a replay not kept whatever the viewer";
  // Class 10 gets the same colour as class 9, which the page model test treats as not playable.
  EXPECT_EQ(b.moments[1].colour, (Rgb8{255, 209, 89}));
}

TEST(ProfileBody, TrophyIconKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"icons\\trophies\\Brusk_Wallbreaker.png", "Wallbreaker"},
      {"ui/Trophy01.png", "Trophy01"},
      {"Brusk_.png", ""},
      {"gold-cup.png", ""},
      {"Cup.PNG", ""},
      {"Brusk_Cup", "Cup"},
      {"ui/trophies/", ""}};
  // Both kinds of slash separate folders. Only a stem after the Brusk_ prefix, or one of the form
  // Trophy01, gives a key; an empty stem after the prefix, a plain name or an upper-case extension
  // give "".
  for (const auto& [in, out] : cases) EXPECT_EQ(trophy_icon_key(in), out) << in;
}

TEST(ProfileBody, TrophiesBlock) {
  PlayerProfile p = everything();
  p.block_order = {1};
  p.trophies->total = 40;
  p.trophies->earned = 3;
  auto b = profile_page_body(p, false)[0];
  // The summary counts against total even when no entries are listed, so the empty text still
  // shows.
  EXPECT_EQ(b.summary, "3 of 40 earned");
  EXPECT_EQ(b.empty_text, "No trophies earned yet.");
  // With total 0 there is no summary; once entries exist, the empty text goes away.
  p.trophies->total = 0;
  p.trophies->entries = {{"k", "Wallbreaker", "Broke a wall.", "Brusk_Wall.png", 1700000000, true},
                         {"k2", "Cup", "Won.", "cup.png", 0, false}};
  b = profile_page_body(p, false)[0];
  EXPECT_TRUE(b.summary.empty());
  EXPECT_FALSE(b.empty_text);
  // An earned trophy with a non-zero time gets the month and year of that time; the second entry,
  // with 0 and false, gets only name and description.
  EXPECT_EQ(b.trophies[0].tooltip, "Wallbreaker\nBroke a wall. Earned Nov 2023.");
  EXPECT_EQ(b.trophies[0].icon_key, "Wall");
  EXPECT_EQ(b.trophies[1].tooltip, "Cup\nWon.");
}

TEST(ProfileBody, ClassRows) {
  // Fields are detail name, level, gate, vault count and class id; ids 2, 7, 9 and 11 are left
  // out, so eight entries give four rows.
  const std::vector<ProfileClass> entries = {{"", 0, 0, 0, 2},    {"", 0, 0, 0, 7},  {"", 0, 0, 0, 9},
                                             {"", 0, 0, 0, 11},   {"", 0, 0, 0, 1},  {"Ash", 30, 12, 0, 8},
                                             {"", 75, 0, 2, 3},   {"Bo", 5, 0, 0, 4}};
  // The second argument is the nameplate class id, so only the row for class 8 is marked.
  const auto rows = class_rows(entries, 8);
  ASSERT_EQ(rows.size(), 4u) << "Paladin, Shaman, Warlock and Druid are left out";
  EXPECT_EQ(rows[0].class_name, "Warrior");
  EXPECT_EQ(rows[0].level_text, "not played");
  EXPECT_EQ(rows[0].progress, 0);
  // The gate follows the level only when it is non-zero; level 30 fills half the bar, and 75 fills
  // it fully.
  EXPECT_EQ(rows[1].level_text, "30 · gate 12");
  EXPECT_FLOAT_EQ(rows[1].progress, 0.5f);
  EXPECT_TRUE(rows[1].is_nameplate_class);
  EXPECT_EQ(rows[1].detail, "Ash");
  EXPECT_EQ(rows[2].level_text, "75");
  EXPECT_EQ(rows[2].progress, 1.0f);
  // With no name, a non-zero vault count becomes the detail.
  EXPECT_EQ(rows[2].detail, "2 in the Vault");
  EXPECT_EQ(rows[3].detail, "Bo");
  EXPECT_FALSE(class_rows({{"", 0, 0, 0, 8}}, 8)[0].is_nameplate_class) << "an unplayed nameplate class";

  PlayerProfile p = everything();
  p.block_order = {2};
  // Rows for unplayed classes are still listed, but the block keeps its empty text.
  p.classes = std::vector<ProfileClass>{{"", 0, 0, 0, 1}, {"", 0, 0, 0, 3}};
  const auto b = profile_page_body(p, false)[0];
  EXPECT_EQ(b.classes.size(), 2u);
  EXPECT_EQ(b.empty_text, "No class played yet.");
}

TEST(ProfileBody, RecordsBlock) {
  PlayerProfile p = everything();
  p.block_order = {3};
  EXPECT_EQ(profile_page_body(p, false)[0].empty_text, "No runs finished yet.");
  p.records->bosses_felled = 4;
  // 754 seconds is 12 × 60 + 34, shown as "12:34". The rows come in a fixed order, whatever order
  // the fields were set in.
  p.records->fastest_full_clear = 754;
  p.records->lands_won = 3;
  p.records->runs_finished = 9;
  const auto b = profile_page_body(p, false)[0];
  EXPECT_EQ(b.records, (std::vector<ProfileRecordRow>{{"Runs finished", "9"},
                                                      {"Fastest full clear", "12:34"},
                                                      {"Bosses felled", "4"},
                                                      {"Lands won", "3 of 7"}}));
  // Under an hour the time is m:ss; from 3600 it is h:mm:ss, so 3725 = 1 h 2 min 5 s gives
  // "1:02:05".
  EXPECT_EQ(clear_time_text(3599), "59:59");
  EXPECT_EQ(clear_time_text(3600), "1:00:00");
  EXPECT_EQ(clear_time_text(3725), "1:02:05");
}

TEST(ProfileBody, GuildTags) {
  const std::uint64_t march_2024 = 1710000000;
  PlayerProfile p = everything();
  p.block_order = {4};
  EXPECT_EQ(profile_page_body(p, false)[0].empty_text, "Not in a guild or allegiance yet.");
  // Fields: name, an unused text, rank, join time, member count and two flags. The last row has no
  // rank, no date and no members, and both flags are false.
  std::vector<GuildEntry> g = {{"Iron Wolves", "", "Officer", march_2024, 42, true, true},
                               {"Iron Wolves", "", "", march_2024, 42, true, true},
                               {"Iron Wolves", "", "Officer", march_2024, 42, true, false},
                               {"Wolves", "", "Officer", 0, 0, false, false}};
  // Five copies of the last row give nine rows, so the colour list can wrap.
  for (int i = 0; i < 5; ++i) g.push_back(g.back());
  p.guilds = g;
  const auto b = profile_page_body(p, false)[0];
  // Tags are joined with " · " and skip parts that are empty or zero; only the first row has "Main
  // guild".
  EXPECT_EQ(b.guilds[0].tags, "Main guild · Officer · joined Mar 2024 · 42 members");
  EXPECT_EQ(b.guilds[0].initials, "IW");
  EXPECT_EQ(b.guilds[1].tags, "joined Mar 2024 · 42 members");
  EXPECT_EQ(b.guilds[2].tags, "Officer · joined Mar 2024 · 42 members");
  EXPECT_EQ(b.guilds[3].tags, "Allegiance");
  // A one-word name gives its first two letters in upper case.
  EXPECT_EQ(b.guilds[3].initials, "WO");
  // Colours repeat with a period of 8, so row index 8 matches row 0.
  EXPECT_EQ(b.guilds[8].colour, b.guilds[0].colour) << "the ninth row takes the first colour";
}

TEST(ProfileBody, Standing) {
  PlayerProfile p = everything();
  p.block_order = {5};
  EXPECT_EQ(profile_page_body(p, false)[0].empty_text, "No standing yet: fair trades at the Trading Post earn it.");
  p.standing = PlayerProfile::Standing::Present;
  p.standing_name = "Fair trader";
  // Fair trades fall into tiers at 10, 50 and 200: 9 gives 0, 49 gives 10, 199 gives 50, and 9000
  // gives 200.
  const std::pair<std::uint32_t, int> cases[] = {{9, 0}, {10, 10}, {49, 10}, {50, 50}, {199, 50}, {200, 200}, {9000, 200}};
  for (const auto& [trades, level] : cases) {
    p.fair_trades = trades;
    const auto b = profile_page_body(p, false)[0];
    ASSERT_TRUE(b.standing);
    EXPECT_EQ(b.standing->second, fmt::format("{}+ fair trades at the Trading Post", level)) << trades;
  }
}

// The page orders its blocks as the player chose; a profile that stored no
// order (the service's default for a new player) shows all six.
TEST(ProfilePage, BlocksFollowTheChosenOrderOrEveryKind) {
  using K = BlockKind;
  struct Case {
    std::vector<std::uint8_t> stored;
    std::vector<BlockKind> shown;
  };
  // Unlike profile_page_body, profile_model shows all six kinds in index order when none is
  // stored, and it drops repeats.
  const Case cases[] = {
      {{}, {K::Hero, K::Trophies, K::Classes, K::Records, K::Guilds, K::Standing}},
      {{3, 3, 1}, {K::Records, K::Trophies}},
      {{5, 0}, {K::Standing, K::Hero}},
      {{5, 4, 3, 2, 1, 0}, {K::Standing, K::Guilds, K::Records, K::Classes, K::Trophies, K::Hero}},
  };
  for (const auto& c : cases) {
    PlayerProfile p = everything();
    p.block_order = c.stored;
    EXPECT_EQ(kinds(profile_model(p, nullptr).blocks), c.shown) << fmt::format("{}", fmt::join(c.stored, " "));
  }
  // Own page: each block keeps the label of its own part.
  PlayerProfile own = everything();
  own.is_own = true;
  // Block k reads visibility byte k + 2: trophies (1) read byte 3, whose value 2 means "Only me",
  // and guilds (4) read byte 6, whose value 1 means "Friends & guild".
  const VisibilityBytes vis{0, 0, 1, 2, 0, 1, 1, 0, 0, 0};
  const ProfileModel m = profile_model(own, &vis);
  ASSERT_EQ(m.block_labels.size(), 6u);
  EXPECT_EQ(m.block_labels[1], "Seen by: Only me");       // trophies: byte 3
  EXPECT_EQ(m.block_labels[4], "Seen by: Friends & guild");  // guilds: byte 6
}

TEST(ProfilePage, NoticesButtonsAndFacts) {
  PlayerProfile p = everything();
  p.block_order = {0, 1, 3, 4, 5};
  p.classes.reset();
  // Without the classes section and index 2, a stranger's page shows the friends-and-guild notice.
  ProfileModel m = profile_model(p, nullptr);
  EXPECT_EQ(m.notice, "This player keeps the rest of their page to friends and guild.");
  ASSERT_EQ(m.buttons.size(), 5u);
  EXPECT_EQ(m.buttons[0].label, "Add friend");
  EXPECT_EQ(m.buttons[0].action.name, "KEY1");
  // A stranger's page has five buttons; the first carries the profile key as its action name.
  EXPECT_TRUE(m.buttons[3].danger);
  EXPECT_EQ(m.buttons[4].label, "Report");
  p.is_friend = true;
  p.block_order = {0, 1, 2, 3, 4, 5};
  p.classes = std::vector<ProfileClass>{};
  m = profile_model(p, nullptr);
  EXPECT_FALSE(m.notice);
  EXPECT_EQ(m.buttons[0].label, "Whisper");
  // has_played false replaces the notice even for a friend.
  p.has_played = false;
  EXPECT_EQ(profile_model(p, nullptr).notice, "This player has not played since Brusk Net opened.");

  p.is_own = true;
  // Own page: hero reads byte 2 (value 2) and standing reads byte 7 (value 1), and only the edit
  // button remains.
  VisibilityBytes vis{0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  m = profile_model(p, &vis);
  EXPECT_EQ(m.notice, "Play a run to fill your page: classes, trophies and records come from the game.");
  ASSERT_EQ(m.buttons.size(), 1u);
  EXPECT_EQ(m.buttons[0].label, "Edit profile");
  EXPECT_EQ(m.nameplate_label, "Seen by: Friends & guild");
  EXPECT_EQ(m.block_labels[0], "Seen by: Only me");     // hero: byte 2
  EXPECT_EQ(m.block_labels[5], "Seen by: Friends & guild");  // standing: byte 7

  PlayerProfile q;
  // Class 9 is not playable, so there is no class fact and the ring takes the gold colour;
  // playing_since is yyyymm, so 202503 gives Mar 2025.
  q.nameplate = PlayerProfile::Nameplate{"class:mage", "", "brinehook", 9, 12, 202503};
  q.main_guild = PlayerProfile::MainGuild{"Emberwatch", "Officer"};
  q.status = PlayerProfile::Status{"In a run", 2};
  q.motto = "Hold";
  m = profile_model(q, nullptr);
  ASSERT_EQ(m.facts.size(), 4u) << "Warlock is not a playable class";
  EXPECT_EQ(m.ring, (Rgb8{255, 209, 89}));
  EXPECT_EQ(m.facts[0].text, "Emberwatch · Officer");
  EXPECT_EQ(m.facts[0].hover, "Main guild");
  EXPECT_EQ(m.facts[1].dot, (Rgb8{242, 115, 77}));
  EXPECT_EQ(m.facts[2].text, "Playing since Mar 2025");
  // The motto is wrapped in curly quotes and drawn dim.
  EXPECT_EQ(m.facts[3].text, "\u201CHold\u201D");
  EXPECT_TRUE(m.facts[3].dim);
  EXPECT_EQ(m.background_path, "content/ui/kalum-backgrounds/brinehook.png");
  q.nameplate->class_id = 8;
  q.nameplate->class_level = 0;
  // A valid class adds a fact while a month of 13 removes one, so there are still four facts.
  q.nameplate->playing_since = 202513;
  m = profile_model(q, nullptr);
  EXPECT_EQ(m.facts[0].text, "Mage");
  EXPECT_EQ(m.ring, (Rgb8{186, 131, 255}));
  EXPECT_EQ(m.facts.size(), 4u) << "month 13 gives no Playing since";
}

TEST(ProfileRecord, MappingFromTheCard) {
  protocol::ProfileCard card;
  card.code = "AB12";
  card.name = "Mira";
  card.own = true;
  // Each stored order entry is a one-element group, unwrapped into the flat list {5, 0}.
  card.block_order = {{5}, {0}};
  protocol::ProfileNameplate plate;
  plate.class_id = 3;
  plate.level = 12;
  // The plate's second text becomes the portrait, its third text the title, and its background the
  // banner land.
  plate.second_text = "class:hunter";
  plate.third_text = "the Veteran";
  plate.background = "ashfield";
  plate.playing_since = 202605;
  plate.main_guild = protocol::ProfileGuild{"Emberwatch", {}, "Officer", 0, 0, true, true};
  card.nameplate = plate;
  card.where = protocol::ProfileLocation{{1}, "In the launcher"};
  protocol::HeroRecord hero;
  protocol::RecordedMoment m;
  m.first_number = 77;
  m.land = "ashfield";
  m.first_count = 12;
  m.moment_kind = "longshot";
  m.value = 40;
  m.second_count = 9;
  m.third_count = 3;
  m.fourth_count = 5;
  m.first_flag = true;
  m.second_flag = true;
  m.byte = 3;
  hero.moments = {m};
  hero.recording = true;
  card.hero = hero;
  card.standing = std::optional<protocol::TraderStanding>{protocol::TraderStanding{"", "Fair trader", 60}};
  const PlayerProfile p = profile_from_reply(card);
  EXPECT_EQ(p.key, "AB12");
  EXPECT_EQ(p.block_order, (std::vector<std::uint8_t>{5, 0}));
  ASSERT_TRUE(p.nameplate);
  EXPECT_EQ(p.nameplate->portrait, "class:hunter");
  EXPECT_EQ(p.nameplate->title, "the Veteran");
  EXPECT_EQ(p.nameplate->banner_kalum, "ashfield");
  EXPECT_EQ(p.main_guild->detail, "Officer");
  EXPECT_EQ(p.status->byte, 1);
  const HeroMoment& h = p.hero->moments[0];
  EXPECT_EQ(h.moment_id, 77u);
  // The numbered fields map in order: first_count to gate, value to amount, second_count to
  // seconds, and third and fourth to votes for and votes cast.
  EXPECT_EQ(h.gate, 12u);
  EXPECT_EQ(h.amount, 40u);
  EXPECT_EQ(h.seconds, 9u);
  EXPECT_EQ(h.votes_for, 3u);
  EXPECT_EQ(h.votes_cast, 5u);
  EXPECT_TRUE(h.hero_mark && h.replay_kept);
  EXPECT_EQ(h.class_id, 3);
  EXPECT_EQ(p.standing, PlayerProfile::Standing::Present);
  EXPECT_EQ(p.fair_trades, 60u);
}

TEST(ProfileRecord, SavesOnTheWire) {
  // Strings go out length-first (10 for "class:mage", 0 for the empty one), and each list starts
  // with its count. 300 is written as 0xAC 0x02: seven bits per byte, low group first, high bit
  // set on all but the last byte (44 + 2 × 128).
  ProfileLook look{"class:mage", "brinehook", "", "Hi", {3, 1}, {300}, {"x"}};
  EXPECT_EQ(protocol::write_client_message(save_look_request(look)),
            (std::vector<std::uint8_t>{15, 2, 10, 'c', 'l', 'a', 's', 's', ':', 'm', 'a', 'g', 'e', 9, 'b', 'r', 'i',
                                       'n', 'e', 'h', 'o', 'o', 'k', 0, 2, 'H', 'i', 2, 3, 1, 1, 0xAC, 0x02, 1, 1,
                                       'x'}));
  VisibilityBytes v{1, 0, 1, 2, 0, 1, 2, 0, 1, 2};
  EXPECT_EQ(protocol::write_client_message(save_visibility_request(v)),
            (std::vector<std::uint8_t>{15, 3, 0, 1, 2, 0, 1, 2, 0, 1, 2, 1}));
  EXPECT_TRUE(social_record_equals(look, look));
  ProfileLook other = look;
  // Changing only kept_numbers makes the records unequal.
  other.kept_numbers = {301};
  EXPECT_FALSE(social_record_equals(look, other));
}

}  // namespace
}  // namespace brusk::net_ui
