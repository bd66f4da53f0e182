// Draws the whole sign-in screen in a real window (under Xvfb) in each form
// mode and at two window sizes, and writes each frame as a PNG.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <filesystem>
#include <thread>

#include "brusk-basics/testing/pictures.h"
#include "gatehouse/form_draw.h"
#include "gatehouse/form_widgets.h"
#include "gatehouse/screen.h"
#include "look/fonts.h"
#include "look/testing/private_display.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "look/window.h"

#include <cmath>

namespace brusk::gatehouse {
namespace {

using look::Rect;

// Drives the sign-in screen and form through a real window and checks what each frame drew. A
// still backend records the kind of every submitted request and may hold its callback so that a
// form stays busy. A test host fills the screen's slots with fixed texts and three caption
// buttons. Each test draws frames through UiWindow::frame and then reads the toolkit's widget
// records, its text-edit state or a captured picture. Input reaches the form as SDL events pushed
// into the queue and pumped before the next frame, so a click or key takes effect only in a later
// frame.
struct StillBackend : FormBackend {
  // Starts signed out; the check-mail setups set it to kKeyUnchecked, and form_sign_out puts it
  // back.
  std::uint8_t key_state = kSignedOut;
  std::uint8_t form_key_state() override { return key_state; }
  bool form_invite_only() override { return false; }
  bool form_take_mail_sent() override { return false; }
  bool form_key_not_saved() override { return false; }
  void form_sign_out() override { key_state = kSignedOut; }
  // Read by form_submit; the failed-sign-in shot clears it before submitting.
  bool keep_requests = true;
  // Held callbacks are never called, so a form whose request was kept stays busy for the rest of
  // its test, as in the busy-portrait shot.
  std::vector<SendSignInResult> callbacks;
  // Every submitted request's kind is appended, kept or not; the Enter test counts these to see
  // whether a key press reached the backend.
  std::vector<RequestKind> kinds;
  // Kept: the form stays busy; dropped: the request ends as Failed.
  void form_submit(SignInRequest request, SendSignInResult done) override {
    kinds.push_back(kind_of(request));
    if (keep_requests) callbacks.push_back(std::move(done));
  }
};

// The form panel is the real hosted form and the title and card answers come from the form; every
// other slot is fixed, so each picture shows the same status line, caption and version text.
struct TestHost : SignInScreenHost {
  SignInForm& form;
  const look::LookKit& kit;
  int closes = 0;
  TestHost(SignInForm& f, const look::LookKit& k) : form(f), kit(k) {}
  void form_panel(look::Area& area, float scale) override { host_sign_in_form(area, form, scale); }
  // The screen test compares this with each shot's expected title, so it checks which page the
  // setup chose.
  std::string form_texts() override { return std::string(form_title(form)); }
  // Answers with the form's wish for the tall card.
  bool form_ready() override { return form_wants_tall_card(form); }
  bool status_line(look::Area& area, look::Painter& painter, float centre_x, float y, float scale) override {
    auto line = look::prepare_status_line(area.ctx(), "Servers are up", 0, scale);
    // The line is centred on its full width: 14 points per unit of scale before the text, plus the
    // laid-out text width. At scale 1 with a 100-point text, w is 114 and painting starts 57
    // points left of centre_x.
    const float w = 14 * scale + line.galley->size.x;
    look::paint_status_line(line, painter, centre_x - w / 2, y);
    return true;
  }
  bool can_close() override { return true; }
  void close() override { ++closes; }
  // The three 30-point buttons run left to right from 90 points inside the band's right edge, each
  // 13 points above the band's centre line. The 90 returned is the width they take. Only the
  // "x##quit" label holds an 'x', which the screen test looks for.
  float caption_buttons(look::Area& area, Rect band) override {
    const float w = 3 * 30;
    float x = band.max.x - w;
    for (const char* label : {"_##min", "o##max", "x##quit"}) {
      ImGui::SetCursorScreenPos({x, band.center().y - 13});
      look::text_button(area, kit, label);
      x += 30;
    }
    return w;
  }
  void drag_bar(look::Area&, Rect) override {}
  std::string screen_text() override { return "Launcher 0.2.0"; }
};

// A round gold mark standing in for the game logo the shell holds: its
// visible part starts 15.5 x 17.5 in from the square's corner.
look::Texture test_logo(look::UiContext& ctx) {
  look::ColorImage image;
  image.width = image.height = 112;
  image.pixels.resize(112 * 112);
  for (int y = 0; y < 112; ++y)
    for (int x = 0; x < 112; ++x) {
      // The circle's centre is the middle of the logo's visible box: 15.5 + 79.5 / 2 = 55.25
      // across and 17.5 + 77 / 2 = 56 down. The added 0.5 samples each pixel at its centre.
      const float dx = x + 0.5f - (15.5f + 79.5f / 2), dy = y + 0.5f - (17.5f + 77.0f / 2);
      const float d = std::sqrt(dx * dx + dy * dy);
      // Only pixels nearer than 38 are written: a ring between 33 and 38 is gold and the inside is
      // dark. The gold ring is what the screen test counts in the captured picture.
      if (d < 38) image.pixels[std::size_t(y) * 112 + std::size_t(x)] = d > 33 ? look::Color32::rgb(214, 170, 82)
                                                                                 : look::Color32::rgb(60, 40, 22);
    }
  return look::load_texture_named(ctx, "test-logo", std::move(image), look::kLinearPlain);
}

// A window of that size drawn without waiting for the display's refresh,
// with the launcher's fonts; null with the reason as a test failure.
std::unique_ptr<look::UiWindow> test_window(int width, int height) {
  look::WindowOptions options;
  options.width = width;
  options.height = height;
  options.vsync = false;
  auto window = look::UiWindow::open(options);
  // open returns an expected; on failure its error text is reported and callers stop at
  // ASSERT_TRUE(window).
  if (!window) {
    ADD_FAILURE() << window.error();
    return nullptr;
  }
  // Fonts are installed at the window's pixel density before any frame is drawn.
  look::install_fonts((*window)->ctx(), (*window)->pixels_per_point());
  return std::move(*window);
}

// Draws the form in a 500-point-wide child region at (20, 20).
void draw_form(look::UiContext& ctx, SignInForm& form, float height = 500) {
  look::Area area(ctx);
  ImGui::SetCursorScreenPos({20, 20});
  ImGui::BeginChild("##form", {500, height});
  // Made after BeginChild so that the form lays out inside the child region rather than the whole
  // window.
  look::Area inner(ctx);
  sign_in_form(inner, form);
  ImGui::EndChild();
}

// One screenshot case: the name used in the trace and the PNG file name, the window size, a setup
// run on the form and backend before the host exists, and the title form_texts must then report.
struct Shot {
  const char* name;
  int width, height;
  std::function<void(SignInForm&, StillBackend&)> setup;
  std::string_view title;
};

TEST(GatehouseWindowTest, DrawsTheSignInScreenInEachMode) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  // Every shot is 1280 by 760 except busy-portrait, which is 640 wide and shows a request held
  // open.
  const std::vector<Shot> shots = {
      {"sign-in", 1280, 760, [](SignInForm& f, StillBackend&) { f.email.set("player@example.com"); }, "Sign in"},
      {"make-account", 1280, 760,
       [](SignInForm& f, StillBackend&) {
         press_create_account(f);
         f.player_name.set("Thandrel");
         f.email.set("player@example.com");
         f.password.set("short");
       },
       "Make an account"},
      {"new-password", 1280, 760,
       [](SignInForm& f, StillBackend&) {
         f.page = FormPage::NewPassword;
         f.message = FormMessage{"If that address has an account, a mail with a code is on its way. The code works for 1 hour.",
                                 MessageKind::Info};
       },
       "New password"},
      {"check-mail", 1280, 760,
       [](SignInForm& f, StillBackend& b) {
         // The check-mail page needs the backend to report a held but unchecked key.
         b.key_state = kKeyUnchecked;
         f.page = FormPage::CheckMail;
       },
       "Check your e-mail"},
      {"busy-portrait", 640, 760,
       [](SignInForm& f, StillBackend&) {
         f.email.set("player@example.com");
         f.password.set("a long enough password");
         // StillBackend keeps this request's callback, so the form is drawn busy in every frame of
         // the shot.
         submit_request(f, RequestKind::SignIn);
       },
       "Sign in"},
      {"failed-sign-in", 1280, 760,
       [](SignInForm& f, StillBackend& b) {
         // Cleared before submitting, so the request has already ended when the frames start.
         b.keep_requests = false;
         f.email.set("player@example.com");
         f.password.set("a long enough password");
         submit_request(f, RequestKind::SignIn);
       },
       "Sign in"},
  };
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.name);
    // Each shot gets a new window, so each picture has its own size and toolkit context.
    const auto window = test_window(shot.width, shot.height);
    ASSERT_TRUE(window);
    look::UiWindow& w = *window;
    const look::LookKit kit = look::load_look_kit(w.ctx());
    auto backend = std::make_shared<StillBackend>();
    auto form = new_sign_in_form_with(backend);
    // Runs before the host and the screen state are made, working on the form's and backend's
    // fields directly.
    shot.setup(*form, *backend);
    TestHost host(*form, kit);
    SignInScreenState state(7);
    state.logo = test_logo(w.ctx());
    auto draw = [&](look::UiContext& ctx) {
      look::Area area(ctx);
      // Each frame fills the whole display size.
      draw_sign_in_screen(area, kit, host, state, {{0, 0}, ImGui::GetIO().DisplaySize});
    };
    // A few frames: the scene's decoder delivers and the card learns the
    // form's height.
    for (int i = 0; i < 8; ++i) {
      w.frame(draw);
      // The short sleep gives work outside the frame loop time to deliver between frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The true argument asks frame for the drawn picture as well; the test stops if none comes
    // back.
    auto picture = w.frame(draw, true);
    ASSERT_TRUE(picture);
    const auto out = basics::testing::picture_folder() / (std::string("gatehouse-") + shot.name + ".png");
    ASSERT_TRUE(look::write_png_file(out.string(), *picture).has_value());

    EXPECT_EQ(host.form_texts(), shot.title);
    // The form learned its height and the card grew to it.
    EXPECT_GT(form_wants_tall_card(*form) ? state.tall_height : state.normal_height, 50.0f);
    bool saw_field = false, saw_button = false;
    // The widget records the context kept are scanned for a text field and for the quit caption
    // button.
    for (const auto& r : w.ctx().previous_widgets()) {
      if (r.role == look::WidgetRole::TextEdit) saw_field = true;
      if (r.role == look::WidgetRole::Button && r.label.find("x") != std::string::npos) saw_button = true;
    }
    EXPECT_TRUE(saw_field);
    EXPECT_TRUE(saw_button);
    std::size_t gold = 0;
    // The captured bytes are read four to a pixel, the first three as red, green and blue. A pixel
    // counts as gold when red is above 200, green above 160 and blue below 140, which the logo
    // ring's 214, 170, 82 meets.
    for (std::size_t i = 0; i < picture->pixels.size(); i += 4)
      if (picture->pixels[i] > 200 && picture->pixels[i + 1] > 160 && picture->pixels[i + 2] < 140) ++gold;
    // More than 200 such pixels shows that the logo texture reached the screen.
    EXPECT_GT(gold, 200u);
    // Wiping the password fields also wipes the toolkit's edit state.
    form->password.set("typed secret");
    // A frame is drawn after setting the password so the toolkit can build edit state for the
    // drawn fields before the wipe.
    w.frame(draw);
    wipe_password_fields(*form);
    const ImGuiInputTextState& edit = ImGui::GetCurrentContext()->InputTextState;
    // The edit state must no longer belong to the password field, and every slot of its
    // wide-character buffer, up to its capacity and not just its length, must be zero.
    EXPECT_NE(edit.ID, field_id("password"));
    for (int i = 0; i < edit.TextW.Capacity; ++i) ASSERT_EQ(edit.TextW.Data[i], 0);
    EXPECT_TRUE(form->password.all_zero());
  }
}

