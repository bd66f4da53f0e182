#pragma once
// The shell's side of the sign-in screen: the adapter the gatehouse draws
// through for one frame, and the server status line it draws for it.
#include <array>
#include <string>
#include <string_view>

#include "gatehouse/screen_host.h"
#include "look/ui.h"
#include "shell/geometry.h"
#include "shell/host.h"

namespace brusk::shell {

// The social link kinds, in the order the sign-in screen's links table keeps
// them; the addresses behind them are the gatehouse's.
inline constexpr std::array<std::string_view, 7> kSocialLinkKinds = {"discord", "youtube", "instagram", "itchio",
                                                                     "steam",   "website", "x"};

// Holds a copy of the scene text and borrows the host for one frame; most
// operations forward to the app.
class ShellSignInHost final : public gatehouse::SignInScreenHost {
 public:
  ShellSignInHost(std::string scene_text, ShellHost& host) : scene_text_(std::move(scene_text)), host_(host) {}
  void form_panel(look::Area& ui, float scale) override { host_.sign_in_form_panel(ui, scale); }
  std::string form_texts() override { return host_.sign_in_form_texts(); }
  bool form_ready() override { return host_.sign_in_form_ready(); }
  bool status_line(look::Area& ui, look::Painter& painter, float centre_x, float y, float scale) override;
  bool can_close() override { return host_.sign_in_can_close(); }
  void close() override { host_.close_sign_in(); }
  float caption_buttons(look::Area& ui, Rect band) override;
  void drag_bar(look::Area& ui, Rect rect) override;
  std::string screen_text() override { return scene_text_; }
  std::array<std::string_view, 7> social_link_kinds() const { return kSocialLinkKinds; }

 private:
  std::string scene_text_;
  ShellHost& host_;
};

// The server status line centred on centre_x; false when no status is known.
bool server_status_line(look::Area& ui, look::Painter& painter, ShellHost& host, float centre_x, float y,
                        float scale);
// The status line's left edge for a text of the given width.
float status_line_left(float centre_x, float text_width, float scale);

}  // namespace brusk::shell
