#pragma once
// The toolkit layer over Dear ImGui that the kit and every page draw with:
// rectangles, textures and their store, the per-window context (repaints,
// clock, memory, widget records, fonts), painters that turn shapes into
// premultiplied ImGui geometry, laid-out text, and the drawing area that
// widgets reserve their place in.
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "look/picture.h"

namespace brusk::look {

struct Rect {
  ImVec2 min{0, 0};
  ImVec2 max{0, 0};

  static Rect from_min_size(ImVec2 min, ImVec2 size) { return {min, {min.x + size.x, min.y + size.y}}; }
  static Rect from_center_size(ImVec2 c, ImVec2 size) {
    return {{c.x - size.x / 2, c.y - size.y / 2}, {c.x + size.x / 2, c.y + size.y / 2}};
  }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  ImVec2 size() const { return {width(), height()}; }
  ImVec2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
  Rect shrink(float d) const { return {{min.x + d, min.y + d}, {max.x - d, max.y - d}}; }
  Rect expand(float dx, float dy) const { return {{min.x - dx, min.y - dy}, {max.x + dx, max.y + dy}}; }
  Rect intersect(const Rect& o) const;
  bool intersects(const Rect& o) const;
  bool contains(ImVec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
  bool is_positive() const { return width() > 0 && height() > 0; }
  // Scaled about its centre.
  Rect scaled(float g) const { return from_center_size(center(), {width() * g, height() * g}); }
};

// ---------------------------------------------------------------- textures

enum class Filter : std::uint8_t { Nearest, Linear };
enum class Wrap : std::uint8_t { ClampToEdge, Repeat, MirroredRepeat };
enum class MipmapFilter : std::uint8_t { None, Nearest, Linear };

struct Sampling {
  Filter magnification = Filter::Linear;
  Filter minification = Filter::Linear;
  Wrap wrap = Wrap::ClampToEdge;
  MipmapFilter mipmap = MipmapFilter::None;
  friend bool operator==(const Sampling&, const Sampling&) = default;
};
inline constexpr Sampling kLinearMipmapped{Filter::Linear, Filter::Linear, Wrap::ClampToEdge, MipmapFilter::Linear};
inline constexpr Sampling kLinearPlain{Filter::Linear, Filter::Linear, Wrap::ClampToEdge, MipmapFilter::None};

// An uploaded texture. The handle is shared and counted; when the last copy
// goes the store frees the texture after the frame that may still draw it.
struct TextureData {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Sampling sampling;
  std::uintptr_t id = 0;  // the backend's texture name (GL texture id)
  // Every texel opaque white: a painter draws it from the glyph atlas's white
  // texel instead, so that it joins the text and shapes in one draw call.
  bool solid_white = false;
  // A frame picture whose edge middles are laid out this many times side by
  // side (look::repeat_edge_middles); 1 for any other picture.
  int middle_repeats = 1;
  ImTextureID imgui_id() const { return reinterpret_cast<ImTextureID>(id); }
  ImVec2 size() const { return {float(width), float(height)}; }
};
using Texture = std::shared_ptr<TextureData>;  // null: no texture

// Memory a clip's decoder writes its next pictures into, in regions of one
// picture each, from which a store refreshes a texture: a store that hands
// the copy to the driver's own thread keeps it off the interface thread. A
// region is the decoder's from take_free until it is handed to the store
// (or given back unused); the store gives it back once the texture holds it.
class PixelStage {
 public:
  PixelStage(std::uint32_t width, std::uint32_t height) : width(width), height(height) {}
  virtual ~PixelStage() = default;
  PixelStage(const PixelStage&) = delete;
  PixelStage& operator=(const PixelStage&) = delete;
  const std::uint32_t width, height;
  std::size_t texels() const { return std::size_t(width) * height; }
  std::optional<unsigned> take_free();
  void give_back(unsigned region);
  // Copies a whole picture of the stage's size into a region taken; false
  // (nothing written) once the stage is closed or the size differs.
  bool write(unsigned region, const std::vector<Color32>& pixels);
  // No region is written once this returns: for a store whose memory goes.
  void close();
  const Color32* region(unsigned i) const { return regions_.at(i); }
  std::size_t region_count() const { return regions_.size(); }

 protected:
  // While the stage is made.
  void add_region(Color32* memory);

