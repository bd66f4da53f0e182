// The launcher's social side against both stand-ins, in a real window on the
// test display: a signed-in player's friends and rooms arrive, a line typed
// in the World room and a whisper typed in a chat box reach the services, an
// options change is saved, and a sign-out ends both social threads and
// removes social-pass.txt. Input goes through the window's own event queue.
// Brusk Net on this PC always listens on port 8792: the test waits for the
// port to be free, so it runs one at a time with anything else using it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image_write.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include "account/account_setup.h"
#include "app/launcher_app.h"
#include "app/social/chat_boxes.h"
#include "app/social/workers.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-basics/user_folder.h"
#include "gatehouse/form.h"
#include "look/window.h"
#include "tools/stand-in/stand_in_process.h"

extern char** environ;

namespace brusk::app::social {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using basics::testing::ScopedEnv;
using basics::testing::TempDir;

constexpr const char* kEmail = "rook@example.invalid";
constexpr const char* kPassword = "demo-password-1";

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, so the
// polling checks below keep waiting instead of failing.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Probes the port by binding a loopback TCP socket to it and closing it at once. SO_REUSEADDR
// keeps connections still lingering from an earlier run from making the port look taken.
bool port_free(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// The social stand-in on port 8792, ended with the test.
class SocialStandIn {
 public:
  explicit SocialStandIn(std::vector<std::string> args) {
    // The executable path goes first so it becomes argv[0], which posix_spawn also takes as the
    // program to run.
    args.insert(args.begin(), BRUSK_STAND_IN_SOCIAL);
    std::vector<char*> argv;
    // argv points into the strings of `args`, so those strings must stay alive and unchanged until
    // posix_spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes stdout and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[64] = {};
    listening_ = out && std::fgets(line, sizeof line, out) && std::string(line).starts_with("ws 8792");
    if (out) std::fclose(out);
  }
  // SIGKILL followed by waitpid reaps the child, so its socket is closed and no zombie is left for
  // the next test.
  ~SocialStandIn() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool listening() const { return listening_; }

 private:
  pid_t pid_ = -1;
  bool listening_ = false;
};

// The launcher's window in this test: a real SDL window with OpenGL, driven
// one frame at a time, that can read back what it drew.
class Window final : public AppWindow {
 public:
  // Wraps a real UiWindow. The window-manager calls (close, minimise, inner size, screenshots) do
  // nothing, so the app cannot close or resize the test's window.
  explicit Window(std::unique_ptr<look::UiWindow> ui) : ui_(std::move(ui)) {}
  look::UiContext& ctx() override { return ui_->ctx(); }
  bool close_requested() const override { return ui_->close_requested(); }
  void cancel_close() override { ui_->clear_close_request(); }
  void close(int) override {}
  void minimise() override {}
  void unminimise() override {}
  void focus() override { ui_->focus(); }
  // The content spans the whole ImGui display at one pixel per point, so widget rectangles from
  // previous_widgets serve directly as window coordinates for SDL events.
  look::Rect content_rect() const override { return look::Rect{{0, 0}, ImGui::GetIO().DisplaySize}; }
  float native_pixels_per_point() const override { return 1; }
  float zoom() const override { return ui_->zoom(); }
  void set_zoom(float zoom) override { ui_->set_zoom(zoom); }
  void set_inner_size(float, float) override {}
  void request_screenshot() override {}
  std::optional<look::RgbaPicture> take_screenshot() override { return std::nullopt; }
  shell::WindowControl* window_control() override { return nullptr; }

  // One frame pumps SDL events into the toolkit and makes this window's ImGui context current
  // before the app's input hook reads it. It then renders the app's update; with capture true, the
  // returned picture holds the frame's pixels.
  std::optional<look::RgbaPicture> frame(LauncherApp& app, bool capture = false) {
    ui_->pump_events();
    ImGui::SetCurrentContext(ui_->ctx().imgui());
    app.input_hook(*this);
    return ui_->frame([&](look::UiContext&) { app.update(*this); }, capture);
  }
  void push(SDL_Event e) {
    // Each event is stamped with the current tick so it is ordered among the events SDL produces
    // itself.
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
  }
  // The pointer itself moves (the toolkit reads where the X pointer is).
  void move_to(ImVec2 p) { SDL_WarpMouseInWindow(ui_->sdl_window(), static_cast<int>(p.x), static_cast<int>(p.y)); }
  // Sends a left-button press or release at `p`. Callers move the pointer there first with
  // move_to, because the toolkit takes the position from the pointer itself.
  void button(ImVec2 p, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(ui_->sdl_window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    push(e);
  }
  // snprintf cuts text that is longer than SDL's fixed event buffer; both strings this test types
  // fit in it.
  void text(const std::string& t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(ui_->sdl_window());
    std::snprintf(e.text.text, sizeof e.text.text, "%s", t.c_str());
    push(e);
  }
  void key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(ui_->sdl_window());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    // Both the keycode and the matching scancode are filled in, so a reader of either field sees
    // the key.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    push(e);
  }

 private:
  std::unique_ptr<look::UiWindow> ui_;
};

std::set<std::string> thread_names() {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    std::string name = slurp(entry.path() / "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    out.insert(name);
  }
  return out;
}

// Drives the app one frame at a time. Every wait renders frames 10 ms apart so that background
// results get picked up, and clicks aim at widgets by the label they had in the previous frame.
struct Driver {
  LauncherAppImpl& app;
  Window& window;
  // Polls `done` between frames until it holds or `limit` passes. It then checks once more, so a
  // result that arrives on the last frame still counts.
  bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      window.frame(app);
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      window.frame(app);
      std::this_thread::sleep_for(10ms);
    }
  }
  // Looks the label up among the widgets recorded in the last finished frame; when labels repeat,
  // the first match wins.
  std::optional<look::Rect> find(std::string_view label) {
    for (const auto& w : window.ctx().previous_widgets())
      if (w.label == label) return w.rect;
    return std::nullopt;
  }
  // Waits up to 10 s for the label to appear, then moves the pointer, presses and releases. Frames
  // run between the steps so hover, press and release each land on a frame of their own.
  bool click(std::string_view label) {
    if (!until([&] { return find(label).has_value(); }, 10s)) return false;
    const ImVec2 at = find(label)->center();
    window.move_to(at);
    frames(2);
    window.button(at, true);
    frames(2);
    window.button(at, false);
    frames(3);
    return true;
  }
  // Clicks the field found by its hint to focus it, types the text, then presses and releases
  // Return.
  bool type_and_enter(std::string_view hint, const std::string& text) {
    if (!click(hint)) return false;
    window.text(text);
    frames(2);
    window.key(SDLK_RETURN, true);
    frames(1);
    window.key(SDLK_RETURN, false);
    frames(3);
    return true;
  }
  // Renders one captured frame and saves it as a PNG. It counts the distinct colours among sampled
  // pixels, each reduced to 5 bits per channel and packed into a 15-bit key, and requires more
  // than 50. For example, (200,100,50) becomes 25<<10 | 12<<5 | 6 = 25990.
  void capture(const fs::path& file) {
    auto picture = window.frame(app, true);
    ASSERT_TRUE(picture.has_value());
    stbi_write_png(file.c_str(), static_cast<int>(picture->width), static_cast<int>(picture->height), 4,
                   picture->pixels.data(), static_cast<int>(picture->width) * 4);
    // Not blank: many colours.
    std::set<std::uint32_t> seen;
    // A step of 4*7 bytes samples every seventh RGBA pixel; alpha is ignored.
    for (std::size_t i = 0; i + 3 < picture->pixels.size(); i += 4 * 7)
      seen.insert(std::uint32_t(picture->pixels[i] >> 3) << 10 | std::uint32_t(picture->pixels[i + 1] >> 3) << 5 |
                  (picture->pixels[i + 2] >> 3));
    EXPECT_GT(seen.size(), 50u) << file;
  }
};

