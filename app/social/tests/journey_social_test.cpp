// Journeys through Brusk Net and chat in the real launcher window, with real
// X input, against both stand-ins: the services (sign-in, social passes) and
// Brusk Net (the social link and the chat rooms) on a port of its own, named
// to the launcher with BRUSK_SOCIAL_PORT, so journeys run side by side.
// Screenshots go to <build>/journeys/.
// Every click waits for what it does to show before the next input: a busy
// launcher reads all the input queued meanwhile in one frame, and a button
// released with the pointer already on the next control is no click.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "app/tests/journey.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"

namespace brusk::app::journey {
namespace {

constexpr const char* kMail = "rook@example.invalid";
constexpr const char* kPassword = "demo-password-1";
const std::string kParty = "listen-together:0123456789abcdef0123456789abcdef";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> thread_names(pid_t pid) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec)) {
    std::string name = slurp(entry.path() / "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    out.insert(name);
  }
  return out;
}

// The colours of a picture (5 bits a channel): a blank or one-colour picture
// has a handful.
std::size_t colours_of(const fs::path& png) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
  if (!px) return 0;
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < std::size_t(w) * h; i += 3)
    seen.insert(std::uint32_t(px[i * 4] >> 3) << 10 | std::uint32_t(px[i * 4 + 1] >> 3) << 5 | (px[i * 4 + 2] >> 3));
  stbi_image_free(px);
  return seen.size();
}

// The widget with this label lowest on the screen (the chat's own "Close"
// rather than the window's caption button).
std::optional<Widget> lowest(const Frame& f, std::string_view label) {
  std::optional<Widget> out;
  for (const auto& w : f.widgets)
    if (w.label == label && (!out || w.y > out->y)) out = w;
  return out;
}

// The On/Off toggle on the row of an option's title.
std::optional<Widget> toggle_of(const Frame& f, std::string_view title) {
  const Widget* t = f.find(title);
  if (!t) return std::nullopt;
  for (const auto& w : f.widgets)
    if ((w.label == "On" || w.label == "Off") && std::abs((w.y + w.h / 2) - (t->y + t->h / 2)) < 12) return w;
  return std::nullopt;
}

class JourneySocial : public SignInJourneys {
 protected:
  static void SetUpTestSuite() { start_service({.mail = kMail, .password = kPassword, .name = "Rook"}); }
};

void shot(Journey& j, std::string_view name) {
  const fs::path png = j.screenshot(name);
  EXPECT_GT(colours_of(png), 200u) << png;
}