TEST(GatehouseWindowTest, TypedPasswordLeavesNothingInTheEditState) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  // The pointer is moved below: on a display of its own, so that windows of
  // tests running at the same time neither move it nor are moved by it.
  look::testing::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const auto window = test_window(800, 600);
  ASSERT_TRUE(window);
  look::UiWindow& w = *window;
  auto backend = std::make_shared<StillBackend>();
  auto form = new_sign_in_form_with(backend);
  form->email.set("player@example.com");
  // The password field takes focus in the first frames, so the typed characters land there.
  form->focus_password = true;
  auto draw = [&](look::UiContext& ctx) { draw_form(ctx, *form); };
  // Characters go straight into the toolkit's input queue without SDL; the context is made current
  // first because the queue belongs to this window's context.
  auto type = [&](const char* text) {
    ImGui::SetCurrentContext(w.ctx().imgui());
    ImGui::GetIO().AddInputCharactersUTF8(text);
  };
  for (int i = 0; i < 3; ++i) w.frame(draw);
  type("hunter2hunter2");
  // Two frames let the queued characters be consumed and copied into the form.
  for (int i = 0; i < 2; ++i) w.frame(draw);
  ASSERT_EQ(form->password.view(), "hunter2hunter2");
  // A reference into the live context, so later reads see the state left by later frames.
  const ImGuiInputTextState& edit = ImGui::GetCurrentContext()->InputTextState;
  ASSERT_EQ(edit.ID, field_id("password"));
  // The focus moves to the e-mail field, whose text is shorter.
  form->email.set("a@b.c");
  look::Rect email_rect;
  // The e-mail field is found by its label among the last recorded widgets; a rect that is not
  // positive means it was not drawn.
  for (const auto& r : w.ctx().previous_widgets())
    if (r.role == look::WidgetRole::TextEdit && r.label == "email") email_rect = r.rect;
  ASSERT_TRUE(email_rect.is_positive());
  const ImVec2 at = email_rect.center();
  // The pointer is warped onto the field, and then the press and release are each pushed, pumped
  // and followed by their own frame.
  SDL_WarpMouseInWindow(w.sdl_window(), int(at.x), int(at.y));
  for (Uint8 state : {SDL_PRESSED, SDL_RELEASED}) {
    SDL_Event e{};
    e.type = state == SDL_PRESSED ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(w.sdl_window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = state;
    e.button.x = int(at.x);
    e.button.y = int(at.y);
    SDL_PushEvent(&e);
    w.pump_events();
    w.frame(draw);
  }
  for (int i = 0; i < 2; ++i) w.frame(draw);
  ASSERT_EQ(edit.ID, field_id("email"));
  auto holds_h = [](const auto& v) {
    for (int i = 0; i < v.Capacity; ++i)
      if (v.Data[i] == 'h') return true;
    return false;
  };
  EXPECT_FALSE(holds_h(edit.TextW));
  EXPECT_FALSE(holds_h(edit.TextA));
  EXPECT_FALSE(holds_h(edit.InitialTextA));
  // Submitting takes the password out of the form at once.
  ASSERT_TRUE(submit_request(*form, RequestKind::SignIn));
  EXPECT_TRUE(form->password.all_zero());
}