TEST(E2eSocial, ASignedInPlayerChatsWithBothServices) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The account is process-wide, so if another test in this process set it up first, this one
  // cannot make its own and skips.
  if (account::process_account()) GTEST_SKIP() << "another test made the process's account first";
  TempDir root("brusk-e2e-social");
  // Redirected user folders keep passes and settings under a throwaway root. BRUSK_USER_ROOT is
  // cleared so it cannot point elsewhere.
  ScopedEnv local("LOCALAPPDATA", (root.path / "local").string());
  ScopedEnv roaming("APPDATA", (root.path / "roaming").string());
  ScopedEnv user_root("BRUSK_USER_ROOT", std::nullopt);
  const fs::path user_folder = root.path / "local" / std::string(basics::kProductFolder);
  const fs::path record = root.path / "record";
  fs::create_directories(record);

  // Waits up to 120 s, polling every 200 ms, for any other user of the port to finish.
  const auto port_deadline = std::chrono::steady_clock::now() + 120s;
  while (!port_free(8792) && std::chrono::steady_clock::now() < port_deadline) std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(port_free(8792)) << "port 8792 stayed taken";
  SocialStandIn social({"--port", "8792", "--demo", "--record", record.string(), "--room-line",
                        "world|B4N8RT|Brannoc|-|Wave 12 cleared! \xF0\x9F\x98\x80", "--room-line",
                        "lfg|C9VE1P|Corvane|Wave 10+|Healer looking for a run"});
  ASSERT_TRUE(social.listening());
  stand_in::StandInProcess services(BRUSK_STAND_IN, {"--demo-account", fmt::format("{}:{}:Rook", kEmail, kPassword)});
  ASSERT_TRUE(services.running());
  const std::string service = fmt::format("http://127.0.0.1:{}", services.http_port);

  account::AccountSetupInput input;
  input.service = service;
  input.pass_folder = user_folder / "pass";
  input.user_root = user_folder;
  // The account is set up here without starting its background threads.
  input.start_threads = false;
  auto setup = account::set_up_account(input);
  ASSERT_TRUE(setup) << setup.error();
  // Once the sign-in is submitted, the form is polled every 5 ms for up to 10 s; a session key
  // then proves the sign-in succeeded.
  basics::set_process_pass_folder(input.pass_folder);
  auto form = gatehouse::new_sign_in_form(setup->account);
  form->email.set(kEmail);
  form->password.set(kPassword);
  ASSERT_TRUE(gatehouse::submit_request(*form, gatehouse::RequestKind::SignIn));
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (gatehouse::form_busy(*form) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
    gatehouse::poll_sign_in_results(*form);
  }
  ASSERT_TRUE(account::session_key(*setup->account->session()));

  // A game folder with the emoji pictures the chat draws.
  const fs::path game = root.path / "game";
  // The emoji assets are copied from the source tree under the game root the app is given, so the
  // chat has pictures to draw.
  fs::create_directories(game / "BruskMenu");
  fs::copy(fs::path(BRUSK_SOURCE_DIR) / "app/social/tests/game/BruskMenu/EmojiAssets", game / "BruskMenu/EmojiAssets");

  look::WindowOptions wo;
  wo.title = "Kalum Brusk Thandrels Launcher (social test)";
  wo.width = 1280;
  wo.height = 760;
  // With vsync off, a frame returns at once and the polling loops are not paced by the display.
  wo.vsync = false;
  auto ui = look::UiWindow::open(wo);
  ASSERT_TRUE(ui) << ui.error();
  Window window(std::move(*ui));
  LaunchOptions options;
  options.root_folder = game;
  options.service = service;
  options.update_source = "";
  auto app = new_app(window, options, StartGeometry{}, nullptr);
  Driver run{*app, window};
  AppState& a = app->app;
  const fs::path captures = fs::path(BRUSK_BINARY_DIR) / "social-captures";
  fs::create_directories(captures);

  // The friends panel fills and the World room shows its lines.
  ASSERT_TRUE(run.until([&] {
    // The app is ready once the link is connected, the friend list has arrived, the World room
    // holds lines and a friend's row has been drawn.
    return a.social.link_connected && a.social.net.model.friend_list &&
           !a.social.room_views[kWorldRoom].lines.empty() && run.find("Hollis");
  }));
  // By this point both social worker threads run under these names and the social pass file has
  // been written.
  EXPECT_TRUE(thread_names().contains("social-link"));
  EXPECT_TRUE(thread_names().contains("social-rooms"));
  EXPECT_TRUE(fs::exists(input.pass_folder / "social-pass.txt"));
  run.frames(5);
  run.capture(captures / "room.png");

  // A World line reaches the rooms service as the protocol's POST.
  ASSERT_TRUE(run.type_and_enter("Write to World", "hello from the launcher"));
  ASSERT_TRUE(run.until([&] { return slurp(record / "rooms.txt").find("POST /social/world HTTP/1.1") != std::string::npos; }))
      << "draft: " << a.social.room_drafts[kWorldRoom] << " pending: " << a.social.room_pending.contains(kWorldRoom)
      << " error: " << a.social.room_errors[kWorldRoom] << " mouse: " << ImGui::GetIO().MousePos.x << ","
      << ImGui::GetIO().MousePos.y;
  const std::string rooms = slurp(record / "rooms.txt");
  const auto post = rooms.find("POST /social/world HTTP/1.1");
  const std::string request = rooms.substr(post, rooms.find("\n----\n", post) - post);
  EXPECT_NE(request.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nAuthorization: Bearer "), std::string::npos) << request;
  EXPECT_TRUE(request.ends_with("|hello from the launcher")) << request;
  // The body is 32 characters, a '|' (shown by the ends_with check) and the 23-character text: 32
  // + 1 + 23 = 56.
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4).size(), 32 + 1 + 23u);
  ASSERT_TRUE(run.until([&] {
    const auto& lines = a.social.room_views[kWorldRoom].lines;
    return !lines.empty() && lines.back().text == "hello from the launcher";
  }));

  // A friend's row opens a conversation; the chat window shows it.
  ASSERT_TRUE(run.click("Hollis"));
  ASSERT_TRUE(run.until([&] { return !a.social.chat_tabs.empty(); }));
  run.frames(5);
  run.capture(captures / "conversation.png");
  // Closing the conversation leaves the chat window showing recent chats, which the next capture
  // keeps.
  ASSERT_TRUE(run.click("Close"));
  run.frames(5);
  run.capture(captures / "recent-chats.png");

  // Options: a change is saved to launcher-chat.json.
  ASSERT_TRUE(run.click("Chat settings"));
  run.frames(3);
  run.capture(captures / "options.png");
  // The click lands on the row's title. The toggle is then taken to be the On/Off widget whose
  // centre lies within 12 points of the title's vertical centre.
  ASSERT_TRUE(run.click("Hide swear words"));  // the title; then its toggle
  const auto title = run.find("Hide swear words");
  ASSERT_TRUE(title.has_value());
  std::optional<look::Rect> toggle;
  for (const auto& w : window.ctx().previous_widgets())
    if ((w.label == "On" || w.label == "Off") && std::abs(w.rect.center().y - title->center().y) < 12) toggle = w.rect;
  ASSERT_TRUE(toggle.has_value());
  // The toggle is clicked step by step rather than through click(), since it is found by position
  // and not by a unique label.
  window.move_to(toggle->center());
  run.frames(2);
  window.button(toggle->center(), true);
  run.frames(2);
  window.button(toggle->center(), false);
  ASSERT_TRUE(run.until([&] { return fs::exists(user_folder / "Launcher" / "launcher-chat.json"); }));
  // After one toggle, the saved file is expected to hold the option as off.
  EXPECT_NE(slurp(user_folder / "Launcher" / "launcher-chat.json").find("\"hide_swears\": false"), std::string::npos);
  // A second click on Chat settings closes the options again.
  ASSERT_TRUE(run.click("Chat settings"));

  // The emoji picker and the Chat channels window.
  a.social.room_view = kWorldRoom;
  // The second Emoji click folds the picker away before the channels window is opened.
  ASSERT_TRUE(run.click("Emoji"));
  run.frames(5);
  run.capture(captures / "emoji-picker.png");
  ASSERT_TRUE(run.click("Emoji"));
  ASSERT_TRUE(run.click("+ Channels"));
  run.frames(5);
  run.capture(captures / "chat-channels.png");
  // Escape closes the channels window.
  window.key(SDLK_ESCAPE, true);
  run.frames(1);
  window.key(SDLK_ESCAPE, false);
  run.frames(2);

  // On another page the conversation is a docked box; a whisper typed there
  // reaches the link.
  open_chat_tab(a.social, "H2LM9X");
  // On a page other than Home, the open conversation shows as a docked box whose field carries the
  // "Write a message" hint.
  app->shell->set_page(shell::Page::PatchNotes);
  run.frames(5);
  run.capture(captures / "docked-boxes.png");
  ASSERT_TRUE(run.type_and_enter("Write a message", "on my way"));
  // The whisper is expected in frames-0.txt as the lowercase hex of the exact client message
  // bytes.
  const std::string whisper = basics::hex_lower(write_client_message(protocol::Whisper{"H2LM9X", "on my way"}));
  ASSERT_TRUE(run.until([&] { return slurp(record / "frames-0.txt").find(whisper) != std::string::npos; }));
  app->shell->set_page(shell::Page::Home);
  run.frames(3);
  run.capture(captures / "friends-panel.png");

  // Sign-out: both threads end by themselves and the pass file goes.
  a.sign_out();
  // The pass file is already gone right after sign-out, before any further frame runs.
  EXPECT_FALSE(fs::exists(input.pass_folder / "social-pass.txt"));
  ASSERT_TRUE(run.until([&] {
    const auto names = thread_names();
    return !names.contains("social-link") && !names.contains("social-rooms");
  }));
  // Twenty more frames then show that nothing writes the file back.
  run.frames(20);
  EXPECT_FALSE(fs::exists(input.pass_folder / "social-pass.txt"));
}

}  // namespace
}  // namespace brusk::app::social