TEST_F(JourneySocial, ChatWithFriendsRoomsAndChannels) {
  const basics::testing::TempDir scratch("brusk-journey-social");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  const auto net = start_social_stand_in({"--demo", "--record", record.string(), "--room-line",
                                         "world|B4N8RT|Brannoc|-|Wave 12 cleared! " + kParty, "--room-line",
                                         "lfg|C9VE1P|Corvane|Wave 10+|Healer looking for a run"});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";

  Options o = signed_out_with(*net);
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));

  // The friends panel fills and the World room shows its lines.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Hollis") && f.find("Online") && f.find(kParty); }, 30s))
      << j.frame().labels();
  const auto threads = thread_names(j.pid());
  EXPECT_TRUE(threads.contains("social-link"));
  EXPECT_TRUE(threads.contains("social-rooms"));
  const fs::path pass_file = j.user_root() / "pass" / "social-pass.txt";
  EXPECT_TRUE(fs::exists(pass_file));
  EXPECT_EQ(fs::status(pass_file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  shot(j, "room");

  // A World line typed in the chat window reaches the rooms as their POST.
  j.type_into("Write to World", "hello from the launcher");
  j.key("Return");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return slurp(record / "rooms.txt").find("POST /social/world ") != std::string::npos; }));
  const std::string rooms = slurp(record / "rooms.txt");
  const std::string post = rooms.substr(rooms.find("POST /social/world "));
  const std::string request = post.substr(0, post.find("\n----\n"));
  EXPECT_TRUE(request.starts_with("POST /social/world HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nAccept: text/plain\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nAuthorization: Bearer "), std::string::npos) << request;
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  EXPECT_EQ(body.size(), 32u + 1 + 23);
  EXPECT_TRUE(body.ends_with("|hello from the launcher")) << body;
  EXPECT_NE(rooms.find("GET /social/world?after=0 HTTP/1.1\r\n"), std::string::npos);

  // A friend's row opens the conversation in the chat window.
  j.click("Hollis");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  shot(j, "conversation");
  auto close = lowest(j.frame(), "Close");
  ASSERT_TRUE(close.has_value());
  const auto [cx, cy] = j.frame().centre_of(*close);
  j.click_at(cx, cy);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") == nullptr; }));
  shot(j, "recent-chats");

  // The options: a change is saved in launcher-chat.json.
  j.click("Chat settings");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Hide swear words") != nullptr; })) << j.frame().labels();
  shot(j, "options");
  auto toggle = toggle_of(j.frame(), "Hide swear words");
  ASSERT_TRUE(toggle.has_value()) << j.frame().labels();
  const auto [tx, ty] = j.frame().centre_of(*toggle);
  j.click_at(tx, ty);
  const fs::path settings = j.user_root() / "Launcher" / "launcher-chat.json";
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return slurp(settings).find("\"hide_swears\": false") != std::string::npos; }))
      << slurp(settings);
  j.click("Chat settings");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Hide swear words") == nullptr; }))
      << "the options stayed open";

  // The emoji picker, and the Chat channels window.
  j.click("World");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write to World") != nullptr; })) << j.frame().labels();
  j.click("Emoji");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Smileys & Emotion") != nullptr; })) << j.frame().labels();
  shot(j, "emoji-picker");
  j.key("Escape");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Smileys & Emotion") == nullptr; }));
  j.click("+ Channels");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Create and invite") != nullptr; })) << j.frame().labels();
  shot(j, "chat-channels");
  // A channel's name holds 32 characters and its field shows no more: 40
  // typed, then 40 pasted (twelve of them emoji), show the 32 kept, and the
  // channel is asked for with the name shown.
  const auto name_shown = [](const Frame& f) -> std::optional<std::string> {
    const Widget* w = f.find("Channel name", "text");
    if (!w) return std::nullopt;
    for (const auto& t : f.texts) {
      const float cx = t.x + t.w / 2, cy = t.y + t.h / 2;
      if (cx >= w->x && cx <= w->x + w->w && cy >= w->y && cy <= w->y + w->h) return t.text;
    }
    return std::string();
  };
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  j.type_into("Channel name", typed);
  j.wait_for("the typed name shown as the 32 characters kept",
             [&](const Frame& f) { return name_shown(f) == typed.substr(0, 32); });
  shot(j, "channel-name-typed");
  std::string pasted = std::string(28, 'r'), kept;
  for (int i = 0; i < 12; ++i) pasted += "\xF0\x9F\x94\xA5";  // U+1F525
  kept = pasted.substr(0, 28 + 4 * 4);
  j.set_clipboard(pasted);
  j.key("ctrl+a");
  j.key("ctrl+v");
  j.wait_for("the pasted name shown as the 32 characters kept", [&](const Frame& f) { return name_shown(f) == kept; });
  shot(j, "channel-name-pasted");
  // Full, the field takes nothing more wherever its cursor stands: a letter
  // typed and the paste again at its start, and letters typed in its
  // middle, leave every character of it. The Backspace after them shows
  // they were all taken in, and that the cursor stayed where it was.
  j.key("Home");
  j.type("\xC3\xA9");  // U+00E9
  j.key("ctrl+v");
  for (int i = 0; i < 5; ++i) j.key("Right");
  j.type("Z\xC3\xBC");  // U+00FC
  j.key("BackSpace");
  kept.erase(4, 1);
  j.wait_for("the full name unchanged by what was typed and pasted inside it, less the letter taken back",
             [&](const Frame& f) { return name_shown(f) == kept; });
  shot(j, "channel-name-full");
  j.click("Create and invite");
  const auto created = [&] {
    for (const auto& line : recorded_frames(record)) {
      const auto bytes = basics::hex_decode(line);
      if (!bytes) continue;
      const auto m = protocol::read_client_message(*bytes);
      const auto* c = m ? std::get_if<protocol::ChannelRequestMessage>(&*m) : nullptr;
      if (const auto* made = c ? std::get_if<protocol::CreateChannel>(&c->request) : nullptr) return made->name;
    }
    return std::string();
  };
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return !created().empty(); })) << "no channel asked for";
  EXPECT_EQ(created(), kept);
  j.key("Escape");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Create and invite") == nullptr; }));

  // On another page the conversation is a docked box; a whisper typed there
  // reaches the link.
  j.click("Hollis");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  j.click("Patch Notes");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 1 && f.find("Write a message"); })) << j.frame().labels();
  shot(j, "docked-boxes");
  j.type_into("Write a message", "on my way");
  j.key("Return");
  const std::string whisper = basics::hex_lower(protocol::write_client_message(protocol::Whisper{"H2LM9X", "on my way"}));
  auto whisper_sent = [&] {
    for (const auto& line : recorded_frames(record))
      if (line.find(whisper) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return whisper_sent(); }));
  j.click("Home");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 0; }));
  shot(j, "friends-panel");

  // Sign-out ends both social threads and removes the pass file.
  j.click("Account");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Sign out") != nullptr; })) << j.frame().labels();
  j.click("Sign out");
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const auto names = thread_names(j.pid());
    return !names.contains("social-link") && !names.contains("social-rooms");
  })) << "threads still running";
  EXPECT_TRUE(j.wait_until([&](const Frame&) { return !fs::exists(pass_file); }, 10s)) << "the pass file stayed";
}