 private:
  std::mutex mutex_;
  std::vector<Color32*> regions_;
  std::vector<unsigned> free_;
  bool closed_ = false;
};

class TextureStore {
 public:
  virtual ~TextureStore() = default;
  // The driver's largest texture side.
  virtual std::uint32_t max_texture_side() const = 0;
  virtual Texture upload(std::string name, const ColorImage& image, Sampling sampling) = 0;
  // Replaces the whole content of an existing texture (the size may change).
  virtual void replace(const Texture& texture, const ColorImage& image, Sampling sampling) = 0;
  // A stage for pictures of this size, where the store would rather take
  // them that way; null otherwise.
  virtual std::shared_ptr<PixelStage> make_pixel_stage(std::uint32_t /*width*/, std::uint32_t /*height*/) {
    return nullptr;
  }
  // Replaces the whole content of a texture of the stage's size with a
  // region the decoder filled; the region goes back to the stage once the
  // texture holds it. Here: copied out and replaced.
  virtual void replace_from_stage(const Texture& texture, const std::shared_ptr<PixelStage>& stage, unsigned region);
  // Frees textures whose last handle went; called after a frame is drawn.
  virtual void collect_garbage() {}
  // Pixels of a texture, where the store keeps them (the memory store of
  // tests); null otherwise.
  virtual const ColorImage* pixels_of(const Texture&) const { return nullptr; }
  virtual std::size_t live_count() const { return 0; }
};

// A store without a graphics driver, keeping every texture's pixels: for
// tests and for drawing without a window.
std::unique_ptr<TextureStore> make_memory_texture_store(std::uint32_t max_side);

// ---------------------------------------------------------------- fonts

enum class FontFamily : std::uint8_t { Proportional, Monospace, LtMuseum, AlegreyaSans };
std::optional<FontFamily> named_family(std::string_view name);  // "lt-museum", "alegreya-sans"

// A font choice: a family and a size in points.
struct FontId {
  float size = 14;
  FontFamily family = FontFamily::Proportional;
  static FontId proportional(float s) { return {s, FontFamily::Proportional}; }
  static FontId museum(float s) { return {s, FontFamily::LtMuseum}; }
  static FontId alegreya(float s) { return {s, FontFamily::AlegreyaSans}; }
  friend bool operator==(const FontId&, const FontId&) = default;
};

// The fonts baked into ImGui's atlas: per family, the baked sizes (in
// points) in ascending order. Text of any size draws from the nearest baked
// size at or above it, scaled.
struct FontSet {
  struct Baked {
    float size;
    ImFont* font;
  };
  std::array<std::vector<Baked>, 4> families;
  float pixels_per_point = 1;
  // Glyphs of the emoji face in the same atlas, beside the baked font they
  // were sized for: characters the font lacks, beyond 16 bits too.
  struct Extra {
    char32_t character;
    ImFontGlyph glyph;
  };
  std::map<const ImFont*, std::vector<Extra>> extras;
  // Which bake the set holds (0 for a set put together by hand): texts laid
  // out with its glyphs are kept for it.
  std::uint64_t bake = 0;
  bool empty() const { return families[0].empty(); }
  // The baked font and the scale from its ImGui size to the wanted size.
  std::pair<ImFont*, float> pick(FontId id) const;
  // The font's glyph of the character: its own, else the emoji face's, else
  // none.
  const ImFontGlyph* find_glyph(const ImFont* font, char32_t c) const;
};

struct Glyph {
  Rect rect;  // relative to the galley's top-left
  ImVec2 uv0, uv1;
};

// A laid-out text block: one run without wrapping; lines break at '\n'.
struct Galley {
  std::string text;
  FontId font;
  Color32 colour;
  float letter_spacing = 0;
  std::vector<Glyph> glyphs;
  ImVec2 size{0, 0};
  ImTextureID texture{};
  bool empty() const { return text.empty(); }
};
using GalleyPtr = std::shared_ptr<const Galley>;

// ---------------------------------------------------------------- context

// Repaint requests, shared with worker threads (decoders ask for a repaint
// after each frame). Thread-safe.
//
// Two kinds of request, and the one rule for how often each draws:
// - what answers the player (a hover, a press, a fade after input, a page
//   change) asks with `request` or `request_after` and is drawn as soon as
//   the display can show it;
// - ambient motion (the frame's sparks, the backdrop's drift, video clips,
//   torches) asks with `request_ambient` and is drawn at most
//   `kAmbientFramesPerSecond` times a second, and not at all while the
//   window cannot be seen (minimised, hidden or covered): such requests wait
//   until it can;
// - a timer (`request_after` with a delay longer than an ambient period: a
//   clock, a poll) that falls due while ambient motion runs waits for the
//   next ambient frame, at most one ambient period: it never adds a frame of
//   its own to the ambient ones.
class RepaintSignal {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kAmbientFramesPerSecond = 30;
  void request() { request_after(std::chrono::milliseconds(0)); }
  void request_after(std::chrono::milliseconds delay);
  // Ambient motion: the next ambient frame, no sooner than `delay` from now.
  void request_ambient(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // The earliest time a frame is due, if any.
  std::optional<Clock::time_point> due() const;
  // A frame is drawn at `now`: forgets the requests due by then.
  void take_due(Clock::time_point now);
  // Whether the window can be seen; ambient requests wait while it cannot.
  void set_visible(bool visible);
  bool visible() const;
  // Called (on any thread) when a new request may end a sleeping wait.
  void set_waker(std::function<void()> waker);

 private:
  void wake_if_sooner(std::optional<Clock::time_point> before);
  std::optional<Clock::time_point> due_locked() const;
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> due_, ambient_due_;
  bool due_is_timer_ = false;
  Clock::time_point last_frame_{};
  bool visible_ = true;
  std::function<void()> waker_;
};
using RepaintHandle = std::shared_ptr<RepaintSignal>;

enum class WidgetRole : std::uint8_t { Button, Label, TextEdit, Slider };

// What a widget reported this frame: the accessibility and event output that
// pages and tests read back.
struct WidgetRecord {
  ImGuiID id = 0;
  WidgetRole role = WidgetRole::Button;
  std::string label;
  Rect rect;
  bool enabled = true;
  bool selected = false;
  bool hovered = false;
  bool clicked = false;
  double value = 0;
  // The part its window's clip lets be seen (a row a scrolled list cuts
  // off); filled in by record_widget.
  Rect seen{};
};

// A text painted this frame, for programs that check what the launcher
// shows (the journeys): its words, its size in points and where it stands
// on screen, cut to what its clip lets be seen.
struct TextRecord {
  std::string text;
  float size = 0;
  Rect rect;
};

// A picture painted this frame (recorded with the texts): its texture's
// name and where it stands, cut to what its clip lets be seen.
struct PictureRecord {
  std::string name;
  Rect rect;
};

// Per-frame input the window hands the context.
struct FrameInput {
  double time = 0;  // seconds since the window opened
  bool minimized = false;
  bool focused = true;
};

// The ImGui window that every frame opens over the whole display, behind
// all others; pages draw into it. Nothing else may open a full-window
// window, or it would take the pointer from the pages below it.
inline constexpr const char* kHostWindowName = "##root";

class FieldCharacters;

// Called inside a child region that holds a form: takes the keyboard (so
// Tab and typing go to the form) while no other window holds it, that is
// while only the host window behind everything has it.
void claim_keyboard_focus_if_free();

// One window's toolkit context: its ImGui context, texture store, repaint
// signal, clock, memory, widget records and fonts.
class UiContext {
 public:
  UiContext(ImGuiContext* imgui, std::unique_ptr<TextureStore> textures);
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  // An ImGui context of its own without a window (memory textures, default
  // display size): drawing code runs and records, nothing is shown.
  static std::unique_ptr<UiContext> headless(ImVec2 display_size, std::uint32_t max_texture_side = 4096);

