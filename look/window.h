#pragma once
// One SDL window with an OpenGL context and its own ImGui context: the frame
// driver that pages draw through. It renders with premultiplied blending,
// keeps textures in GL with deferred deletion, scales by a zoom, and sleeps
// until an event arrives or a repaint is due.
//
// A window can open further windows of the program beside it (pop-outs):
// each is an SDL window with an ImGui context of its own (the toolkit draws
// one window per context), drawing with the opener's OpenGL context, glyph
// atlas, textures and repaint signal. The opener reads the display's events
// for all of them and hands each window's input to its own context; a
// further window is drawn by calling its frame() inside the opener's.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "look/fonts.h"
#include "look/picture.h"
#include "look/ui.h"

namespace brusk::look {

// With Mesa's drivers, GL calls then go through Mesa's own GL thread: under
// the software renderer its vertex work and the binning of each draw (half
// of a page's frame) overlap the next frame's logic instead of holding up
// the interface thread. Mesa reads it when the first context is made; a
// value the player set wins. It sets an environment variable, so it is for
// the start of the program, before its threads.
void use_gl_thread();

class GlDrawer;

struct WindowOptions {
  std::string title = "Kalum Brusk Thandrels";
  int width = 1280;   // points
  int height = 800;
  float zoom = 1.0f;  // pixels per point before the display's own scale
  bool resizable = true;
  bool borderless = false;
  bool vsync = true;
  // Frames keep the display's pace. A window drawn for a picture file
  // (a capture run) has no display to keep pace with and draws the frames
  // it needs back to back.
  bool paced = true;
  // Only frames whose pixels are asked for are drawn, and they are read
  // back, not shown; the others run their logic unseen. For a window drawn
  // for a picture file: nobody looks at its frames, and under software
  // OpenGL drawing and showing them costs as much as the picture itself.
  bool draw_captured_frames_only = false;
  // Glyphs baked ahead (on a worker, while the window opens): called just
  // before the toolkit context is made, which uses the atlas it gives.
  std::function<BakedFonts()> take_fonts;
  // Tab and the arrows move the keyboard focus; Space and Enter press.
  bool keyboard_navigation = true;
  std::optional<int> x, y;
  const RgbaPicture* icon = nullptr;
};

// A further window (see above). Sizes in points, places in screen pixels.
struct ChildWindowOptions {
  std::string title;
  int width = 400, height = 300;
  int min_width = 0, min_height = 0;  // resizable windows only
  std::optional<int> x, y;            // the opener's screen centre when not given
  bool resizable = false;
  bool borderless = false;
  // Where a compositing manager draws the screen, the window's unpainted
  // pixels let what lies behind it show; elsewhere it is opaque.
  bool see_through = false;
  const RgbaPicture* icon = nullptr;
  // It always stays above its opener, keeps off the task bar and does not
  // take the keyboard when it appears.
};

class UiWindow {
 public:
  using DrawFn = std::function<void(UiContext&)>;

  // Fails with a sentence naming what did not open (video, window, context).
  static std::expected<std::unique_ptr<UiWindow>, std::string> open(const WindowOptions& options);
  ~UiWindow();
  UiWindow(const UiWindow&) = delete;
  UiWindow& operator=(const UiWindow&) = delete;

  // A further window beside this one; fails with a sentence when the
  // platform gives none. It must go before this window does.
  std::expected<std::unique_ptr<UiWindow>, std::string> open_child(const ChildWindowOptions& options);
  // The further windows open now, in opening order.
  const std::vector<UiWindow*>& children() const { return children_; }
  // Whether the window's pixels let the desktop show (a see-through window
  // under a compositing manager).
  bool see_through() const { return see_through_; }
  // For a further window: whether it has something new to show, so that the
  // opener's frame draws it: input since its last frame (its first frame
  // among it), or a repaint it asked for that is due by the opener's next
  // ambient frame, while it can be seen. The opener's loop wakes for these
  // too, and a frame woken by a further window's timer alone runs the
  // opener's logic (which describes the further windows) without drawing
  // the opener again.
  bool wants_frame() const;

  UiContext& ctx() { return *ctx_; }
  SDL_Window* sdl_window() const { return window_; }
  // Pixels per point: the zoom times the display's drawable scale. Fonts
  // installed with install_fonts should be baked at this.
  float pixels_per_point() const;
  float zoom() const { return zoom_; }
  void set_zoom(float zoom);

  // Handles waiting events without blocking; false once closing was asked.
  bool pump_events();
  // Sleeps until an event arrives or a requested repaint is due (at most
  // `longest`), then handles the events. True when a frame should be drawn.
  bool wait_for_frame(std::chrono::milliseconds longest = std::chrono::hours(1));
  // Draws and shows one frame; with `capture` the frame's pixels are read
  // back (RGBA, rows top down, opaque).
  std::optional<RgbaPicture> frame(const DrawFn& draw, bool capture = false);
  // Asks for the pixels of the frame being drawn (or of the next one when
  // called between frames), as `capture` would: a picture can be asked for
  // by the drawing that decides it is ready, without another frame.
  void capture_this_frame() { capture_asked_ = true; }
  // The loop: a frame whenever input arrives or a repaint is due, sleeping
  // otherwise, until the window is closed.
  void run(const DrawFn& draw);