// The Listen Together requests the launcher sent, as the stand-in recorded
// its client frames.
std::vector<protocol::TogetherRequest> together_requests(const fs::path& record) {
  std::vector<protocol::TogetherRequest> out;
  for (const auto& line : recorded_frames(record)) {
    auto bytes = basics::hex_decode(line);
    if (!bytes) continue;
    auto m = protocol::read_client_message(*bytes);
    if (!m) continue;
    if (auto* t = std::get_if<protocol::TogetherRequestMessage>(&*m)) out.push_back(t->request);
  }
  return out;
}

std::string music_line(const Journey& j, std::string_view key) {
  const std::string text = slurp(j.user_root() / "Launcher" / "launcher-music.txt");
  const std::size_t at = text.find(std::string(key) + " ");
  if (at == std::string::npos) return "";
  return text.substr(at + key.size() + 1, text.find('\n', at) - at - key.size() - 1);
}

// The party window's "m:ss / m:ss" line, as seconds played and length.
std::optional<std::pair<int, int>> party_clock(const Frame& f) {
  for (const auto& w : f.widgets) {
    int a = 0, b = 0, c = 0, d = 0;
    if (w.role == "label" && std::sscanf(w.label.c_str(), "%d:%d / %d:%d", &a, &b, &c, &d) == 4)
      return std::pair{a * 60 + b, c * 60 + d};
  }
  return std::nullopt;
}

// The party window's title line of the song that plays.
std::string party_song(const Frame& f) {
  for (std::size_t i = 0; i + 1 < f.widgets.size(); ++i)
    if (f.widgets[i + 1].role == "label" && f.widgets[i + 1].label.ends_with(" played it)")) return f.widgets[i].label;
  return "";
}

bool shows_label_ending(const Frame& f, std::string_view end) {
  for (const auto& w : f.widgets)
    if (w.role == "label" && w.label.ends_with(end)) return true;
  return false;
}

