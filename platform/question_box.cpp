#include "platform/question_box.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/message_box.h"

namespace brusk::platform {

namespace {

void to_standard_error(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProductTitle, text.c_str());
  std::fflush(stderr);
}

}  // namespace

std::optional<bool> ask_yes_no(std::string_view text) {
  const std::string owned(text);
  to_standard_error(owned);
  if (!message_box_display_available()) return std::nullopt;
  enum : int { kNo = 0, kYes = 1 };
  // SDL has no question icon; the information icon is the nearest.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYes, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNo, "No"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.window = nullptr;
  box.title = kProductTitle;
  box.message = owned.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = kNo;
  // Works with or without SDL's video system initialised; closing the box
  // without a button leaves the answer at No.
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return std::nullopt;
  return pressed == kYes;
}

void show_information(std::string_view text) {
  const std::string owned(text);
  to_standard_error(owned);
  if (!message_box_display_available()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, kProductTitle, owned.c_str(), nullptr);
}

}  // namespace brusk::platform
