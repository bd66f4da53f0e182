/*
 * Implements ShellHost for tests from public fields, tallying by name in calls each method that
 * calls count(), and drawing small labels, buttons and panels where the app would draw its own
 * parts. FakeWindow records each window command as a string and tracks whether it is maximised.
 * StillFormBackend reports a signed-out account and ignores every request. HeadlessShell joins a
 * headless context with fonts, a ShellState with the built-in news, and a TestHost whose kit
 * points into that state. Call open before frame or widget; each frame advances the clock by a
 * sixtieth of a second and draws the whole window once.
 */
#pragma once
// A small stand-in for the app behind ShellHost: it answers from plain
// fields, counts the calls the shell makes and draws simple stand-ins for
// the app's own parts (play corner, chat, friends, clock, music button).
#include <map>
#include <string>
#include <vector>

#include "gatehouse/form.h"
#include "gatehouse/form_draw.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "brusk-news/news_feed.h"
#include "shell/host.h"
#include "shell/shell.h"
#include "shell/ui_util.h"

namespace brusk::shell::testing {

class FakeWindow final : public WindowControl {
 public:
  bool maximised() const override { return is_maximised; }
  void begin_move() override { commands.push_back("move"); }
  // The direction is written as its integer value after "resize ".
  void begin_resize(ResizeDirection d) override { commands.push_back("resize " + std::to_string(int(d))); }
  void minimise() override { commands.push_back("minimise"); }
  // maximise and restore both change is_maximised, so maximised() reports whichever of the two was
  // called last.
  void maximise() override {
    commands.push_back("maximise");
    is_maximised = true;
  }
  void restore() override {
    commands.push_back("restore");
    is_maximised = false;
  }
  void close() override { commands.push_back("close"); }
  bool is_maximised = false;
  std::vector<std::string> commands;
};

// An account side that never answers: the form stays as the test sets it.
class StillFormBackend final : public gatehouse::FormBackend {
 public:
  std::uint8_t form_key_state() override { return gatehouse::kSignedOut; }
  bool form_invite_only() override { return false; }
  bool form_take_mail_sent() override { return false; }
  bool form_key_not_saved() override { return false; }
  void form_sign_out() override {}
  void form_submit(gatehouse::SignInRequest, gatehouse::SendSignInResult) override {}
};

class TestHost final : public ShellHost {
 public:
  // Cleared by show_sign_in and reopen_sign_in and set again by close_sign_in; shell_visible
  // returns it.
  bool visible = true;
  // Cleared by sign_out. While false, the account text is "Player" and has_account_session is
  // false.
  bool session = true;
  bool play_offered = true;
  // Read only when form is null: it picks the form title and is what sign_in_form_ready returns.
  bool form_ready = false;
  bool linking = false;
  float corner_height = 96;
  std::optional<std::string> label = "v0.01";
  std::string account_name = "Thandrel Ashveil";
  std::vector<TopBarNotice> notices;
  std::optional<ServerStatus> status;
  std::optional<std::string> file_problem;
  // Gets one entry per dev_cast_preview call, in order; each call answers with cast_reply.
  std::vector<CastPreviewRequest> cast_requests;
  std::optional<std::string> cast_reply;
  // Keyed by method name. Methods that do not call count, such as sign_in_form_texts and the plain
  // getters, leave no entry.
  std::map<std::string, int> calls;
  FakeWindow window;