// Listen Together over the social link: the player starts a party from the
// music library, the stand-in's scripted listener Wren joins, skips and
// seeks; the player skips and seeks back; leaving brings the solo song back.
TEST_F(JourneySocial, ListenTogetherParty) {
  const basics::testing::TempDir scratch("brusk-journey-together");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  const auto net = start_social_stand_in({"--demo", "--record", record.string()});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";

  Journey j(signed_out_with(*net));
  ASSERT_NO_FATAL_FAILURE(sign_in(j));

  // The built-in music plays on its own: that is the solo song.
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find("Pause") && !music_line(j, "choice").empty(); }, 20s));
  const std::string solo = music_line(j, "choice");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Online") != nullptr; }, 30s)) << j.frame().labels();

  // A party from the library's Listen Together section (the Library button
  // opens and folds the library: clicked once).
  j.click("Library");
  j.wait_for("the music library", showing("Listen Together"));
  j.click_until("the Listen Together section", "Listen Together", showing("Start a party"));
  j.click("Start a party");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Leave") && f.find("Rook (host) (you)"); }))
      << j.frame().labels();
  // The host's solo song becomes the party's.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_label_ending(f, "(Rook played it)"); }))
      << j.frame().labels();
  const std::string first = party_song(j.frame());
  EXPECT_FALSE(first.empty());
  shot(j, "party-started");

  // Wren joins, skips to another song, then seeks to 1:03.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("2 of 5") != nullptr; })) << j.frame().labels();
  shot(j, "listener-joined");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_label_ending(f, "(Wren played it)"); }))
      << j.frame().labels();
  std::string wren_song;
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    auto clock = party_clock(f);
    wren_song = party_song(f);
    return clock && clock->first >= 63 && clock->first < 70;
  })) << j.frame().labels();
  EXPECT_NE(wren_song, first);
  // Wren's skip carries no title: the window names the song by its id.
  EXPECT_TRUE(wren_song == "main_menu_v3" || wren_song == "hollowmere_green_v3" || wren_song == "ashfield_v3")
      << wren_song;
  shot(j, "listener-skipped-and-seeked");

  // The player skips: another song, played by Rook.
  j.click("Next");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    return shows_label_ending(f, "(Rook played it)") && party_song(f) != wren_song;
  })) << j.frame().labels();
  const std::string own_song = party_song(j.frame());
  shot(j, "own-skip");

  // The player seeks to three quarters of the song for everyone.
  const Frame before = j.frame();
  const Widget* bar = before.find("Party song position", "slider");
  ASSERT_NE(bar, nullptr) << before.labels();
  const auto [bx, by] = before.centre_of(*bar);
  j.click_at(bx + int(bar->w * before.zoom / 4), by);
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    const Widget* w = f.find("Party song position", "slider");
    return w && w->value > 0.6;
  })) << j.frame().labels();
  const auto clock = party_clock(j.frame());
  ASSERT_TRUE(clock.has_value());
  shot(j, "own-seek");

  // What went out on the link: the start, the host's song, the skip and the
  // seek, in that order. The seek reaches the stand-in's record a moment
  // after the slider shows it.
  j.wait_until(
      [&](const Frame&) {
        for (const auto& r : together_requests(record))
          if (const auto* s = std::get_if<protocol::TogetherSongRequest>(&r);
              s && s->title == own_song && double(s->position_ms) / 1000.0 / clock->second > 0.5)
            return true;
        return false;
      },
      10s);
  auto sent = together_requests(record);
  std::vector<protocol::TogetherSongRequest> songs;
  for (const auto& r : sent)
    if (auto* s = std::get_if<protocol::TogetherSongRequest>(&r)) songs.push_back(*s);
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(std::holds_alternative<protocol::StartTogetherParty>(sent.front()));
  ASSERT_GE(songs.size(), 3u);
  EXPECT_EQ(songs.front().song, solo);
  const auto& seek = songs.back();
  EXPECT_EQ(seek.title, own_song);
  EXPECT_NEAR(double(seek.position_ms) / 1000.0 / clock->second, 0.75, 0.1) << seek.position_ms;
  EXPECT_EQ(seek.playing, 1);

  // Leaving brings the solo song back, playing.
  j.click("Leave");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Leave") && f.find("Pause"); })) << j.frame().labels();
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return music_line(j, "choice") == solo; })) << music_line(j, "choice");
  // The Leave reaches the stand-in's record a moment after the window shows
  // the solo song; nothing goes out after it.
  EXPECT_TRUE(j.wait_until([&](const Frame&) {
    const auto all = together_requests(record);
    return !all.empty() && std::holds_alternative<protocol::LeaveTogetherParty>(all.back());
  }, 10s)) << together_requests(record).size() << " requests";
  shot(j, "left-party");
}

TEST_F(JourneySocial, TheFriendsWindowCapture) {
  Options o;
  const basics::testing::TempDir scratch("brusk-friends-capture");
  const fs::path& dir = scratch.path;
  o.args = {"-preview", "window:friends", "-screenshot", (dir / "friends.png").string()};
  Journey j(o);
  ASSERT_EQ(j.wait_exit(60s), std::optional<int>(0)) << j.output();
  EXPECT_GT(colours_of(dir / "friends.png"), 200u);
  keep_with_journeys(dir / "friends.png", "JourneySocial.window-friends");
}

// Whether the launcher painted the long word of Q's with its seen part
// inside `box` (points) and reaching its right edge: cut there, not
// wrapped, shrunk or drawn past it.
bool word_cut_inside(const Frame& f, float left, float top, float right, float bottom) {
  for (const auto& t : f.texts) {
    if (!t.text.starts_with("QQQQQQQQQQ")) continue;
    if (t.x >= left && t.y >= top && t.x + t.w <= right + 0.5f && t.y + t.h <= bottom &&
        t.x + t.w >= right - 24 && t.x + t.w <= f.window_w / f.zoom)
      return true;
  }
  return false;
}

