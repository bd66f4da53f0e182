#pragma once
// Shell calls: open a file, folder or address with the desktop's handler, and
// the folder chooser.
#include <filesystem>
#include <optional>
#include <string_view>

namespace brusk::platform {

// `xdg-open` with the text as its one argument, started without a shell and
// not waited for. The outcome is not reported.
void shell_open(std::string_view target);

// Opens the file's folder (the Linux form of selecting it in Explorer).
void shell_select(const std::filesystem::path& file);

// What the folder chooser came to: the folder, or nothing when the player
// cancelled or there is no chooser to show (then `no_chooser` is set, and
// the caller asks for the folder itself).
struct FolderChoice {
  std::optional<std::filesystem::path> folder;
  bool no_chooser = false;
};

// zenity (or kdialog) folder chooser, modal on the calling thread.
FolderChoice choose_folder_dialog(std::string_view title);

}  // namespace brusk::platform
