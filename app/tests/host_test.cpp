// The host operations that change the app's state: sign-in screen, sign-out,
// account line, Settings toggle; and the 3D view's block and answer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <ctime>
#include <fstream>

#include "account/key_store.h"
#include "app/launcher_app.h"
#include "app/view_3d.h"
#include "brusk-basics/testing/temp_folder.h"
#include "gatehouse/form.h"
#include "look/fonts.h"
#include "look/picture.h"
#include "look/ui.h"
#include "look/video.h"
#include "start/run.h"

namespace brusk::app {
namespace {

struct Signed {
  account::SessionHandle session = account::new_account_session(account::memory_key_store());
  std::shared_ptr<account::Account> account = std::make_shared<account::Account>("0.2.0", session, nullptr);
  AppState app;
  Signed() {
    app.sign_in.account = account;
    std::lock_guard g(session->lock);
    account::store_sign_in_key(session->session, std::string(64, 'c'), true, true);
    session->session.display_name = "Thandrel";
  }
};

TEST(Host, SignInScreenSides) {
  AppState app;
  gatehouse::SignInForm& form = *app.sign_in.form;
  form.create_mode = true;
  form.repeat.set("secret-twice");
  form.message = gatehouse::FormMessage{"old"};
  EXPECT_EQ(app.sign_in_form_texts(), "Make an account");
  EXPECT_TRUE(app.sign_in_form_ready());  // the tall card of the Create side
  app.show_sign_in();
  EXPECT_EQ(app.view, kViewSignIn);
  EXPECT_FALSE(form.create_mode);
  EXPECT_TRUE(form.repeat.empty());
  EXPECT_FALSE(form.message);
  EXPECT_EQ(app.sign_in_form_texts(), "Sign in");
  EXPECT_FALSE(app.shell_visible());

  app.view = 0;
  form.pending.emplace();  // a request under way: the form is left alone
  app.reopen_sign_in();
  EXPECT_EQ(app.view, kViewSignIn);
  EXPECT_FALSE(form.create_mode);
  form.pending.reset();
  app.reopen_sign_in();
  EXPECT_TRUE(form.create_mode);
  app.close_sign_in();
  EXPECT_EQ(app.view, 0);
  EXPECT_TRUE(app.shell_visible());
}

TEST(Host, AccountLineAndSignOut) {
  Signed s;
  EXPECT_EQ(s.app.account_status_text(), "Player");
  EXPECT_FALSE(s.app.has_account_session());
  s.app.held_sign_in_key = account::session_key_and_flags(*s.session);
  EXPECT_EQ(s.app.account_status_text(), "Thandrel");
  EXPECT_TRUE(s.app.has_account_session());
  s.app.social.net.model.unread["arn"] = 2;
  s.app.social_started = true;
  s.app.notes_checked = true;
  s.app.sign_out();
  EXPECT_FALSE(s.app.held_sign_in_key);
  EXPECT_TRUE(s.app.social.net.model.unread.empty());
  EXPECT_FALSE(s.app.social_started);
  EXPECT_FALSE(s.app.notes_checked);
  EXPECT_FALSE(account::session_key_and_flags(*s.session));
  EXPECT_EQ(s.app.account_status_text(), "Player");
}

TEST(Host, PretendSignedInAndNotices) {
  AppState app;
  app.pretend_signed_in = true;
  EXPECT_EQ(app.account_status_text(), "Signed in");
  EXPECT_TRUE(app.has_account_session());
  EXPECT_FALSE(app.account_badge());
  app.note_no_test_sign_in();
  EXPECT_EQ(app.notice, std::optional<std::string>("This launcher has no test sign-in."));
  EXPECT_FALSE(app.can_play());  // a notice blocks Play
  app.toggle_settings();
  EXPECT_EQ(app.view, kViewSettings);
  app.toggle_settings();
  EXPECT_EQ(app.view, 0);
  app.open_icon_chooser();
  EXPECT_EQ(app.view, kViewIcon);
  app.open_bug_report();
  EXPECT_EQ(app.view, kViewReportBug);
  EXPECT_FALSE(app.local_sign_in_label());
  EXPECT_FALSE(app.is_linking_heroes());
}

// With the sign-in form the host's sign-in operations go through it.
struct FormBackendFake : gatehouse::FormBackend {
  int sign_outs = 0;
  std::uint8_t form_key_state() override { return gatehouse::kSignedOut; }
  bool form_invite_only() override { return false; }
  bool form_take_mail_sent() override { return false; }
  bool form_key_not_saved() override { return false; }
  void form_sign_out() override { ++sign_outs; }
  void form_submit(gatehouse::SignInRequest, gatehouse::SendSignInResult) override {}
};

TEST(Host, SignInOperationsGoThroughTheForm) {
  auto backend = std::make_shared<FormBackendFake>();
  AppState app;
  app.sign_in.form = gatehouse::new_sign_in_form_with(backend);
  auto& form = *app.sign_in.form;
  form.create_mode = true;
  form.repeat.set("secret-twice");
  EXPECT_TRUE(app.sign_in_form_ready());  // the create side wants the tall card
  EXPECT_EQ(app.sign_in_form_texts(), std::string(gatehouse::form_title(form)));

  app.show_sign_in();
  EXPECT_EQ(app.view, kViewSignIn);
  EXPECT_FALSE(form.create_mode);
  EXPECT_TRUE(form.repeat.view().empty());
  EXPECT_FALSE(app.sign_in_form_ready());
  EXPECT_EQ(app.sign_in_form_texts(), std::string(gatehouse::form_title(form)));

  app.view = 0;
  app.reopen_sign_in();
  EXPECT_EQ(app.view, kViewSignIn);
  EXPECT_EQ(form.create_mode, form.sign_up_offered);

  form.password.set("a long enough password");
  app.sign_out();
  EXPECT_EQ(backend->sign_outs, 1);
  EXPECT_TRUE(form.password.view().empty());
  EXPECT_FALSE(app.held_sign_in_key);
}

// The 3D view: blocked with the game start's sentence while the game folder
// holds no game to open; with the game there, a press says why the view does
// not open from this launcher and what to do instead.
TEST(Host, ThreeDViewBlockedWithoutTheGameAndAnsweredWithIt) {
  namespace fs = std::filesystem;
  basics::testing::TempDir t;
  AppState missing;
  missing.game_folder = t.path / "no game";
  EXPECT_EQ(missing.start_file_problem(), std::string(start::kNeedsInstalledGame));
  // Worked out once: the folder is not read again for later frames.
  fs::create_directories(missing.game_folder / "bin");
  std::ofstream(missing.game_folder / "bin/KalumBruskThandrels.exe") << "game";
  EXPECT_EQ(missing.start_file_problem(), std::string(start::kNeedsInstalledGame));

  const fs::path game = t.path / "Kalum Brusk Thandrels";
  fs::create_directories(game / "bin");
  std::ofstream(game / "bin/KalumBruskThandrels.exe") << "game";
  AppState installed;
  installed.game_folder = game;
  EXPECT_EQ(installed.start_file_problem(), std::nullopt);

  // A start file the launcher refuses blocks the view with its reason.
  const fs::path refused = t.path / "refused";
  fs::create_directories(refused / "bin");
  std::ofstream(refused / "bin/KalumBruskThandrels.exe") << "game";
  std::ofstream(refused / "start-plan.signed") << "not a signature\n{}";
  AppState with_refused_plan;
  with_refused_plan.game_folder = refused;
  const auto problem = with_refused_plan.start_file_problem();
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->starts_with("The game's start file could not be used (the start plan's signature line is "
                                   "unreadable)"))
      << *problem;
  auto ctx = look::UiContext::headless({400, 300});
  ctx->begin_headless_frame(0, {-1, -1}, false);
  std::optional<std::string> answer;
  {
    look::Area area(*ctx);
    answer = installed.dev_cast_preview(area, shell::CastPreviewRequest{"priest", "day", 2});
  }
  ctx->end_frame();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::string(kViewNeedsDeveloperCopy));
}