// Whether the long word of Q's goes on over several lines inside `box`
// (points), each line but the last reaching its right edge (less the feed's
// scroll bar and a letter): wrapped, not cut, shrunk or drawn past it.
bool word_wrapped_inside(const Frame& f, float left, float top, float right, float bottom) {
  std::set<int> full;
  for (const auto& t : f.texts) {
    if (!t.text.starts_with("QQQQQQQQQQ") || t.w <= 0) continue;
    if (t.x < left || t.x >= right || t.y < top || t.y + t.h > bottom) continue;  // painted elsewhere
    if (t.x + t.w > right + 0.5f) return false;
    if (t.x + t.w >= right - 48) full.insert(static_cast<int>(t.y));
  }
  return full.size() >= 2;
}

// The long word as the launcher painted it, for a failure message.
std::string painted_word(const Frame& f) {
  std::string out;
  for (const auto& t : f.texts)
    if (t.text.starts_with("QQQQQQQQQQ"))
      out += fmt::format(" [{} bytes at {:.1f},{:.1f} {:.1f}x{:.1f}]", t.text.size(), t.x, t.y, t.w, t.h);
  return out.empty() ? " none" : out;
}

// One unbroken word of 20,000 characters in a World row and in a whisper
// (once enough to end the launcher at the toolkit's vertex limit): the room
// shows it inside its box, going on over lines as wide as the box, the
// conversation and Brusk Net's conversation too; Brusk Net's whispers list
// shows its start cut at the row's edge; the launcher goes on running.
TEST_F(JourneySocial, AWordOfTwentyThousandCharactersInARowAndAWhisper) {
  const std::string word(20'000, 'Q');
  const basics::testing::TempDir scratch("brusk-journey-long-word");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  const auto net = start_social_stand_in({"--demo", "--record", record.string(), "--room-line",
                                         "world|B4N8RT|Brannoc|-|" + word, "--room-line",
                                         "world|C9VE1P|Corvane|-|after it " + kParty, "--whisper-line",
                                         "B4N8RT|Brannoc|" + word});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start";
  Options o = signed_out_with(*net);
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));

  // The chat's box: from its Emoji button to the end of its line field,
  // between the room tabs and the field.
  const auto in_chat = [](std::string_view field) {
    return [field](const Frame& f) {
      const Widget* emoji = f.find("Emoji");
      const Widget* tab = f.find("World", "button");
      const Widget* line = f.find(field);
      return emoji && tab && line && word_wrapped_inside(f, emoji->x, tab->y + tab->h, line->x + line->w, line->y);
    };
  };
  // The row after the long one is drawn: the long one was, in the same feed.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Hollis") && f.find(kParty); }, 30s))
      << j.frame().labels();
  EXPECT_TRUE(j.wait_until(in_chat("Write to World"))) << painted_word(j.frame());
  // Rooms are asked again every four seconds: twice more, and the feed
  // still draws the word.
  const auto asked = [&] {
    const std::string rooms = slurp(record / "rooms.txt");
    std::size_t n = 0;
    for (std::size_t at = 0; (at = rooms.find("GET /social/world", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const std::size_t asked_before = asked();
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return asked() >= asked_before + 2; }, 30s)) << asked();
  EXPECT_TRUE(j.wait_until(in_chat("Write to World"))) << painted_word(j.frame());
  ASSERT_TRUE(j.running()) << j.output();
  shot(j, "long-row");

  // The conversation with the long whisper, opened from the friend's row.
  j.click("Brannoc");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  EXPECT_TRUE(j.wait_until(in_chat("Write a message"))) << painted_word(j.frame());
  ASSERT_TRUE(j.running()) << j.output();
  shot(j, "long-whisper");

  // Brusk Net's whispers list, then the conversation there.
  ASSERT_TRUE(put_away_music_player(j)) << j.frame().labels();
  const Region window = brusk_net_window();
  j.click_until("open Brusk Net", "Open Brusk Net", showing(window, "Close Brusk Net"));
  const std::string preview = "Brannoc: " + word;
  j.click_until("the whispers", window, "Whispers", showing(window, preview));
  Widget row = j.need_in(window, preview);
  // The row is as wide as its whole line; the part its list lets be seen
  // holds the word.
  EXPECT_TRUE(j.wait_until([&](const Frame& f) {
    const Widget* r = f.find(preview);
    return r && word_cut_inside(f, r->seen_x, r->seen_y, r->seen_x + r->seen_w, r->seen_y + r->seen_h);
  })) << painted_word(j.frame());
  shot(j, "brusk-net-whispers");
  // Its start is what shows, and what is clicked.
  row.w = 120;
  const auto [rx, ry] = j.frame().centre_of(row);
  j.click_at(rx, ry);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a line...") != nullptr; }, 10s))
      << j.frame().labels();
  // Above its line field, as wide as the field.
  EXPECT_TRUE(j.wait_until([](const Frame& f) {
    const Widget* line = f.find("Write a line...");
    const Widget* title = f.find("Brusk Net", "button");
    return line && title && word_wrapped_inside(f, line->x, title->y + title->h, line->x + line->w, line->y);
  })) << painted_word(j.frame());
  ASSERT_TRUE(j.running()) << j.output();
  shot(j, "brusk-net-whisper");
  EXPECT_EQ(j.output().find("fatal signal"), std::string::npos) << j.output();
}