  ImGuiContext* imgui() const { return imgui_; }
  TextureStore& textures() { return *textures_; }
  RepaintHandle repaint_handle() const { return repaint_; }
  void request_repaint() { repaint_->request(); }
  void request_repaint_after(std::chrono::milliseconds d) { repaint_->request_after(d); }
  // Ambient motion's next frame (see RepaintSignal).
  void request_ambient_repaint(std::chrono::milliseconds d = std::chrono::milliseconds(0)) {
    repaint_->request_ambient(d);
  }

  double time() const { return input_.time; }
  float dt() const { return dt_; }
  bool minimized() const { return input_.minimized; }
  bool focused() const { return input_.focused; }
  std::uint64_t frame_number() const { return frame_; }

  float pixels_per_point() const { return fonts_.pixels_per_point; }
  FontSet& fonts() { return fonts_; }
  const FontSet& fonts() const { return fonts_; }
  // The characters its text fields hold through stand-ins (text_field.h).
  FieldCharacters& field_characters() { return *fields_; }

  // Counts atlas rebuilds, so the window knows to upload the atlas again.
  std::uint64_t fonts_generation() const { return fonts_generation_; }
  void fonts_changed() { ++fonts_generation_; }

  // A texture made once from data that lives as long as the program (an
  // embedded picture) and shared by everyone who asks while one of them
  // still holds it; `make` runs when nobody does.
  Texture shared_texture(const void* embedded, const std::function<Texture()>& make);