// Typed text comes from the window system as UTF-8: a password with
// characters beyond 16 bits reaches the form whole, through the window's
// own intake.
TEST(GatehouseWindowTest, APasswordBeyondSixteenBitsIsKeptWhole) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  const auto window = test_window(800, 600);
  ASSERT_TRUE(window);
  look::UiWindow& w = *window;
  auto form = new_sign_in_form_with(std::make_shared<StillBackend>());
  form->email.set("player@example.com");
  form->focus_password = true;
  auto draw = [&](look::UiContext& ctx) { draw_form(ctx, *form); };
  // Each text goes through SDL as a text-input event, so the window's own intake delivers it.
  // snprintf truncates to the event's fixed text field and always ends it with a null byte.
  auto typed = [&](const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(w.sdl_window());
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
    SDL_PushEvent(&e);
    w.pump_events();
    w.frame(draw);
  };
  for (int i = 0; i < 3; ++i) w.frame(draw);
  const std::string key = "\xF0\x9F\x94\x91", moon = "\xF0\x9F\x8C\x99";
  // The two pushes arrive as separate events; the form must hold their concatenation byte for
  // byte.
  typed("p\xC3\xA4ss" + key);
  typed(moon + "e\xCC\x81");
  // One more frame makes sure the last event has been applied to the form.
  w.frame(draw);
  EXPECT_EQ(form->password.view(), "p\xC3\xA4ss" + key + moon + "e\xCC\x81");
}

