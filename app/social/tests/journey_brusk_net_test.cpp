// Journeys through the Brusk Net window in the real launcher with real X
// input, against both stand-ins: the services stand-in signs the player in,
// the social stand-in plays Brusk Net with the demo friends and a small
// guild. The journey opens the window, a guild's party board and joins a
// post, writes in a guild channel, opens a member's profile and saves the
// own profile, and looks at every page; the social stand-in records the
// frames it received. The stand-in listens on a free port that the launcher
// is told through BRUSK_SOCIAL_PORT.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>
#include <variant>

#include "app/tests/journey.h"
#include "app/tests/program_run.h"
#include "brusk-basics/hex.h"
#include "brusk-protocol/client_message.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::journey {
namespace {

std::string hex_of(const protocol::ClientMessage& m) { return basics::hex_lower(protocol::write_client_message(m)); }

bool was_sent(const fs::path& record, const std::string& hex) {
  const auto all = recorded_frames(record);
  return std::find(all.begin(), all.end(), hex) != all.end();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// How many colours a screenshot holds in a rectangle (not blank).
std::size_t colours(const fs::path& png, int x0, int y0, int x1, int y1) {
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load(png.c_str(), &w, &h, &n, 4);
  if (!p) return 0;
  const std::size_t c = testing_support::colours_in(p, w, x0, y0, std::min(x1, w), std::min(y1, h));
  stbi_image_free(p);
  return c;
}

class JourneyBruskNet : public SignInJourneys {};

TEST_F(JourneyBruskNet, GuildBoardProfilesAndEditor) {
  basics::testing::TempDir record_dir("brusk-net-journey");
  const fs::path record = record_dir.path / "record";
  fs::create_directories(record);
  const auto social =
      start_social_stand_in({"--demo", "--record", record.string(), "--room-line", "world|B4N8RT|Brannoc|-|Wave 12 cleared!"});
  ASSERT_GT(social->ws_port, 0) << "the social stand-in did not start";
  Journey j(signed_out_with(*social));
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Open Brusk Net", 60s));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));

  // The window opens on Home's Friends page. Each click waits for what it
  // brings, among the window's own controls (Home behind it shows some of
  // the same labels).
  const Region net = brusk_net_window();
  const auto gone = [&](std::string_view label) {
    return [&net, label = std::string(label)](const Frame& f) { return f.box_of(net) && !f.find_in(net, label); };
  };
  j.click_until("open Brusk Net", "Open Brusk Net", showing(net, "Close Brusk Net"));
  j.wait_for("Emberwatch on the rail", showing(net, "Emberwatch"), 30s);
  const auto shot = [&](std::string_view name) {
    j.wait_until([](const Frame&) { return false; }, 400ms);
    const fs::path p = j.screenshot(name);
    EXPECT_GT(colours(p, 0, 0, 1600, 1000), 60u) << name;
    return p;
  };
  shot("friends");
  j.click_until("the whispers", net, "Whispers", chosen(net, "Whispers"));
  shot("whispers");

  // A guild, its looking-for-group channel and a post's Join: the stand-in
  // receives exactly what opening them queues (the guild's pages came with
  // the greeting, so its plate asks for nothing; the board asks for its
  // posts) and one JoinParty; then the card offers Leave.
  const std::size_t mark = recorded_frames(record).size();
  j.click_until("Emberwatch's channels", net, "Emberwatch", showing(net, "party-board"));
  shot("guild-general");
  j.click_until("the party board", net, "party-board", showing(net, "Join post 12"));
  shot("board");
  // Joined once: not clicked again while the service answers.
  j.click_in(net, "Join post 12");
  j.wait_for("the post joined", showing(net, "Leave post 12"));
  {
    const auto all = recorded_frames(record);
    const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
    const std::vector<std::string> expected = {hex_of(protocol::group_request(protocol::OpenGroupPage3{41})),
                                               hex_of(protocol::group_request(protocol::JoinPartyPost{41, 12, 0}))};
    EXPECT_EQ(sent, expected) << joined(all);
  }
  shot("board-joined");
  j.click_until("the post editor", net, "Post a party", showing(net, "Cancel"));
  shot("post-editor");
  j.click_until("the post editor closed", net, "Cancel", gone("Cancel"));

  // Rules, then a line in the general channel.
  j.click_until("the rules", net, "rules", showing(net, "Accept the rules"));
  shot("rules");
  j.click_in(net, "Accept the rules");
  j.wait_for("the rules accepted", gone("Accept the rules"));
  // The stand-in records it a moment after the window shows the rules taken.
  EXPECT_TRUE(j.wait_until([&](const Frame&) {
    return was_sent(record, hex_of(protocol::group_request(protocol::AcceptGroupRules{41})));
  })) << joined(recorded_frames(record));
  j.click_until("the general channel", net, "general", chosen(net, "general"));
  j.type_into("Write a line...", "hello guild");
  j.key("Return");
  const std::string line = hex_of(protocol::group_request(protocol::SayInGroup{41, 1, "hello guild", 0, false}));
  EXPECT_TRUE(j.wait_until([&](const Frame&) { return was_sent(record, line); })) << joined(recorded_frames(record));
  shot("general-line");
  j.click_until("the events", net, "events", showing(net, "New event"));
  shot("events");
  j.click_until("the event editor", net, "New event", showing(net, "Cancel"));
  shot("event-editor");
  j.click_until("the event editor closed", net, "Cancel", gone("Cancel"));
  j.click_until("the hero moments", net, "heroes", showing(net, "Applaud moment 300"));
  shot("hero-moments");
  j.click_until("the guild vault", net, "Guild Vault", chosen(net, "Guild Vault"));
  shot("vault");

  // A member's card (a second click would fold it), then their profile.
  j.click_in(net, "Member Brannoc");
  j.wait_for("Brannoc's card", showing(net, "Profile"));
  shot("player-card");
  j.click_until("Brannoc's profile", net, "Profile", showing(net, "Block"));
  shot("other-profile");
  // The window dragged down to its smallest size, where the profile's
  // text is raised the most above the page's scale; then back.
  // A drag goes as a hand's does on a launcher that may be slow to answer:
  // onto the grip until the launcher shows it lit where it stands now (so
  // the press lands on it, not where an earlier frame left it), down and a
  // first step until the grip follows, on to the end, and then onto the
  // grip again until it is lit where the drag left it.
  const auto onto_grip = [&](std::string_view step) {
    std::pair<int, int> at{};
    const auto lit_at = [&](const Frame& f) {
      const Widget* grip = f.find_in(net, "Resize Brusk Net");
      return grip && grip->hovered && f.centre_of(*grip) == at;
    };
    const auto until = std::chrono::steady_clock::now() + 30s;
    do {
      at = j.frame().centre_of(j.need_in(net, "Resize Brusk Net"));
      j.move_to(at.first, at.second);
    } while (!j.wait_until(lit_at, 1500ms) && std::chrono::steady_clock::now() < until);
    j.wait_for(step, lit_at, 1ms);
    return at;
  };
  const auto drag_grip = [&](int x, int y) {
    const auto [gx, gy] = onto_grip("the grip lit before the drag");
    const auto moved = [&](const Frame& f) {
      const Widget* grip = f.find_in(net, "Resize Brusk Net");
      if (!grip) return false;
      const auto [nx, ny] = f.centre_of(*grip);
      return std::abs(nx - gx) + std::abs(ny - gy) > 5;
    };
    EXPECT_TRUE(j.drag(gx, gy, x, y, 12, moved)) << "the grip did not follow the drag";
    return std::pair{std::pair{gx, gy}, onto_grip("the grip lit where the drag left it")};
  };
  // Back where it was, to a pixel or two (the drag moves the corner by the
  // pointer's way, wherever the pointer went down on the grip).
  const auto drag_back = [&](std::pair<int, int> to) {
    const auto [ex, ey] = drag_grip(to.first, to.second).second;
    EXPECT_LE(std::abs(ex - to.first) + std::abs(ey - to.second), 3)
        << "the grip came back to " << ex << "," << ey << " for " << to.first << "," << to.second;
  };
  const auto [grip, smallest] = drag_grip(0, 0);
  EXPECT_LT(smallest.first, grip.first) << "the window did not shrink";
  j.need_in(net, "Block");
  shot("other-profile-smallest");
  drag_back(grip);

  // The bell and its notices (the bell opens and folds them).
  j.click_in(net, "Notices");
  j.wait_for("the notices", showing("Accept notice 1"), 10s);
  shot("notices");
  j.click_in(net, "Notices");
  j.wait_for("the notices folded", [](const Frame& f) { return f.find("Accept notice 1") == nullptr; });

  // Revavorore's World room, which it opens on.
  j.click_until("Revavorore's World room", net, "Revavorore", chosen(net, "World"));
  shot("world");

  // The own profile and its editor: a showcase moved, then Save.
  j.click_until("Brusk Net's home", net, "Brusk Net Home", showing(net, "My profile"));
  j.click_until("the own profile", net, "My profile", showing(net, "Edit profile"));
  shot("own-profile");
  drag_grip(0, 0);
  j.need_in(net, "Edit profile");
  shot("own-profile-smallest");
  drag_back(grip);
  j.click_until("the profile editor", net, "Edit profile", showing(net, "Your motto"));
  shot("editor");
  j.type_into("Your motto", " Always.");
  // Moved once (its effect is in the draft Save sends, checked there): the
  // editor shows no order of its own. What the click shows is the motto
  // field letting go of the keyboard; the pointer stays on the button until
  // then, as a launcher that sees the release with a later move takes the
  // release where the pointer went.
  const std::uint32_t motto_field = j.need_in(net, "Your motto", 20s, false).id;
  j.click_in(net, "Move Hero of the Brusk down");
  j.wait_for("the motto field let go by the click on 'Move Hero of the Brusk down'",
             [&](const Frame& f) { return f.text_focus != motto_field; });
  // Save stands at the editor's foot: scroll the editor down to it.
  // (the talk column lies between the place column and the member list)
  const Widget column_row = j.need_in(net, "My profile");
  const Widget member = j.need_in(net, "Member Brannoc");
  const Widget close = j.need_in(net, "Close Brusk Net");
  {
    const auto [lx, ly] = j.frame().centre_of(column_row);
    const auto [rx, ry] = j.frame().centre_of(member);
    j.move_to((lx + rx) / 2, ly + 250);
  }
  // Each turn of the wheel waits until the editor has moved.
  const auto save_top = [](const Frame& f) {
    const Widget* save = f.find("Save");
    return save ? save->y : -1.0f;
  };
  const auto save_reached = [&](const Frame& f) {
    const Widget* save = f.find("Save");
    return save && save->y + save->h < close.y + 560;
  };
  for (int i = 0; i < 6 && !save_reached(j.frame()); ++i) {
    const float before = save_top(j.frame());
    j.scroll(5);
    j.wait_until([&](const Frame& f) { return save_reached(f) || save_top(f) != before; }, 5s);
  }
  shot("editor-foot");
  j.click_in(net, "Save");
  // Save sends the changed look (a profile request, inner kind 2) with the
  // new motto, and Hero of the Brusk moved after Trophies and medals.
  const std::string motto = basics::hex_lower(std::string_view("Hold the gate. Always."));
  std::optional<protocol::SaveProfile> saved;
  EXPECT_TRUE(j.wait_until([&](const Frame&) {
    for (const auto& l : recorded_frames(record)) {
      if (!l.starts_with("0f02") || l.find(motto) == std::string::npos) continue;
      const auto bytes = basics::hex_decode(l);
      if (!bytes) continue;
      const auto m = protocol::read_client_message(*bytes);
      const auto* p = m ? std::get_if<protocol::ProfileRequestMessage>(&*m) : nullptr;
      if (const auto* look = p ? std::get_if<protocol::SaveProfile>(&p->request) : nullptr) saved = *look;
      return true;
    }
    return false;
  })) << joined(recorded_frames(record));
  ASSERT_TRUE(saved.has_value()) << joined(recorded_frames(record));
  const auto& order = saved->bytes;
  const auto hero = std::find(order.begin(), order.end(), 0), trophies = std::find(order.begin(), order.end(), 1);
  EXPECT_TRUE(hero != order.end() && trophies != order.end() && trophies < hero)
      << basics::hex_lower(std::string(order.begin(), order.end()));
  j.wait_for("the profile saved", showing(net, "Edit profile"));
  shot("profile-saved");

  // Close: the window is gone.
  j.click_until("Brusk Net closed", net, "Close Brusk Net",
                [](const Frame& f) { return f.find("Close Brusk Net") == nullptr; });
}

// A guild line Brusk Net never echoes (the link stalled after the greeting)
// stays under the channel's lines, greyed, then "Not delivered" with its
// words, to be sent again or let go.
TEST_F(JourneyBruskNet, AGuildLineNeverEchoedShowsAsNotDelivered) {
  basics::testing::TempDir record_dir("brusk-net-unheard");
  const fs::path record = record_dir.path / "record";
  fs::create_directories(record);
  const auto social = start_social_stand_in({"--demo", "--unheard-group-lines", "--record", record.string()});
  ASSERT_GT(social->ws_port, 0) << "the social stand-in did not start";
  Journey j(signed_out_with(*social));
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Open Brusk Net", 60s));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  const Region net = brusk_net_window();
  j.click_until("open Brusk Net", "Open Brusk Net", showing(net, "Close Brusk Net"));
  j.wait_for("Emberwatch on the rail", showing(net, "Emberwatch"), 30s);
  j.click_until("Emberwatch's channels", net, "Emberwatch", showing(net, "rules"));
  j.click_until("the rules", net, "rules", showing(net, "Accept the rules"));
  j.click_in(net, "Accept the rules");
  j.wait_for("the rules accepted",
             [&](const Frame& f) { return f.box_of(net) && !f.find_in(net, "Accept the rules"); });
  j.click_until("the general channel", net, "general", chosen(net, "general"));
  j.type_into("Write a line...", "gate at nine");
  j.key("Return");
  const auto sent_at = std::chrono::steady_clock::now();
  const std::string line = hex_of(protocol::group_request(protocol::SayInGroup{41, 1, "gate at nine", 0, false}));
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return was_sent(record, line); })) << joined(recorded_frames(record));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("You: gate at nine") != nullptr; }))
      << j.frame().labels();
  EXPECT_EQ(j.frame().find("Not delivered"), nullptr);

  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Not delivered") != nullptr; }, 30s))
      << j.frame().labels();
  EXPECT_GE(std::chrono::steady_clock::now() - sent_at, 14s);
  EXPECT_NE(j.frame().find("You: gate at nine"), nullptr);
  j.wait_until([](const Frame&) { return false; }, 400ms);
  const fs::path shot = j.screenshot("guild-line-not-delivered");
  EXPECT_GT(colours(shot, 0, 0, 1600, 1000), 60u);

  // Sent again, the same words go out a second time.
  j.click("Send again");
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const auto all = recorded_frames(record);
    return std::count(all.begin(), all.end(), line) == 2;
  })) << joined(recorded_frames(record));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Let go") != nullptr; }, 30s)) << j.frame().labels();
  j.click("Let go");
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return !f.find("You: gate at nine") && !f.find("Let go"); }))
      << j.frame().labels();
}