// How many links the social stand-in opened (it records each one's head).
int links_opened(const fs::path& record) {
  int n = 0;
  while (fs::exists(record / ("handshake-" + std::to_string(n) + ".txt"))) ++n;
  return n;
}

// Brusk Net keeps a whisper of 100,000 characters in its greeting, so no
// greeting can be read. The status line says so instead of "Connecting";
// the activity log notes each refusal; the link is opened a second time
// after 2 s and the third only half a minute after that.
void greeting_too_large_is_told_and_not_retried_every_two_seconds(Journey& j, const fs::path& record) {
  put_away_music_player(j);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Brusk Net sent too much") != nullptr; }, 30s))
      << j.frame().labels();
  const auto first_seen = std::chrono::steady_clock::now();
  j.hover("Brusk Net sent too much");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    return f.find("Brusk Net sent more than the launcher can read. The launcher tries again by itself, less often "
                  "each time.") != nullptr;
  })) << j.frame().labels();
  shot(j, "status-too-much");
  // The second link comes 2 s after the first; then half a minute passes
  // before the third. Watched for 12 s.
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return links_opened(record) >= 2; }, 10s));
  j.wait_until([](const Frame&) { return false; },
               std::chrono::duration_cast<std::chrono::milliseconds>(12s - (std::chrono::steady_clock::now() - first_seen)));
  EXPECT_EQ(links_opened(record), 2);
  EXPECT_NE(j.frame().find("Brusk Net sent too much"), nullptr) << j.frame().labels();
  // Each refusal is noted in the activity log, the second once the second
  // link's greeting was refused.
  const fs::path activity = j.user_root() / "Launcher" / "launcher-activity.txt";
  EXPECT_TRUE(j.wait_until([&](const Frame&) {
    const std::string log = slurp(activity);
    return log.find("Brusk Net sent a message over 64 KiB; the link was closed and is opened again in 2 s.") !=
               std::string::npos &&
           log.find("opened again in 30 s.") != std::string::npos;
  }, 10s)) << slurp(activity);
  ASSERT_TRUE(j.running()) << j.output();
}