  // The system's close for this window (for a further window, its own).
  bool close_requested() const { return close_requested_; }
  void clear_close_request() { close_requested_ = false; }
  // The SDL events of the frame being drawn (for games that read raw input).
  const std::vector<SDL_Event>& frame_events() const { return frame_events_; }
  // Where the pointer is on the screen, in the display's pixels, and
  // whether its primary button is held, asked of the display server now
  // (for moving the window, whose own coordinates move with it).
  std::optional<ImVec2> pointer_on_screen() const;
  bool primary_button_down() const;
  // Where on the screen the primary button last went down, in the display's
  // pixels, as the press event gave it.
  std::optional<ImVec2> primary_press_on_screen() const { return primary_press_on_screen_; }
  // How many times the primary button went down on this window so far.
  std::uint64_t primary_presses() const { return primary_presses_; }
  // Viewport commands.
  void minimise();
  void restore();
  void focus();

 private:
  UiWindow() = default;
  void handle(const SDL_Event& e);
  // The further window an event of the display belongs to, if any.
  UiWindow* child_for(const SDL_Event& e) const;
  // Repaints asked of `ctx` wake this window's loop.
  void set_waker(UiContext& ctx);
  // A further window's repaint due this soon is drawn with the opener's
  // frame now rather than in a frame of its own: an ambient period.
  static constexpr std::chrono::microseconds kJoinOpenersFrame{1'000'000 / RepaintSignal::kAmbientFramesPerSecond};
  // Whether the frame being woken has a reason of this window's own (see
  // wants_frame); reset after each frame.
  bool own_reason_ = true;
  std::optional<RgbaPicture> draw_frame(const DrawFn& draw, bool capture);

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool owns_gl_ = true;
  bool platform_backend_ = false;
  // Made with the OpenGL context, gone before it.
  std::unique_ptr<GlDrawer> drawer_;
  UiWindow* parent_ = nullptr;
  std::vector<UiWindow*> children_;
  bool see_through_ = false;
  // The opener's glyph set this window last took.
  std::uint64_t parent_fonts_seen_ = 0;
  // Pointer buttons pressed in this window and not yet let go: the toolkit's
  // backend reads the buttons of the whole display, which would make a press
  // in one window a press in every other.
  Uint32 own_buttons_ = 0;
  // A font atlas baked ahead: the context uses it without owning it, and it
  // goes after the context.
  std::unique_ptr<ImFontAtlas> baked_atlas_;
  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<UiContext> ctx_;
  float zoom_ = 1;
  std::uint32_t wake_event_ = 0;
  bool close_requested_ = false;
  bool had_input_ = true;
  // The display's events were read just now, by the wait for this frame.
  bool events_fresh_ = false;
  void take_queued_events();
  bool urgent_input_ = false;
  std::uint64_t uploaded_fonts_ = 0;
  // The frame's lists joined for the driver; kept for its memory.
  std::unique_ptr<ImDrawList> merged_ = std::make_unique<ImDrawList>(nullptr);
  bool capture_asked_ = false;
  unsigned font_texture_ = 0;  // GL texture name
  void upload_font_texture();
  std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
  std::vector<SDL_Event> pending_events_, frame_events_;
  // The pointer as this window's own events report it, in window pixels.
  // The toolkit is fed from here rather than from the system's global
  // pointer query, which some X servers (virtual displays driven by XTest
  // among them) leave stale, so that hover and clicks land where the
  // pointer really is.
  std::optional<ImVec2> pointer_;
  bool pointer_inside_ = false;
  // Where the first button press since the last frame went down: that frame
  // sees the press there, not where the pointer has moved on to since.
  std::optional<ImVec2> press_pointer_;
  // Where the last button let go since the last frame came up: the frame
  // that sees the buttons up sees the release there.
  std::optional<ImVec2> release_pointer_;
  std::optional<ImVec2> primary_press_on_screen_;
  std::uint64_t primary_presses_ = 0;
  // The toolkit reads keys as held or not once a frame, so a key pressed
  // and released between two frames (a quick tap, or a driven keyboard)
  // would never be seen. Such a release is held back until the frame that
  // saw the press has been drawn; after a shortcut, every later key waits
  // too, so the frame sees the shortcut with its modifiers, and after an
  // editing key (Backspace, an arrow, Enter), so that no character typed
  // after it is taken before it.
  std::vector<SDL_Keycode> pressed_since_frame_, released_since_frame_;
  bool shortcut_since_frame_ = false, typed_since_frame_ = false;
  std::vector<SDL_Event> held_keys_;
  bool holds_for_next_frame(const SDL_Event& e) const;
  void take_button(const SDL_Event& e);
  void hold_key(const SDL_Event& e);
  void take_key_or_event(const SDL_Event& e);
  // Whether anything of the window can be seen, and the shortest time
  // between two frames (the display's refresh; nothing is gained by
  // drawing faster, and where vsync does nothing the loop would spin).
  bool covered_ = false;
  bool can_be_seen() const;
  void note_visibility();
  void release_held_keys();
  std::chrono::microseconds frame_interval_{16'667};
  bool paced_ = true;
  bool draw_captured_frames_only_ = false;
  std::chrono::steady_clock::time_point last_frame_{};
  std::uint64_t frames_drawn_ = 0, frames_shown_ = 0;

 public:
  // Frames drawn since the window opened, and those of them that were put
  // on the screen (a window that cannot be seen runs its frames unseen).
  std::uint64_t frames_drawn() const { return frames_drawn_; }
  std::uint64_t frames_shown() const { return frames_shown_; }
};

// Writes a picture as an 8-bit RGBA PNG, whole through a temporary file.
std::expected<void, std::string> write_png_file(const std::string& path, const RgbaPicture& picture);

}  // namespace brusk::look
