#pragma once
// What the sign-in screen needs from its host (the shell, which forwards
// most of it to the app): the form, its title and wish for the tall card,
// the server line, closing, the window's own buttons and drag strip, and
// the version text.
#include <string>

#include "look/ui.h"

namespace brusk::gatehouse {

class SignInScreenHost {
 public:
  virtual ~SignInScreenHost() = default;
  // Draws the sign-in form (with the host's notices) into the area, whose
  // current window is the form's column, at the given scale.
  virtual void form_panel(look::Area& area, float scale) = 0;
  // The card's title: "Sign in", "Make an account", "New password" or
  // "Check your e-mail".
  virtual std::string form_texts() = 0;
  // The form's wish for the tall card.
  virtual bool form_ready() = 0;
  // Draws the server line centred on centre_x, its middle at y; false when
  // there is no status to show.
  virtual bool status_line(look::Area& area, look::Painter& painter, float centre_x, float y, float scale) = 0;
  virtual bool can_close() = 0;
  virtual void close() = 0;
  // Draws the window's caption buttons with their right edge at the band's
  // right edge, centred down the band; gives the width they took.
  virtual float caption_buttons(look::Area& area, look::Rect band) = 0;
  // The strip that moves the window ("shell-sign-in-bar").
  virtual void drag_bar(look::Area& area, look::Rect rect) = 0;
  // The launcher's version text, shown as the Alpha badge's tooltip.
  virtual std::string screen_text() = 0;
};

}  // namespace brusk::gatehouse