TEST_F(JourneySocial, AGreetingTooLargeToReadSaysSoAndIsNotRetriedEveryTwoSeconds) {
  const basics::testing::TempDir scratch("brusk-journey-too-large");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  const auto net = start_social_stand_in(
      {"--demo", "--record", record.string(), "--whisper-line", "B4N8RT|Brannoc|" + std::string(100'000, 'Q')});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start";
  Journey j(signed_out_with(*net));
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  greeting_too_large_is_told_and_not_retried_every_two_seconds(j, record);
}

// The same over TLS, the only link a player has: the account service and
// Brusk Net answer on "localhost" with a test authority the launcher trusts.
TEST_F(JourneySocial, AGreetingTooLargeToReadOverTlsSaysSoAndIsNotRetriedEveryTwoSeconds) {
  const basics::testing::TempDir scratch("brusk-journey-too-large-tls");
  const fs::path record = scratch.path / "record", tls = scratch.path / "tls";
  fs::create_directories(record);
  fs::create_directories(tls);
  ASSERT_TRUE(make_localhost_authority(tls));
  const std::vector<std::string> certificate{"--cert", (tls / "cert.pem").string(), "--key", (tls / "key.pem").string()};
  std::vector<std::string> service_args{"--tls-port", "0"};
  service_args.insert(service_args.end(), certificate.begin(), certificate.end());
  const auto service = start_account_service(account(), service_args);
  ASSERT_TRUE(service->running() && service->https_port > 0) << "the secure account service did not start";
  std::vector<std::string> net_args = certificate;
  net_args.insert(net_args.end(), {"--demo", "--record", record.string(), "--whisper-line",
                                   "B4N8RT|Brannoc|" + std::string(100'000, 'Q')});
  const auto net = start_social_stand_in(net_args);
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start";
  Options o;
  o.args = {"-service", "https://localhost:" + std::to_string(service->https_port) + "/"};
  o.env["SSL_CERT_FILE"] = (tls / "ca.pem").string();
  reach_brusk_net(o, *net);
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  greeting_too_large_is_told_and_not_retried_every_two_seconds(j, record);
}

// Brusk Net greets every link with the recent whispers. The first three
// links end right after their greeting; once the fourth holds, Hollis's
// line stands once in the conversation and is counted once.
TEST_F(JourneySocial, TheWhispersOfEveryGreetingShowOnce) {
  const basics::testing::TempDir scratch("brusk-journey-greetings");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  const fs::path closing = scratch.path / "greet-and-close", serving = scratch.path / "greet-and-serve";
  std::ofstream(closing) << "greet\nclose\n";
  std::ofstream(serving) << "greet\nserve\n";
  const auto net = start_social_stand_in({"--demo", "--record", record.string(), "--script", closing.string(),
                                         "--script", closing.string(), "--script", closing.string(), "--script",
                                         serving.string()});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start";
  Options o = signed_out_with(*net);
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  put_away_music_player(j);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return links_opened(record) >= 4 && f.find("Hollis"); }, 40s))
      << j.frame().labels();
  // The unread counts painted on the friends' rows: Hollis's one line.
  auto counts = [](const Frame& f) {
    std::vector<std::string> out;
    for (const auto& t : f.texts)
      if (t.text.ends_with(" new") && t.text.find_first_not_of("0123456789") == t.text.size() - 4) out.push_back(t.text);
    return out;
  };
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return !counts(f).empty(); })) << j.frame().labels();
  EXPECT_EQ(counts(j.frame()), std::vector<std::string>{"1 new"});
  shot(j, "counted-once");
  j.click("Hollis");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  // A line is painted word by word: its last word stands for it.
  auto copies = [](const Frame& f) {
    return std::count_if(f.texts.begin(), f.texts.end(), [](const TextSeen& t) { return t.text.starts_with("tonight?"); });
  };
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return copies(f) > 0; })) << j.frame().labels();
  EXPECT_EQ(copies(j.frame()), 1);
  shot(j, "conversation-once");
  EXPECT_EQ(links_opened(record), 4);
  ASSERT_TRUE(j.running()) << j.output();
}

// Whether every "left out" notice stands between a widget labelled `above`
// and one labelled `below` of the same column, and there are `count`.
bool notices_in_place(const Frame& f, std::string_view above, std::string_view below, std::size_t count) {
  const auto same_column = [](const Widget& a, const Widget& b) { return a.x < b.x + b.w && b.x < a.x + a.w; };
  std::size_t placed = 0;
  for (const auto& n : f.widgets) {
    if (n.label != "A line too long to show was left out.") continue;
    bool up = false, down = false;
    for (const auto& w : f.widgets) {
      if (!same_column(w, n)) continue;
      if (w.label == above && w.y + w.h <= n.y + 1) up = true;
      if (w.label == below && w.y >= n.y + n.h - 1) down = true;
    }
    if (!up || !down) return false;
    ++placed;
  }
  return placed == count;
}

