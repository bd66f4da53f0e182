#pragma once
// What the sign-in screen's scene asks of the shell, and the placement of
// the sign-in card and the game logo in the window.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "look/ui.h"
#include "shell/geometry.h"
#include "shell/host.h"

namespace brusk::shell {

// The scene's interface to the shell, in table order.
class SignInScreenHost {
 public:
  virtual ~SignInScreenHost() = default;
  virtual void form_panel(look::Area& ui, float scale) = 0;
  virtual std::string form_texts() = 0;
  virtual bool form_ready() = 0;
  virtual bool status_line(look::Area& ui, look::Painter& painter, float centre_x, float y, float scale) = 0;
  virtual bool can_close() = 0;
  virtual void close() = 0;
  virtual void caption_buttons(look::Area& ui) = 0;
  virtual void drag_bar(look::Area& ui, Rect rect) = 0;
  virtual std::string screen_text() = 0;
  virtual std::array<std::string_view, 7> social_link_kinds() = 0;
};

inline constexpr std::array<std::string_view, 7> kSocialLinkKinds = {"discord", "youtube", "instagram", "itchio",
                                                                     "steam",   "website", "x"};

// The shell's side: a copy of the scene text and the host, for one frame.
class ShellSignInHost final : public SignInScreenHost {
 public:
  ShellSignInHost(std::string scene_text, ShellHost& host) : scene_text_(std::move(scene_text)), host_(host) {}
  void form_panel(look::Area& ui, float scale) override { host_.sign_in_form_panel(ui, scale); }
  std::string form_texts() override { return host_.sign_in_form_texts(); }
  bool form_ready() override { return host_.sign_in_form_ready(); }
  bool status_line(look::Area& ui, look::Painter& painter, float centre_x, float y, float scale) override;
  bool can_close() override { return host_.sign_in_can_close(); }
  void close() override { host_.close_sign_in(); }
  void caption_buttons(look::Area& ui) override;
  void drag_bar(look::Area& ui, Rect rect) override;
  std::string screen_text() override { return scene_text_; }
  std::array<std::string_view, 7> social_link_kinds() override { return kSocialLinkKinds; }

 private:
  std::string scene_text_;
  ShellHost& host_;
};

// The server status line centred on centre_x; false when no status is known.
bool server_status_line(look::Area& ui, look::Painter& painter, ShellHost& host, float centre_x, float y,
                        float scale);
// The status line's left edge for a text of the given width.
float status_line_left(float centre_x, float text_width, float scale);

// The sheet's placement numbers.
struct GatehouseNumbers {
  float window_w = 1280, window_h = 760, card_w = 452, card_h = 424, card_x = 35, card_y = 144.9f;
  float logo_x = 250.3f, logo_y = 19.3f, logo_inset_x = 15.5f, logo_inset_y = 17.5f;
  float logo_seen_w = 79.5f, logo_seen_h = 77, card_scale = 1.217f, logo_scale = 1.48f, logo_square = 112;
};

struct SignInPlacement {
  float kc = 1, kl = 1;  // card and logo scales
  Rect card, logo_seen, group;
};
// The card and the logo's visible part placed in the inner rectangle I and
// kept inside the window area A.
SignInPlacement place_sign_in(Rect I, Rect A, const GatehouseNumbers& numbers);

// The slide's progress after one frame.
float slide_step(float progress, float target, std::optional<double> last_time, double now, float slide_seconds);

}  // namespace brusk::shell
