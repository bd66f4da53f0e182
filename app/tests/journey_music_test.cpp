// Journeys through the music player in the real launcher window with real
// X input: the built-in music starts by itself on an empty user root; the
// player card pauses, plays, skips and changes the volume; the top bar's
// music button minimises and opens it; the library marks a favourite and
// makes a playlist. What the launcher saved is read from launcher-music.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "app/tests/journey.h"

namespace brusk::app::journey {
namespace {

constexpr const char* kMusicMail = "music@example.invalid";
constexpr const char* kMusicPassword = "music-password-1";
constexpr const char* kOpenTip = "Music player: open it.";
constexpr const char* kMinimiseTip = "Music player: minimise it into this button. Music keeps playing.";

// A screenshot, checked not blank: a one-colour picture packs into a few
// kilobytes.
void shot(Journey& j, std::string_view name) {
  const fs::path png = j.screenshot(name);
  EXPECT_GT(fs::file_size(png), 60'000u) << png;
}

class JourneyMusic : public SignInJourneys {
 protected:
  static void SetUpTestSuite() { start_service({.mail = kMusicMail, .password = kMusicPassword, .name = "Bard"}); }

  static std::string settings(const Journey& j) {
    std::ifstream in(j.user_root() / "Launcher" / "launcher-music.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string line_of(const std::string& text, std::string_view key) {
    const std::size_t at = text.find(std::string(key) + " ");
    if (at == std::string::npos) return "";
    return text.substr(at + key.size() + 1, text.find('\n', at) - at - key.size() - 1);
  }
  static double value_of(const Frame& f, std::string_view label) {
    const Widget* w = f.find(label, "slider");
    return w ? w->value : -1;
  }
};

TEST_F(JourneyMusic, SignInPlayPauseSkipAndVolume) {
  Journey j(signed_out());
  ASSERT_NO_FATAL_FAILURE(sign_in(j));

  // The built-in music started by itself and was saved as switched on.
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return line_of(settings(j), "music") == "1"; }, 10s)) << settings(j);
  const std::string first_song = line_of(settings(j), "choice");
  EXPECT_FALSE(first_song.empty());
  j.need("Pause");
  // The position moves with the decoded samples.
  const double at_start = value_of(j.frame(), "Song position");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return value_of(f, "Song position") > at_start + 0.004; }, 10s))
      << value_of(j.frame(), "Song position");
  shot(j, "player-playing");

  // Pause holds the position; Play goes on.
  j.click("Pause");
  j.need("Play");
  const double paused_at = value_of(j.frame(), "Song position");
  std::this_thread::sleep_for(1500ms);
  EXPECT_NEAR(value_of(j.frame(), "Song position"), paused_at, 0.002);
  shot(j, "player-paused");
  j.click("Play");
  j.need("Pause");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return value_of(f, "Song position") > paused_at + 0.004; }, 10s));

  // Next: another of the three songs, remembered as the choice.
  j.click("Next song");
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const std::string now = line_of(settings(j), "choice");
    return !now.empty() && now != first_song;
  }, 10s)) << settings(j);
  shot(j, "player-next-song");

  // The volume: a click at a quarter of the bar, saved when the button is let go.
  const Frame f = j.frame();
  const Widget* bar = f.find("Volume", "slider");
  ASSERT_NE(bar, nullptr) << f.labels();
  const auto [cx, cy] = f.centre_of(*bar);
  const int left = cx - int(bar->w * f.zoom / 2) + int(4 * f.zoom);
  const int track = int((bar->w - 8) * f.zoom);
  j.click_at(left + track / 4, cy);
  ASSERT_TRUE(j.wait_until([&](const Frame& g) { return std::abs(value_of(g, "Volume") - 0.25) < 0.03; }, 10s))
      << value_of(j.frame(), "Volume");
  // Saved as the bar says, read until it is (an earlier volume may be
  // saved already).
  const auto saved_volume = [&] {
    const std::string v = line_of(settings(j), "volume");
    return v.empty() ? -1.0 : std::stod(v);
  };
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return std::abs(saved_volume() - 0.25) < 0.03; }, 10s))
      << settings(j);
  shot(j, "player-volume");

  // Mute and unmute.
  j.click("Mute");
  j.need("Unmute");
  j.click("Unmute");
  j.need("Mute");

  // The music button minimises the card and opens it again.
  j.click(kMinimiseTip);
  ASSERT_TRUE(j.wait_until([](const Frame& g) { return g.find(kOpenTip) && !g.find("Next song"); }, 10s));
  shot(j, "player-minimised");
  j.click(kOpenTip);
  j.need("Next song");
}

TEST_F(JourneyMusic, LibraryFavouriteAndPlaylist) {
  Options o = signed_out();
  o.env["BRUSK_TEXT_RECORDS"] = "1";  // the playlist's name, painted in its field
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));

  j.click("Library");
  j.need("Music library");
  j.need("Rust Harvest");
  shot(j, "library");

  // A song's star, then the Favorites chip lists it.
  j.click("Favourite Rust Harvest");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return line_of(settings(j), "favorite") == "ashfield_v3"; }, 10s))
      << settings(j);
  j.click("Favorites");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Rust Harvest") && !f.find("Hold the Green"); }, 10s))
      << j.frame().labels();
  shot(j, "library-favorites");

  // A new playlist becomes the category.
  j.click("+ New playlist");
  j.type_into("Playlist name", "Road trip");
  j.wait_for("the playlist's name typed", [](const Frame& f) { return field_shows(f, "Playlist name", "Road trip"); });
  j.click("Create");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return line_of(settings(j), "category") == "playlist:Road trip"; }, 10s))
      << settings(j);
  j.need("This playlist is empty.");
  shot(j, "library-new-playlist");

  // All songs, then a song goes into the playlist through its "+" menu.
  j.click("All songs");
  j.click("Add Hold the Green to a playlist");
  j.click("Add to Road trip");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return settings(j).find("song hollowmere_green_v3\n") != std::string::npos; },
                           10s))
      << settings(j);
  // Clicking a song plays it.
  j.click("Before the Gates");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return line_of(settings(j), "choice") == "main_menu_v3"; }, 10s));
  shot(j, "library-playing");
  // Escape over the library closes it (the window's own Close shares its label).
  j.hover("Music library");
  j.key("Escape");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Music library"); }, 10s));
}

}  // namespace
}  // namespace brusk::app::journey