// A World row of 100,000 characters between two others: both others show
// (each carries a party link, a control the records name), the room says
// a line was left out where that row stood, between the two, and the room
// goes on: a line written afterwards comes back into it.
TEST_F(JourneySocial, ARoomRowTooLargeToReadIsLeftOutAndTheRoomGoesOn) {
  const std::string before_link = "listen-together:" + std::string(32, 'a');
  const auto net = start_social_stand_in({"--demo", "--room-line", "world|B4N8RT|Brannoc|-|before it " + before_link,
                                         "--room-line", "world|B4N8RT|Brannoc|-|" + std::string(100'000, 'Q'),
                                         "--room-line", "world|C9VE1P|Corvane|-|after it " + kParty});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start";
  Journey j(signed_out_with(*net));
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  put_away_music_player(j);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    return f.find(before_link) && f.find(kParty) && f.find("A line too long to show was left out.");
  }, 30s)) << j.frame().labels();
  EXPECT_TRUE(j.wait_until([&](const Frame& f) { return notices_in_place(f, before_link, kParty, 1); }))
      << j.frame().labels();
  shot(j, "row-left-out");
  // The Brusk Net window's World page says so too.
  const Region window = brusk_net_window();
  j.click_until("open Brusk Net", "Open Brusk Net", showing(window, "Close Brusk Net"));
  j.wait_for("Revavorore on the rail", showing(window, "Revavorore"), 30s);
  // Revavorore opens on its World room.
  j.click_until("Revavorore's World room", window, "Revavorore", chosen(window, "World"));
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    return std::count_if(f.widgets.begin(), f.widgets.end(), [](const Widget& w) {
             return w.label == "A line too long to show was left out.";
           }) == 2;
  })) << j.frame().labels();
  EXPECT_TRUE(j.wait_until([&](const Frame& f) { return notices_in_place(f, before_link, kParty, 2); }))
      << j.frame().labels();
  shot(j, "row-left-out-brusk-net");
  j.click("Close Brusk Net");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Close Brusk Net") == nullptr; }));
  const std::string own_link = "listen-together:" + std::string(32, 'b');
  j.type_into("Write to World", "still here " + own_link);
  j.key("Return");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(own_link) != nullptr; }, 20s)) << j.frame().labels();
  shot(j, "room-goes-on");
  ASSERT_TRUE(j.running()) << j.output();
}

// The peer greets, lists Brannoc as a friend, then stops in the middle of a
// frame while it goes on reading: the status stays "Online". A whisper
// typed then shows greyed in the conversation, and at its deadline "Not
// delivered" with its words, "Send again" and "Let go".
TEST_F(JourneySocial, AWhisperOnAStalledLinkShowsAsNotDelivered) {
  const basics::testing::TempDir scratch("brusk-journey-stall");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  auto hex = [](const protocol::ServerMessage& m) { return basics::hex_lower(protocol::write_server_message(m)); };
  protocol::FriendList friends;
  friends.friends.push_back(protocol::FriendEntry{"B4N8RT", "Brannoc", true, "", "", 0, ""});
  const fs::path script = scratch.path / "stall.txt";
  std::ofstream(script) << "send " << hex(protocol::Welcome{"DEMO42", "Rook"}) << "\nsend " << hex(friends)
                        << "\nsend-part 4000 10\n";
  const auto net = start_social_stand_in({"--record", record.string(), "--script", script.string()});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start";
  Journey j(signed_out_with(*net));
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  put_away_music_player(j);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Brannoc") && f.find("Online"); }, 30s))
      << j.frame().labels();

  j.click("Brannoc");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  j.type_into("Write a message", "are you there?");
  j.key("Return");
  const auto sent_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("You: are you there?") != nullptr; }))
      << j.frame().labels();
  EXPECT_EQ(j.frame().find("Not delivered"), nullptr);
  shot(j, "whisper-waiting");
  // It went out, on a link that still reads "Online".
  const std::string whisper = basics::hex_lower(protocol::write_client_message(protocol::Whisper{"B4N8RT", "are you there?"}));
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    for (const auto& line : recorded_frames(record))
      if (line == whisper) return true;
    return false;
  }));

  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Not delivered") != nullptr; }, 30s))
      << j.frame().labels();
  EXPECT_GE(std::chrono::steady_clock::now() - sent_at, 14s);
  const Frame shown = j.frame();
  EXPECT_NE(shown.find("You: are you there?"), nullptr);
  EXPECT_NE(shown.find("Send again"), nullptr);
  EXPECT_NE(shown.find("Let go"), nullptr);
  EXPECT_NE(shown.find("Online"), nullptr);
  j.hover("Not delivered");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    return f.find("Brusk Net did not confirm this line within 15 seconds. Its words are kept here.") != nullptr;
  })) << j.frame().labels();
  shot(j, "whisper-not-delivered");

  // Sent again it goes out again and waits once more (the link is still
  // stuck) until its deadline; let go, it is gone.
  j.click("Send again");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Not delivered") && f.find("You: are you there?"); }))
      << j.frame().labels();
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const auto lines = recorded_frames(record);
    return std::count(lines.begin(), lines.end(), whisper) == 2;
  }));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Let go") != nullptr; }, 30s)) << j.frame().labels();
  j.click("Let go");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("You: are you there?") && !f.find("Let go"); }))
      << j.frame().labels();
  shot(j, "whisper-let-go");
  ASSERT_TRUE(j.running()) << j.output();
}

}  // namespace
}  // namespace brusk::app::journey
