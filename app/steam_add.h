#pragma once
// Add to Steam: puts an entry that starts the launcher copy into one Steam
// account's shortcut list (the account chosen in a small window when there
// are several), or points the game's old entry at it. Its outcome is one
// message box, shown whatever "no-open" says; nothing is printed.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/steam_chooser.h"
#include "app/tools_mode.h"

namespace brusk::app {

inline constexpr std::string_view kAddToSteamCaption = "Add KBT to Steam";
inline constexpr std::string_view kAddedToSteamCaption = "Added to Steam";
inline constexpr std::string_view kAddedToSteamText =
    "Kalum Brusk Thandrels is in your Steam library. Open Steam and start it from there so friends can see you "
    "playing. Your Steam privacy settings still apply. The shortcut icon is local to your library.";

struct AddToSteamSeams {
  // Asks which account; the real window unless a test says otherwise.
  std::function<std::expected<void, std::string>(const std::vector<std::string>&, std::shared_ptr<ChosenAccount>)>
      choose = choose_steam_account;
  // Runs after the list has been read and before it is replaced (tests).
  std::function<void()> after_read;
};

// The exit code: 0 added (or already there) or the chooser closed without a
// choice, 1 for every failure or refusal.
int add_to_steam(const std::filesystem::path& game_folder, const ToolIo& io, const AddToSteamSeams& seams = {});

}  // namespace brusk::app