TEST(GatehouseWindowTest, MessageBandKeepsItsHeight) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  const auto window = test_window(400, 300);
  ASSERT_TRUE(window);
  look::UiWindow& w = *window;
  std::vector<float> heights;
  float band = 0;
  w.frame([&](look::UiContext& ctx) {
    look::Area area(ctx);
    ImGui::SetCursorScreenPos({10, 10});
    ImGui::BeginChild("##band", {300, 280});
    look::Area inner(ctx);
    // All heights are measured at scale 1 within one frame, in the same child region.
    band = message_band_height(ctx, 1);
    // message_line returns the height it took. With no message, with a short error and with its
    // third argument true, that must equal the band height, so the rows below stay put. A long
    // error wraps and must take more.
    heights.push_back(message_line(inner, std::nullopt, false, 1));
    heights.push_back(message_line(inner, FormMessage{"Wrong e-mail or password.", MessageKind::Error}, false, 1));
    heights.push_back(message_line(inner, std::nullopt, true, 1));
    heights.push_back(message_line(
        inner,
        FormMessage{"That invite code didn't work. It may be mistyped, used already, too old, or sent to another "
                    "e-mail. That invite code didn't work. It may be mistyped, used already, too old, or sent to "
                    "another e-mail.",
                    MessageKind::Error},
        false, 1));
    ImGui::EndChild();
  });
  ASSERT_EQ(heights.size(), 4u);
  // The band must be taller than 20 points, so equal zero heights cannot pass.
  EXPECT_GT(band, 20);
  EXPECT_FLOAT_EQ(heights[0], band);
  EXPECT_FLOAT_EQ(heights[1], band);
  EXPECT_FLOAT_EQ(heights[2], band);
  EXPECT_GT(heights[3], band);  // a long message pushes what follows down
}