// The two previews draw the window without services.
TEST_F(JourneyBruskNet, MailAndGuildRecordsCaptures) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  basics::testing::TempDir t;
  const fs::path out = testing_support::capture_folder(t.path);
  for (const char* screen : {"window:mail", "window:guild-records"}) {
    const fs::path picture = testing_support::preview_picture(out, screen);
    const auto run = testing_support::capture_preview(BRUSK_LAUNCHER_PROGRAM, screen, picture, t.path, display);
    ASSERT_EQ(run.code, 0) << screen << run.out;
    // The window's middle holds its columns and text.
    EXPECT_GT(colours(picture, 300, 200, 980, 560), 60u) << screen;
    keep_with_journeys(picture, "JourneyBruskNet." + picture.stem().string());
  }
}

// The own profile in a launcher of 1280 x 760: the facts row has no room
// for the whole motto, which ends in "…" at the row's end; hovering it
// shows the whole motto in its quotes.
TEST_F(JourneyBruskNet, ACutMottoEndsInAnEllipsisAndItsHoverShowsItWhole) {
  const auto social = start_social_stand_in({"--demo"});
  ASSERT_GT(social->ws_port, 0) << "the social stand-in did not start";
  Journey j(signed_out_with(*social));
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Open Brusk Net", 60s));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  {
    const Frame f = j.frame();
    ASSERT_EQ(f.window_w, 1280);
    ASSERT_EQ(f.window_h, 760);
  }
  const Region net = brusk_net_window();
  j.click_until("open Brusk Net", "Open Brusk Net", showing(net, "Close Brusk Net"));
  // It opens on Home's Friends page.
  j.wait_for("Brusk Net's home", showing(net, "My profile"));
  j.click_until("the own profile", net, "My profile", showing(net, "Edit profile"));

  // The demo player's motto, as the facts row shows it and as a whole.
  const std::string open_quote = "\xE2\x80\x9C", ellipsis = "\xE2\x80\xA6";
  const std::string whole = open_quote + "Hold the gate." + "\xE2\x80\x9D";
  const auto cut_motto = [&](const Frame& f) -> const Widget* {
    for (const auto& w : f.widgets)
      if (w.role == "label" && w.label.starts_with(open_quote) && w.label != whole) return &w;
    return nullptr;
  };
  j.wait_for("the motto in the facts row", [&](const Frame& f) { return cut_motto(f) != nullptr; });
  const Widget motto = *cut_motto(j.frame());
  EXPECT_TRUE(motto.label.ends_with(ellipsis)) << motto.label;
  EXPECT_TRUE(whole.starts_with(motto.label.substr(0, motto.label.size() - ellipsis.size()))) << motto.label;
  const Widget close = j.need_in(net, "Close Brusk Net");
  EXPECT_LE(motto.x + motto.w, close.x + close.w) << "the motto runs out of the window";
  j.wait_until([](const Frame&) { return false; }, 400ms);
  j.screenshot("motto-cut");

  // On the pointer, its hover text is the whole motto.
  const auto hover = [&](const Frame& f) -> const Widget* {
    for (const auto& w : f.widgets)
      if (w.role == "label" && w.label == whole) return &w;
    return nullptr;
  };
  {
    const auto [x, y] = j.frame().centre_of(motto);
    j.move_to(x, y);
  }
  j.wait_for("the whole motto on hover", [&](const Frame& f) { return hover(f) != nullptr; });
  j.wait_until([](const Frame&) { return false; }, 400ms);
  j.screenshot("motto-hover");
  ASSERT_TRUE(j.running()) << j.output();
}

}  // namespace
}  // namespace brusk::app::journey