// One headless frame of the host drawing into a 1280 x 760 window, with
// the painted texts and pictures recorded.
struct HostFrame {
  std::unique_ptr<look::UiContext> ctx = look::UiContext::headless({1280, 760});
  HostFrame() {
    look::install_fonts(*ctx);
    ctx->set_record_texts(true);
  }
  template <class F>
  void draw(F&& f) {
    ctx->begin_headless_frame(1, {-1, -1}, false);
    look::Area area(*ctx);
    f(area);
    ctx->end_frame();
  }
  const look::PictureRecord* picture_starting(std::string_view prefix) const {
    for (const auto& p : ctx->pictures())
      if (p.name.starts_with(prefix)) return &p;
    return nullptr;
  }
};

// A 2 x 2 picture as the game's emoji files carry them (32-bit TGA).
std::vector<std::uint8_t> small_tga() {
  std::vector<std::uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = 2, t[14] = 2, t[16] = 32, t[17] = 0x28;
  for (int i = 0; i < 4; ++i) t.insert(t.end(), {40, 160, 220, 255});
  return t;
}

TEST(Host, TheClockShowsTheHoursFaceWhenItHasRoom) {
  HostFrame f;
  AppState app;
  std::vector<std::string> asked;
  app.emoji.content_location = "game";
  app.emoji.reader = [&](const std::string&, const std::string& file, std::size_t) {
    asked.push_back(file);
    return std::optional(small_tga());
  };
  const auto faces_now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return clock_face(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec).face;
  };
  const char32_t before = faces_now();
  const auto clock_with = [&](float room) {
    f.draw([&](look::Area& a) {
      a.set_available_width(room);
      app.top_bar_clock(a);
    });
  };
  clock_with(109);
  EXPECT_EQ(f.picture_starting("emoji-"), nullptr) << "no face under 110 points";
  EXPECT_TRUE(asked.empty());
  clock_with(110);
  const auto* face = f.picture_starting("emoji-1f5");
  ASSERT_NE(face, nullptr);
  const char32_t after = faces_now();
  EXPECT_TRUE(face->name == fmt::format("emoji-{:x}", std::uint32_t(before)) ||
              face->name == fmt::format("emoji-{:x}", std::uint32_t(after)))
      << face->name;
  EXPECT_FLOAT_EQ(face->rect.width(), 16);
  // The face stands before the time.
  const auto* label = f.ctx->widgets().empty() ? nullptr : &f.ctx->widgets().back();
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->label.find(':'), std::string::npos);
  for (const auto& t : f.ctx->texts()) {
    if (t.text == label->label) {
      EXPECT_LT(face->rect.max.x, t.rect.min.x);
    }
  }

  // A game whose content has no such picture: the emoji face's outline.
  AppState bare;
  bare.emoji.content_location.reset();
  f.draw([&](look::Area& a) {
    a.set_available_width(200);
    bare.top_bar_clock(a);
  });
  EXPECT_NE(f.picture_starting("emoji-text-"), nullptr);
}

