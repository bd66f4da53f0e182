#include "brusk-music/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "brusk-basics/testing/temp_folder.h"

namespace brusk::music {
namespace {

using basics::testing::TempDir;
namespace fs = std::filesystem;

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "";
}

// A machine without any of the places sound could go is told apart from one
// with a sound server, a playback device or a driver asked for by name.
TEST(SoundDevice, PresentOnlyWhereSoundCanGo) {
  TempDir t;
  SoundPlaces none;
  none.runtime = t.path / "run";
  none.sound_nodes = t.path / "snd";
  EXPECT_FALSE(sound_device_present(none));
  // A control or capture node is no place to play to.
  touch(t.path / "snd" / "controlC0");
  touch(t.path / "snd" / "pcmC0D0c");
  touch(t.path / "snd" / "timer");
  EXPECT_FALSE(sound_device_present(none));

  SoundPlaces playback = none;
  touch(t.path / "snd" / "pcmC0D0p");
  EXPECT_TRUE(sound_device_present(playback));
  fs::remove(t.path / "snd" / "pcmC0D0p");

  SoundPlaces pulse = none;
  touch(t.path / "run" / "pulse" / "native");
  EXPECT_TRUE(sound_device_present(pulse));
  fs::remove_all(t.path / "run");
  SoundPlaces pipewire = none;
  touch(t.path / "run" / "pipewire-0");
  EXPECT_TRUE(sound_device_present(pipewire));
  fs::remove_all(t.path / "run");

  SoundPlaces named = none;
  named.driver = "dummy";
  EXPECT_TRUE(sound_device_present(named));
  SoundPlaces server = none;
  server.pulse_server = "unix:/elsewhere";
  EXPECT_TRUE(sound_device_present(server));
  EXPECT_FALSE(sound_device_present(none));
}

// Asked for again and again on a machine without sound, the device is not
// opened and the launcher says so once, in its own words, with none of the
// sound system's own lines.
TEST(SoundDevice, NoDeviceIsSaidOnceAndNothingIsOpened) {
  SoundPlaces here = sound_places_of_this_machine();
  here.driver.clear();
  here.pulse_server.clear();
  here.runtime.clear();
  if (sound_device_present(here)) GTEST_SKIP() << "this machine has a playback device";
  TempDir t;
  const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("PULSE_SERVER");
  ::setenv("XDG_RUNTIME_DIR", t.path.c_str(), 1);
  testing::internal::CaptureStderr();
  AudioHub hub;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(hub.device(), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  if (!driver.empty()) ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  EXPECT_EQ(said, std::string(kNoSoundDeviceText) + "\n");
}

}  // namespace
}  // namespace brusk::music
