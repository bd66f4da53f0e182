#pragma once
// The Steam account chooser: a small window with a drop-down of the local
// Steam account IDs and one button, opened by Add to Steam when the PC has
// more than one account. It hands the choice back through a shared slot.
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {

inline constexpr std::string_view kSteamChooserTitle = "Choose your Steam account";
inline constexpr float kSteamChooserWidth = 380, kSteamChooserHeight = 140;  // inner size in points
// The drop-down's record in the window's widget list.
inline constexpr std::string_view kSteamAccountListLabel = "Steam account ID";
inline constexpr std::string_view kSteamChooserPrompt = "Select your local Steam account ID:";
inline constexpr std::string_view kSteamChooserButton = "Add KBT";

// The slot through which the window hands back the chosen position. The
// window stores at most once; a failure inside the window breaks the slot.
class ChosenAccount {
 public:
  struct Broken {};
  void store(std::size_t position);
  void mark_broken();
  // The stored position, or nothing when the window closed without a
  // choice; Broken after a failure inside the window.
  std::expected<std::optional<std::size_t>, Broken> read() const;

 private:
  mutable std::mutex lock_;
  std::optional<std::size_t> position_;
  bool broken_ = false;
};

// The window's state.
struct SteamAccountChooser {
  std::vector<std::string> accounts;
  std::shared_ptr<ChosenAccount> choice;
  std::size_t selected = 0;  // always inside `accounts`
};

// Installs the launcher's fonts and style into the window's context and
// makes the state with the first account selected.
SteamAccountChooser create_steam_tool_app(look::UiContext& ctx, float pixels_per_point,
                                          std::vector<std::string> labels, std::shared_ptr<ChosenAccount> choice);

// One frame of the window's panel: the prompt, the drop-down and the
// button. Confirming (the button, or Enter anywhere in the window) stores
// the selected position; the answer is then true and the window closes.
bool steam_chooser_frame(look::Area& area, const look::LookKit& kit, SteamAccountChooser& chooser,
                         bool enter_pressed);

// Opens the window over the labels (at least two), runs it until it closes
// and returns; the error names what did not open. The slot is the caller's
// to read afterwards.
std::expected<void, std::string> choose_steam_account(const std::vector<std::string>& labels,
                                                      std::shared_ptr<ChosenAccount> choice);

}  // namespace brusk::app