  // Per-window memory of flags and numbers under fixed keys.
  std::optional<bool> memory_bool(std::string_view key) const;
  void set_memory_bool(std::string_view key, bool value);

  // A value moving linearly toward `on` (1) or off (0) over `seconds`,
  // remembered per id; asks for repaints while it moves.
  float animate_bool(ImGuiID id, bool on, float seconds);

  void record_widget(WidgetRecord record);
  // Gives the control just recorded a label of its own, for rows of alike
  // buttons that a driving program must tell apart.
  void relabel_last_widget(std::string label) {
    if (last_recorded_ && !widgets_.empty()) widgets_.back().label = std::move(label);
  }
  // Notes the item just added (a control or a text field) as a Tab stop
  // of the current window, in drawing order. Tab from a focused control
  // moves along these; the toolkit itself only tabs out of text fields.
  void note_tab_stop(ImGuiID id);
  const std::vector<WidgetRecord>& widgets() const { return widgets_; }
  // A window of this frame was laid out unseen, to be shown from the next
  // frame at the size it measured (one that sizes itself, as it appears).
  bool laid_out_unseen() const;
  const std::vector<WidgetRecord>& previous_widgets() const { return previous_widgets_; }
  // Painted texts and pictures are recorded only when asked for (they cost
  // a copy each).
  void set_record_texts(bool on) { record_texts_ = on; }
  bool records_texts() const { return record_texts_; }
  void record_text(TextRecord record) {
    if (!drawing_unseen()) texts_.push_back(std::move(record));
  }
  const std::vector<TextRecord>& texts() const { return texts_; }
  void record_picture(PictureRecord record) {
    if (!drawing_unseen()) pictures_.push_back(std::move(record));
  }
  const std::vector<PictureRecord>& pictures() const { return pictures_; }
  ImGuiID focus_before() const { return focus_before_; }

  // Frame bracket: begin makes this ImGui context current and opens its
  // frame; end closes it (ImGui::Render) and keeps the focus for lost-focus
  // reports. The window calls them; headless users call them directly.
  void begin_frame(const FrameInput& input);
  void end_frame();
  // A headless frame at `time` seconds with the pointer at `mouse` and its
  // first button down or not (tests drive widgets this way).
  void begin_headless_frame(double time, ImVec2 mouse, bool down);