TEST(Host, TheBruskNetColumnShowsItsSceneWithADarkTop) {
  look::hold_clip_decoders(true);  // the still, without starting a decoder
  HostFrame f;
  AppState app;
  const look::Rect column{{990, 110}, {1250, 610}};
  ImDrawList* list = nullptr;
  f.draw([&](look::Area& a) {
    app.brusk_net_shade(a, column, shell::Page::Home);
    list = ImGui::GetWindowDrawList();
  });
  look::hold_clip_decoders(false);
  const auto* scene = f.picture_starting("social-living-panel");
  ASSERT_NE(scene, nullptr) << "the column's scene is drawn";
  EXPECT_FLOAT_EQ(scene->rect.min.x, column.min.x);
  EXPECT_FLOAT_EQ(scene->rect.max.y, column.max.y);
  EXPECT_FLOAT_EQ(scene->rect.height(), column.height());
  // The top is darkened: dark at the column's top edge, clear at 0.55 of its height.
  ASSERT_NE(list, nullptr);
  const auto dark = look::Color32::from_straight(9, 7, 5, 230).packed();
  bool top_dark = false, foot_clear = false;
  for (const ImDrawVert& v : list->VtxBuffer) {
    if (v.pos.y == column.min.y && v.col == dark) top_dark = true;
    if (std::abs(v.pos.y - (column.min.y + 0.55f * column.height())) < 0.01f && v.col == 0) foot_clear = true;
  }
  EXPECT_TRUE(top_dark);
  EXPECT_TRUE(foot_clear);
}

}  // namespace
}  // namespace brusk::app