  // The comma operator tallies the call, then returns visible.
  bool shell_visible() override { return count("shell_visible"), visible; }
  void sign_in_form_panel(look::Area& ui, float scale) override {
    count("sign_in_form_panel");
    // With a real form set, the gatehouse draws it. Otherwise a label and a dummy 200 points high,
    // times scale, stand in for the form.
    if (form) {
      gatehouse::host_sign_in_form(ui, *form, scale);
      return;
    }
    label_text(ui, "E-mail", 14 * scale);
    ImGui::Dummy({10, 200 * scale});
  }
  std::string sign_in_form_texts() override {
    if (form) return std::string(gatehouse::form_title(*form));
    return form_ready ? "Make an account" : "Sign in";
  }
  bool sign_in_form_ready() override { return form ? gatehouse::form_wants_tall_card(*form) : form_ready; }
  std::optional<ServerStatus> server_status_poller() override { return status; }
  bool sign_in_can_close() override { return true; }
  void close_sign_in() override {
    count("close_sign_in");
    visible = true;
  }
  std::string account_status_text() override { return session ? account_name : "Player"; }
  look::Texture account_badge() override { return nullptr; }
  void open_icon_chooser() override { count("open_icon_chooser"); }
  void top_bar_clock(look::Area& ui) override {
    count("top_bar_clock");
    look::flat_button(ui, "9:05pm", nullptr, look::FontId::museum(13));
  }
  std::vector<TopBarNotice> top_bar_notices() override { return notices; }
  void play_screen_method(look::Area& ui) override {
    count("play_screen_method");
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    // Puts the 260-wide button 270 from the right edge and 10 down, leaving 10 spare on the right.
    // With 1000 of width available, it starts at x + 730.
    ImGui::SetCursorScreenPos({at.x + w - 270, at.y + 10});
    look::hero_button(ui, *kit, "PLAY", 260);
  }
  std::optional<std::string> start_file_problem() override { return count("start_file_problem"), file_problem; }
  std::optional<std::string> dev_cast_preview(look::Area&, const CastPreviewRequest& request) override {
    count("dev_cast_preview");
    cast_requests.push_back(request);
    return cast_reply;
  }
  float play_corner_height() override { return corner_height; }
  std::optional<std::string> release_label() override { return label; }
  std::optional<std::string> local_sign_in_label() override { return std::nullopt; }
  void note_no_test_sign_in() override {}
  bool can_play() override { return play_offered; }
  void brusk_net_shade(look::Area& ui, look::Rect art, Page) override {
    count("brusk_net_shade");
    look::Painter p = ui.painter();
    // Fills the art rect with a gradient mesh over the kit's white texture.
    p.mesh(look::gradient_rect_mesh(kit->white, art, look::Color32::rgb(24, 30, 40), look::Color32::rgb(40, 32, 20)));
  }
  void start_social_workers() override { count("start_social_workers"); }
  void ensure_social_workers(look::Area& ui, Page) override {
    count("ensure_social_workers");
    label_text(ui, "Friends", 16, look::palette::kGold);
    for (const char* name : {"Orla Thornwick", "Besk", "Marrow of Kell"}) label_text(ui, name, 14);
  }
  void chat_composer(look::Area&, look::Rect) override { count("chat_composer"); }
  void chat_panel(look::Area& ui, look::Rect chat) override {
    count("chat_panel");
    look::Painter p = ui.painter();
    // The panel is drawn 8 inside the chat rect, with the heading at 24, 22 from its corner.
    look::paint_dark_panel(*kit, p, chat.shrink(8));
    p.text({chat.min.x + 24, chat.min.y + 22}, "General chat", look::FontId::proportional(14), look::palette::kGold);
  }
  void mini_games_page(look::Area& ui) override {
    count("mini_games_page");
    label_text(ui, "The Mini-games page is the app's.", 12, look::palette::kMuted);
  }
  void trading_post_page(look::Area& ui) override {
    count("trading_post_page");
    label_text(ui, "The Trading Post page is the app's.", 12, look::palette::kMuted);
  }
  void sign_out() override {
    count("sign_out");
    session = false;
  }
  void toggle_settings() override { count("toggle_settings"); }
  void request_music_player() override {}
  void music_button(look::Area& ui) override {
    count("music_button");
    look::text_button(ui, *kit, "Music");
  }
  void music_popout_window(look::Area&, look::Rect, std::optional<look::Rect>) override { count("music_popout_window"); }
  void open_bug_report() override { count("open_bug_report"); }
  bool has_account_session() override { return session; }
  bool is_linking_heroes() override { return linking; }
  void link_account_popup(look::Area& ui) override { label_text(ui, "Linking your heroes...", 14); }
  void show_sign_in() override {
    count("show_sign_in");
    visible = false;
  }
  void reopen_sign_in() override {
    count("reopen_sign_in");
    visible = false;
  }
  WindowControl* window_control() override { return &window; }

  // Must be set before a frame, since play_screen_method, brusk_net_shade, chat_panel and
  // music_button dereference it.
  const look::LookKit* kit = nullptr;
  // When set, the sign-in screen shows the gatehouse's real form, as the app's does.
  gatehouse::SignInForm* form = nullptr;

 private:
  // operator[] starts a missing name at 0, so the first call records 1.
  void count(const std::string& name) { ++calls[name]; }
  static void label_text(look::Area& ui, std::string_view text, float size,
                         look::Color32 colour = look::palette::kParchment) {
    shell::label(ui, text, look::FontId::proportional(size), colour);
  }
};

// The whole window in a headless toolkit context with the stand-in host and
// the built-in news, driven one frame at a time.
struct HeadlessShell {
  // Order matters: the context and its fonts come first, then the state, then the host's kit
  // pointer into that state.
  void open(ImVec2 size) {
    ctx = look::UiContext::headless(size);
    look::install_fonts(*ctx);
    // Held by pointer, so the kit's address, which host.kit keeps, does not change.
    state = std::make_unique<ShellState>(look::LookKit{});
    host.kit = &state->look_kit;
    // Starts Home's news with the built-in feed's items.
    state->news_items = news::builtin_news_feed().items;
    state->news_checked_at = ShellState::Clock::now();
  }

  // The defaults draw a frame with the pointer at -1, -1 and the button up.
  void frame(ImVec2 mouse = {-1, -1}, bool down = false) {
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, mouse, down);
    look::Area area(*ctx);
    whole_window(host, *state, area);
    ctx->end_frame();
  }

  // Searches the context's widget records and gives the first with the label, or nullptr when none
  // matches.
  const look::WidgetRecord* widget(std::string_view label) const {
    for (const auto& r : ctx->widgets())
      if (r.label == label) return &r;
    return nullptr;
  }

  std::unique_ptr<look::UiContext> ctx;
  std::unique_ptr<ShellState> state;
  TestHost host;
  double time = 0;
};

}  // namespace brusk::shell::testing
