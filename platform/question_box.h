#pragma once
// The Yes/No question and the information box of a run without the
// launcher's window. Like the fatal box, the text always goes to standard
// error; a box is shown as well when a display is available.
#include <optional>
#include <string_view>

namespace brusk::platform {

// Captioned with the product title, buttons Yes and No, no owner window;
// blocks until answered. True for Yes, false for No or a box closed without
// a button; nothing when no box could be shown (no display), since nobody
// was asked.
std::optional<bool> ask_yes_no(std::string_view text);

// Captioned with the product title, information icon; blocks until closed.
void show_information(std::string_view text);

}  // namespace brusk::platform