 private:
  ImGuiContext* imgui_;
  bool owns_imgui_ = false;
  std::unique_ptr<TextureStore> textures_;
  RepaintHandle repaint_;
  FrameInput input_;
  float dt_ = 0;
  bool started_ = false;
  std::uint64_t frame_ = 0;
  FontSet fonts_;
  std::uint64_t fonts_generation_ = 0;
  std::map<std::string, bool, std::less<>> memory_;
  std::map<const void*, std::weak_ptr<TextureData>> shared_textures_;
  std::map<ImGuiID, float> animations_;
  std::vector<WidgetRecord> widgets_, previous_widgets_;
  // The window being drawn is one the toolkit lays out without showing it
  // (one that sizes itself to its contents, as it first appears).
  bool drawing_unseen() const;
  // Whether the last control drawn went into widgets_ (one in a window
  // drawn unseen does not).
  bool last_recorded_ = false;
  bool record_texts_ = false;
  std::vector<TextRecord> texts_;
  std::vector<PictureRecord> pictures_;
  ImGuiID focus_before_ = 0;
  struct TabStop {
    ImGuiID id;
    const void* window;
  };
  std::vector<TabStop> tab_stops_;
  struct TabMove {
    const void* window;
    ImGuiID from;
    int direction;
  };
  std::optional<TabMove> tab_move_;
  void take_tab_key();
  void finish_tab_move();
  // Texts laid out in recent frames (see layout_text).
  struct GalleyMemo;
  std::unique_ptr<GalleyMemo> galleys_;
  friend class GalleyKeeper;
  std::unique_ptr<FieldCharacters> fields_;
};

class GalleyKeeper {
 public:
  static GalleyPtr kept_or_laid_out(const UiContext& ctx, std::string_view text, FontId font, Color32 colour,
                                    float letter_spacing, float width);
};

// Texts from outside the program (what players, the service and the game's
// files hold) may be any length. One is drawn up to this many characters: a
// longer one is cut and ends in an ellipsis. The limit is well above anything
// a player can send (a chat line is at most 512 bytes), so only a text no
// player could have written is ever cut, and a cut text stays far below the
// toolkit's vertex limit however it is laid out.
inline constexpr std::size_t kShownTextLimit = 2000;

// The length in bytes of the character at `s` (before `end`): a whole UTF-8
// sequence, or 1 for a byte that begins none. It depends on the character's
// own bytes alone, so the part kept of a cut text counts as it did before.
std::size_t character_bytes(const char* s, const char* end);

// A text as it is drawn: itself when it has at most `limit` characters
// (Unicode scalar values, a byte of a broken sequence counting as one), else
// its first `limit` - 1 characters and "…", so that cutting the result again
// changes nothing.
class ShownText {
 public:
  explicit ShownText(std::string_view text, std::size_t limit = kShownTextLimit);
  ShownText(const ShownText&) = delete;
  ShownText& operator=(const ShownText&) = delete;
  std::string_view view() const { return cut_ ? std::string_view(storage_) : text_; }
  operator std::string_view() const { return view(); }
  bool cut() const { return cut_; }

 private:
  std::string_view text_;
  std::string storage_;
  bool cut_ = false;
};

// Lays out a text cut as `ShownText` cuts it. A text laid out alike in a
// recent frame (same words, font, colour, spacing, bake of the fonts and
// atlas texture) is the same galley again.
//
// Texts from outside are drawn as readers expect, while the galley keeps
// their words as they came: composed (a letter and an accent written apart
// are drawn as the accented letter), characters that are not to be seen
// (Unicode's default-ignorable ones: direction marks and overrides,
// joiners, variation selectors) drawn as nothing, and a combining mark
// without a composed form drawn over the letter before it, or left out
// where the fonts lack it; never as the fallback glyph.
GalleyPtr layout_text(const UiContext& ctx, std::string_view text, FontId font, Color32 colour,
                      float letter_spacing = 0);
// The same, each line no wider than `width`: a wider line keeps the
// characters that fit with "…" after them where it is cut (one narrower
// than the ellipsis is the ellipsis alone). A text that fits is the galley
// of layout_text.
GalleyPtr layout_text_within(const UiContext& ctx, std::string_view text, FontId font, Color32 colour, float width,
                             float letter_spacing = 0);

// Where a one-line text laid out as layout_text lays it out may be broken
// between its characters: the pen's x at the start of each character that
// takes room, the first left out (an accent stays with its letter). Empty
// for a text of several lines.
std::vector<float> character_starts(const UiContext& ctx, std::string_view text, FontId font,
                                    float letter_spacing = 0);

// The composed form (Unicode's NFC) of a text, in `storage` when it differs.
std::string_view composed_form(std::string_view text, std::string& storage);
// Characters drawn as nothing (default-ignorable).
bool draws_nothing(char32_t c);
// Combining marks (nonspacing and enclosing), which stand over the letter
// before them.
bool is_combining_mark(char32_t c);
// Control characters (C0, DEL and C1) other than the line feed, which breaks
// a line, and the tab, which is white space: drawn as nothing.
bool is_hidden_control(char32_t c);
// A text from outside as the toolkit's own text drawing (tooltips, combo
// boxes) shows it: composed, without the characters not to be seen (hidden
// controls among them), and without the combining marks composing leaves,
// which it cannot set over their letters.
std::string toolkit_text(std::string_view text);

// ---------------------------------------------------------------- shapes

struct Vertex {
  ImVec2 pos;
  ImVec2 uv;
  Color32 colour;
};

// A triangle mesh. Without a texture it samples the white texel of the
// font atlas (plain colours).
struct Mesh {
  Texture texture;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
  }
  // Four corners in the order given; triangles (0,1,2) and (0,2,3).
  void add_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
};

struct FilledRect {
  Rect rect;
  float rounding = 0;
  Color32 fill;
};
struct RectStroke {
  Rect rect;
  float rounding = 0;
  float width = 1;
  Color32 colour;
};
using Shape = std::variant<Mesh, FilledRect, RectStroke>;

// Draws into one ImGui draw list inside a clip rectangle; every colour is
// multiplied by the painter's fade.
class Painter {
 public:
  Painter(UiContext& ctx, ImDrawList* list, Rect clip, float fade = 1.0f)
      : ctx_(&ctx), list_(list), clip_(clip), fade_(fade) {}
  UiContext& ctx() const { return *ctx_; }
  ImDrawList* draw_list() const { return list_; }
  Rect clip_rect() const { return clip_; }
  float fade() const { return fade_; }
  // A painter whose clip is narrowed to `rect` (intersected).
  Painter with_clip_rect(Rect rect) const { return Painter(*ctx_, list_, clip_.intersect(rect), fade_); }
  Painter with_fade(float fade) const { return Painter(*ctx_, list_, clip_, fade_ * fade); }
  bool is_visible(const Rect& r) const { return clip_.intersects(r); }