// Enter typed into a form's last field presses its main button (when the
// button can be pressed), on each of the form's pages.
TEST(GatehouseWindowTest, EnterInTheLastFieldPressesTheMainButton) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  look::testing::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const auto window = test_window(800, 700);
  ASSERT_TRUE(window);
  look::UiWindow& w = *window;
  const std::string password = "a long enough password";
  // One page of the form: how to fill it, the label of its last field, and the request kind Enter
  // should send.
  struct Case {
    const char* what;
    std::function<void(SignInForm&)> fill;
    const char* last_field;
    std::optional<RequestKind> sent;  // none: the button cannot be pressed, nothing goes
  };
  const Case cases[] = {
      {"sign in",
       [&](SignInForm& f) {
         f.email.set("player@example.com");
         f.password.set(password);
       },
       "password", RequestKind::SignIn},
      {"sign in without a password", [&](SignInForm& f) { f.email.set("player@example.com"); }, "password",
       std::nullopt},
      {"make an account",
       [&](SignInForm& f) {
         press_create_account(f);
         f.player_name.set("Wayfarer");
         f.email.set("player@example.com");
         f.password.set(password);
         f.repeat.set(password);
         f.adult = true;
         f.terms_agreed = true;
       },
       "repeat", RequestKind::SignUp},
      {"check the mail",
       [&](SignInForm& f) {
         f.page = FormPage::CheckMail;
         f.email.set("player@example.com");
         // A code of 64 characters; the new-password case uses the same length.
         f.mail_code.set(std::string(64, 'A'));
       },
       "code", RequestKind::Verify},
      {"a new password",
       [&](SignInForm& f) {
         f.page = FormPage::NewPassword;
         f.email.set("player@example.com");
         f.mail_code.set(std::string(64, 'c'));
         f.password.set(password);
         f.repeat.set(password);
       },
       "repeat", RequestKind::SetPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto backend = std::make_shared<StillBackend>();
    // The mail check page is for a signed-in player whose mail is unchecked.
    if (std::string_view(c.what) == "check the mail") backend->key_state = kKeyUnchecked;
    auto form = new_sign_in_form_with(backend);
    c.fill(*form);
    // A taller region of 640 points than the default 500.
    auto draw = [&](look::UiContext& ctx) { draw_form(ctx, *form, 640); };
    // Three frames lay the form out and record its widgets before the field is looked up.
    for (int i = 0; i < 3; ++i) w.frame(draw);
    look::Rect field;
    for (const auto& r : w.ctx().previous_widgets())
      if (r.role == look::WidgetRole::TextEdit && r.label == c.last_field) field = r.rect;
    ASSERT_TRUE(field.is_positive()) << c.last_field;
    const ImVec2 at = field.center();
    SDL_WarpMouseInWindow(w.sdl_window(), int(at.x), int(at.y));
    auto push = [&](SDL_Event e) {
      SDL_PushEvent(&e);
      w.pump_events();
      w.frame(draw);
    };
    for (Uint8 state : {SDL_PRESSED, SDL_RELEASED}) {
      SDL_Event e{};
      e.type = state == SDL_PRESSED ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = SDL_GetWindowID(w.sdl_window());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = state;
      e.button.x = int(at.x);
      e.button.y = int(at.y);
      push(e);
    }
    w.frame(draw);
    // The click must make the last field the active item, and it must not submit anything by
    // itself.
    ASSERT_EQ(ImGui::GetActiveID(), field_id(c.last_field));
    EXPECT_TRUE(backend->kinds.empty());
    // Enter is sent as key down then key up, with both the Return scancode and keycode set.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = SDL_GetWindowID(w.sdl_window());
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = SDL_SCANCODE_RETURN;
      e.key.keysym.sym = SDLK_RETURN;
      push(e);
    }
    // Two frames give the press time to reach the backend.
    for (int i = 0; i < 2; ++i) w.frame(draw);
    // Exactly one request of the expected kind must have gone; without a password, none.
    if (c.sent) {
      ASSERT_EQ(backend->kinds.size(), 1u);
      EXPECT_EQ(backend->kinds[0], *c.sent);
    } else {
      EXPECT_TRUE(backend->kinds.empty());
    }
  }
}

}  // namespace
}  // namespace brusk::gatehouse