  void add(const Shape& shape);
  void rect_filled(const Rect& r, float rounding, Color32 fill);
  void rect_stroke(const Rect& r, float rounding, float width, Color32 colour);
  void convex_polygon(const std::vector<ImVec2>& points, Color32 fill);
  void closed_line(const std::vector<ImVec2>& points, float width, Color32 colour);
  void line_segment(ImVec2 a, ImVec2 b, float width, Color32 colour);
  void circle_filled(ImVec2 centre, float radius, Color32 fill);
  void image(const Texture& texture, const Rect& r, const Rect& uv, Color32 tint);
  void mesh(const Mesh& mesh);
  // Paints a laid-out text block with its top-left at `pos`; `colour`
  // replaces the galley's own when given. Only glyphs that reach into the
  // clip rectangle are emitted, so a text far larger than its box costs what
  // shows of it.
  void galley(ImVec2 pos, const Galley& galley, std::optional<Color32> colour = std::nullopt);
  // Lays out and paints a one-line text; returns its rectangle.
  Rect text(ImVec2 pos, std::string_view text, FontId font, Color32 colour);

 private:
  template <class F>
  void clipped(F&& draw, bool additive = false);
  void fix_fringe(int first_vertex, Color32 colour);
  UiContext* ctx_;
  ImDrawList* list_;
  Rect clip_;
  float fade_;
};

// The uv of a white texel of ImGui's font atlas (default texture).
ImVec2 white_texel_uv();

// ---------------------------------------------------------------- area

enum class Sense : std::uint8_t { Hover, Click, ClickAndDrag };

// What happened to a widget this frame.
struct Response {
  Rect rect;
  ImGuiID id = 0;
  bool enabled = true;
  bool hovered = false;
  bool pressed = false;  // a pointer button is down on it
  bool clicked = false;  // by pointer release on it, or keyboard activation
  bool dragged = false;
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;
  bool changed = false;
  bool visible = true;
};

// The drawing area widgets reserve their place in: the current ImGui window
// with an enabled state and a fade.
class Area {
 public:
  explicit Area(UiContext& ctx) : ctx_(&ctx) {}
  UiContext& ctx() const { return *ctx_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool on) { enabled_ = on; }
  float opacity() const { return opacity_; }
  void set_opacity(float o) { opacity_ = o; }
  Painter painter() const;
  bool is_rect_visible(const Rect& r) const;
  // The width left to lay out in: the toolkit's, unless the caller knows
  // it better (a row laid out from its right end leftwards).
  float available_width() const;
  void set_available_width(std::optional<float> width) { available_width_ = width; }
  ImVec2 cursor() const;
  ImGuiID make_id(std::string_view label) const;
  // Reserves `size` at the cursor and senses the pointer on it.
  Response allocate(ImVec2 size, Sense sense, ImGuiID id);

 private:
  UiContext* ctx_;
  bool enabled_ = true;
  float opacity_ = 1.0f;
  std::optional<float> available_width_;
};

}  // namespace brusk::look
