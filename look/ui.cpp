#include "look/ui.h"

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "brusk-basics/text.h"
#include "look/emoji_face.h"
#include "look/text_field.h"

namespace brusk::look {

Rect Rect::intersect(const Rect& o) const {
  return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)}, {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
}

// A window that sizes itself to its contents is laid out once unseen as it
// first appears (and placed by that size only in the next frame): what it
// holds there stands where nobody sees it and takes no pointer, so it is
// not among the frame's controls, texts or pictures.
bool UiContext::drawing_unseen() const {
  if (ImGui::GetCurrentContext() != imgui()) return false;
  const ImGuiWindow* w = ImGui::GetCurrentWindowRead();
  return w && w->Hidden;
}

bool UiContext::laid_out_unseen() const {
  for (const ImGuiWindow* w : imgui_->Windows)
    if (w->Active && w->HiddenFramesCannotSkipItems > 0) return true;
  return false;
}

void UiContext::record_widget(WidgetRecord record) {
  record.seen = record.rect;
  last_recorded_ = false;
  if (drawing_unseen()) return;
  if (ImGui::GetCurrentContext() == imgui())
    if (const ImGuiWindow* w = ImGui::GetCurrentWindowRead()) record.seen = record.rect.intersect({w->ClipRect.Min, w->ClipRect.Max});
  if (record.seen.width() < 0 || record.seen.height() < 0) record.seen = {record.rect.min, record.rect.min};
  widgets_.push_back(std::move(record));
  last_recorded_ = true;
}

bool Rect::intersects(const Rect& o) const {
  return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
}

// ---------------------------------------------------------------- pixel stages

std::optional<unsigned> PixelStage::take_free() {
  std::lock_guard lock(mutex_);
  if (free_.empty()) return std::nullopt;
  const unsigned r = free_.back();
  free_.pop_back();
  return r;
}

void PixelStage::give_back(unsigned region) {
  std::lock_guard lock(mutex_);
  if (region < regions_.size() && std::find(free_.begin(), free_.end(), region) == free_.end()) free_.push_back(region);
}

bool PixelStage::write(unsigned region, const std::vector<Color32>& pixels) {
  // Under the lock, so that close() waits for a copy under way.
  std::lock_guard lock(mutex_);
  if (closed_ || region >= regions_.size() || pixels.size() != texels()) return false;
  std::copy(pixels.begin(), pixels.end(), regions_[region]);
  return true;
}

void PixelStage::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void PixelStage::add_region(Color32* memory) {
  std::lock_guard lock(mutex_);
  free_.push_back(unsigned(regions_.size()));
  regions_.push_back(memory);
}

void TextureStore::replace_from_stage(const Texture& texture, const std::shared_ptr<PixelStage>& stage,
                                      unsigned region) {
  if (!stage) return;
  if (texture) {
    const Color32* p = stage->region(region);
    ColorImage image{stage->width, stage->height, std::vector<Color32>(p, p + stage->texels())};
    replace(texture, image, texture->sampling);
  }
  stage->give_back(region);
}

// ---------------------------------------------------------------- memory store

namespace {

// Two regions in the program's memory: a decoder fills one while the other
// waits to be shown.
class MemoryPixelStage final : public PixelStage {
 public:
  MemoryPixelStage(std::uint32_t width, std::uint32_t height) : PixelStage(width, height) {
    for (auto& r : memory_) {
      r.resize(texels());
      add_region(r.data());
    }
  }

 private:
  std::array<std::vector<Color32>, 2> memory_;
};

class MemoryTextureStore final : public TextureStore {
 public:
  explicit MemoryTextureStore(std::uint32_t max_side) : max_side_(max_side) {}
  std::uint32_t max_texture_side() const override { return max_side_; }

  Texture upload(std::string name, const ColorImage& image, Sampling sampling) override {
    auto id = next_id_++;
    (*images_)[id] = image;
    // The handle may outlive the store: it keeps the pixel table alive.
    auto images = images_;
    return Texture(new TextureData{std::move(name), image.width, image.height, sampling, id},
                   [images](TextureData* t) {
                     images->erase(t->id);
                     delete t;
                   });
  }
  void replace(const Texture& texture, const ColorImage& image, Sampling sampling) override {
    if (!texture) return;
    texture->width = image.width;
    texture->height = image.height;
    texture->sampling = sampling;
    texture->solid_white = false;
    (*images_)[texture->id] = image;
  }
  std::shared_ptr<PixelStage> make_pixel_stage(std::uint32_t width, std::uint32_t height) override {
    if (width == 0 || height == 0 || width > max_side_ || height > max_side_) return nullptr;
    return std::make_shared<MemoryPixelStage>(width, height);
  }
  const ColorImage* pixels_of(const Texture& texture) const override {
    if (!texture) return nullptr;
    auto it = images_->find(texture->id);
    return it == images_->end() ? nullptr : &it->second;
  }
  std::size_t live_count() const override { return images_->size(); }

 private:
  std::uint32_t max_side_;
  std::uintptr_t next_id_ = 1000;
  std::shared_ptr<std::map<std::uintptr_t, ColorImage>> images_ =
      std::make_shared<std::map<std::uintptr_t, ColorImage>>();
};

}  // namespace

std::unique_ptr<TextureStore> make_memory_texture_store(std::uint32_t max_side) {
  return std::make_unique<MemoryTextureStore>(max_side);
}

// ---------------------------------------------------------------- fonts

std::optional<FontFamily> named_family(std::string_view name) {
  if (name == "lt-museum") return FontFamily::LtMuseum;
  if (name == "alegreya-sans") return FontFamily::AlegreyaSans;
  return std::nullopt;
}

std::pair<ImFont*, float> FontSet::pick(FontId id) const {
  const auto& list = families[std::size_t(id.family)];
  if (list.empty()) return {nullptr, 1.0f};
  const Baked* chosen = &list.back();
  for (const auto& b : list) {
    if (b.size >= id.size) {
      chosen = &b;
      break;
    }
  }
  return {chosen->font, id.size / chosen->font->FontSize};
}

const ImFontGlyph* FontSet::find_glyph(const ImFont* font, char32_t c) const {
  if (c <= 0xFFFF)
    if (const ImFontGlyph* own = font->FindGlyphNoFallback(ImWchar(c))) return own;
  if (const auto it = extras.find(font); it != extras.end())
    for (const Extra& e : it->second)
      if (e.character == c) return &e.glyph;
  return nullptr;
}

// ---------------------------------------------------------------- repaint

void RepaintSignal::wake_if_sooner(std::optional<Clock::time_point> before) {
  std::function<void()> waker;
  {
    std::lock_guard lock(mutex_);
    const auto now_due = due_locked();
    if (!now_due || (before && *before <= *now_due)) return;
    waker = waker_;
  }
  if (waker) waker();
}

std::optional<RepaintSignal::Clock::time_point> RepaintSignal::due_locked() const {
  std::optional<Clock::time_point> d = due_;
  if (ambient_due_ && visible_) {
    const auto period = std::chrono::microseconds(1'000'000 / kAmbientFramesPerSecond);
    // A timer just before the next ambient frame is shown by that frame.
    if (!d || *ambient_due_ < *d || (due_is_timer_ && *ambient_due_ <= *d + period)) d = ambient_due_;
  }
  return d;
}

void RepaintSignal::request_after(std::chrono::milliseconds delay) {
  const auto when = Clock::now() + delay;
  std::optional<Clock::time_point> before;
  {
    std::lock_guard lock(mutex_);
    before = due_locked();
    if (due_ && *due_ <= when) return;
    due_ = when;
    // Longer than an ambient period: a poll or a clock. Shorter ones are
    // the frames that follow input and keep the display's pace.
    due_is_timer_ = delay > std::chrono::microseconds(1'000'000 / kAmbientFramesPerSecond);
  }
  wake_if_sooner(before);
}

void RepaintSignal::request_ambient(std::chrono::milliseconds delay) {
  const auto now = Clock::now();
  std::optional<Clock::time_point> before;
  {
    std::lock_guard lock(mutex_);
    before = due_locked();
    const auto slot = last_frame_ + std::chrono::microseconds(1'000'000 / kAmbientFramesPerSecond);
    const auto when = std::max(now + delay, slot);
    if (ambient_due_ && *ambient_due_ <= when) return;
    ambient_due_ = when;
  }
  wake_if_sooner(before);
}

std::optional<RepaintSignal::Clock::time_point> RepaintSignal::due() const {
  std::lock_guard lock(mutex_);
  return due_locked();
}

void RepaintSignal::take_due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  last_frame_ = now;
  if (due_ && *due_ <= now) due_.reset();
  // A frame drawn for any reason also shows the ambient motion due by now.
  if (ambient_due_ && *ambient_due_ <= now) ambient_due_.reset();
}

void RepaintSignal::set_visible(bool visible) {
  std::optional<Clock::time_point> before;
  {
    std::lock_guard lock(mutex_);
    if (visible_ == visible) return;
    before = due_locked();
    visible_ = visible;
  }
  wake_if_sooner(before);
}

bool RepaintSignal::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}

void RepaintSignal::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

// ---------------------------------------------------------------- context

namespace {

GalleyPtr lay_out_fresh(const UiContext& ctx, std::string_view whole, FontId font, Color32 colour,
                        float letter_spacing, float width);

// What a galley depends on besides its words: the bake's glyphs and the
// atlas texture they are drawn from (uploaded after a bake is installed).
struct GalleyKeyRest {
  float size;
  FontFamily family;
  Color32 colour;
  float letter_spacing;
  std::uint64_t bake;
  ImTextureID texture;
  float width;  // the width it is cut to (infinity: none)
  bool operator==(const GalleyKeyRest& o) const {
    // Bit for bit: -0 and 0, or two NaNs, are not taken for one another.
    return std::memcmp(&size, &o.size, sizeof size) == 0 && family == o.family && colour == o.colour &&
           std::memcmp(&letter_spacing, &o.letter_spacing, sizeof letter_spacing) == 0 && bake == o.bake &&
           texture == o.texture && std::memcmp(&width, &o.width, sizeof width) == 0;
  }
};

struct GalleyKey {
  std::string text;
  GalleyKeyRest rest;
};
struct GalleyKeyView {
  std::string_view text;
  const GalleyKeyRest& rest;
};

struct GalleyKeyHash {
  using is_transparent = void;
  std::size_t operator()(const GalleyKeyView& k) const {
    std::uint32_t size_bits, spacing_bits, width_bits;
    std::memcpy(&size_bits, &k.rest.size, sizeof size_bits);
    std::memcpy(&spacing_bits, &k.rest.letter_spacing, sizeof spacing_bits);
    std::memcpy(&width_bits, &k.rest.width, sizeof width_bits);
    std::size_t h = std::hash<std::string_view>{}(k.text);
    for (const std::uint64_t part : {std::uint64_t(size_bits) << 8 | std::uint64_t(k.rest.family), std::uint64_t(width_bits),
                                     std::uint64_t(k.rest.colour.packed()) << 32 | spacing_bits, k.rest.bake,
                                     std::uint64_t(reinterpret_cast<std::uintptr_t>(k.rest.texture))})
      h ^= std::hash<std::uint64_t>{}(part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
  std::size_t operator()(const GalleyKey& k) const { return (*this)(GalleyKeyView{k.text, k.rest}); }
};

struct GalleyKeyEqual {
  using is_transparent = void;
  static GalleyKeyView view(const GalleyKey& k) { return {k.text, k.rest}; }
  static GalleyKeyView view(const GalleyKeyView& k) { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    const GalleyKeyView x = view(a), y = view(b);
    return x.text == y.text && x.rest == y.rest;
  }
};

}  // namespace

// Pages lay out the same few dozen texts every frame; each is kept while it
// is drawn and let go a while after it was last asked for.
struct UiContext::GalleyMemo {
  struct Kept {
    GalleyPtr galley;
    std::uint64_t used;  // the frame it was last asked for in
  };
  std::unordered_map<GalleyKey, Kept, GalleyKeyHash, GalleyKeyEqual> kept;
  std::uint64_t swept = 0;
  // Texts asked for within this many frames stay; a page that lays out
  // ever new texts (a clock, a counter) leaves at most this many frames'
  // worth behind.
  static constexpr std::uint64_t kFrames = 120;
  static constexpr std::size_t kMostTexts = 4096;
  // Longer texts are laid out afresh: rare, and costly to keep.
  static constexpr std::size_t kLongestText = 512;
};

UiContext::UiContext(ImGuiContext* imgui, std::unique_ptr<TextureStore> textures)
    : imgui_(imgui),
      textures_(std::move(textures)),
      repaint_(std::make_shared<RepaintSignal>()),
      galleys_(std::make_unique<GalleyMemo>()),
      fields_(std::make_unique<FieldCharacters>()) {
  if (imgui_) fields_->wrap_clipboard(imgui_->IO);
}

UiContext::~UiContext() {
  if (imgui_) fields_->unwrap_clipboard(imgui_->IO);
  if (owns_imgui_ && imgui_) ImGui::DestroyContext(imgui_);
}

std::unique_ptr<UiContext> UiContext::headless(ImVec2 display_size, std::uint32_t max_texture_side) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = display_size;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->AddFontDefault();
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::uintptr_t(1)));
  auto ctx = std::make_unique<UiContext>(imgui, make_memory_texture_store(max_texture_side));
  ctx->owns_imgui_ = true;
  if (previous) ImGui::SetCurrentContext(previous);
  return ctx;
}

Texture UiContext::shared_texture(const void* embedded, const std::function<Texture()>& make) {
  if (auto found = shared_textures_.find(embedded); found != shared_textures_.end()) {
    if (Texture alive = found->second.lock()) return alive;
  }
  Texture made = make();
  if (made) shared_textures_[embedded] = made;
  else shared_textures_.erase(embedded);
  return made;
}

std::optional<bool> UiContext::memory_bool(std::string_view key) const {
  auto it = memory_.find(key);
  if (it == memory_.end()) return std::nullopt;
  return it->second;
}

void UiContext::set_memory_bool(std::string_view key, bool value) { memory_[std::string(key)] = value; }

float UiContext::animate_bool(ImGuiID id, bool on, float seconds) {
  const float target = on ? 1.0f : 0.0f;
  auto [it, fresh] = animations_.try_emplace(id, target);
  if (fresh) return target;
  float& v = it->second;
  if (v != target) {
    const float step = seconds > 0 ? dt_ / seconds : 1.0f;
    v = on ? std::min(1.0f, v + step) : std::max(0.0f, v - step);
    if (v != target) request_repaint();
  }
  return v;
}

void UiContext::begin_headless_frame(double time, ImVec2 mouse, bool down) {
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = mouse;
  io.MouseDown[0] = down;
  begin_frame({time, false, true});
}

void UiContext::begin_frame(const FrameInput& input) {
  ImGui::SetCurrentContext(imgui_);
  dt_ = started_ ? float(std::max(input.time - input_.time, 0.0)) : 1.0f / 60.0f;
  started_ = true;
  input_ = input;
  ++frame_;
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = std::max(dt_, 1e-4f);
  previous_widgets_ = std::move(widgets_);
  widgets_.clear();
  texts_.clear();
  pictures_.clear();
  repaint_->take_due(RepaintSignal::Clock::now());
  take_tab_key();
  tab_stops_.clear();
  fields_->new_frame(*GImGui);
  ImGui::NewFrame();
  // One borderless window over the whole display: the drawing area pages
  // start from, and the only full-window one. It is kept behind every other
  // window each frame, so pop-ups and foreground areas drawn later always
  // sit above it and receive the pointer where they are, while everywhere
  // else the pointer, the wheel and the keyboard reach the pages drawn here.
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin(kHostWindowName, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(2);
  ImGuiWindow* host = ImGui::GetCurrentWindow();
  ImGui::BringWindowToDisplayBack(host);
  // The keyboard starts on the pages: Tab moves through their controls from
  // the first frame, before anything was clicked.
  if (!GImGui->NavWindow) ImGui::FocusWindow(host);
}

void claim_keyboard_focus_if_free() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* here = g.CurrentWindow;
  if (!here || g.IO.MouseDown[0] || g.IO.MouseDown[1]) return;
  const bool free = !g.NavWindow || std::string_view(g.NavWindow->Name) == kHostWindowName;
  if (free && g.NavWindow != here) ImGui::FocusWindow(here);
}

void UiContext::note_tab_stop(ImGuiID id) {
  if (id != 0 && GImGui->CurrentWindow) tab_stops_.push_back({id, GImGui->CurrentWindow});
}

// A Tab pressed while a control (not a text field being typed into) has the
// keyboard: the toolkit would start again at the first field, so the press
// is taken from it here and the move is made at the end of the frame, when
// the window's stops are known.
void UiContext::take_tab_key() {
  ImGuiContext& g = *GImGui;
  ImGuiIO& io = g.IO;
  tab_move_.reset();
  const int tab = io.KeyMap[ImGuiKey_Tab];
  if (tab < 0 || tab >= int(IM_ARRAYSIZE(io.KeysDown))) return;
  const bool pressed = io.KeysDown[tab] && io.KeysDownDuration[tab] < 0.0f;
  if (!pressed || io.KeyCtrl || g.ActiveId != 0 || g.NavId == 0 || !g.NavWindow) return;
  const bool ours = std::any_of(tab_stops_.begin(), tab_stops_.end(),
                                [&](const TabStop& t) { return t.id == g.NavId && t.window == g.NavWindow; });
  if (!ours) return;
  io.KeysDown[tab] = false;
  tab_move_ = TabMove{g.NavWindow, g.NavId, io.KeyShift ? -1 : 1};
}

void UiContext::finish_tab_move() {
  if (!tab_move_) return;
  const TabMove move = *tab_move_;
  tab_move_.reset();
  std::vector<ImGuiID> stops;
  for (const TabStop& t : tab_stops_)
    if (t.window == move.window) stops.push_back(t.id);
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), move.from);
  std::size_t next = 0;
  if (at != stops.end()) {
    const auto n = std::ptrdiff_t(stops.size());
    next = std::size_t(((at - stops.begin()) + move.direction + n) % n);
  }
  ImGuiContext& g = *GImGui;
  auto* window = static_cast<ImGuiWindow*>(const_cast<void*>(move.window));
  ImGui::SetFocusID(stops[next], window);
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = true;
  // A text field reached this way starts taking typed text, as one reached
  // by Tab from another field does; a control only takes the focus.
  g.NavNextActivateId = stops[next];
  g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
  repaint_->request();
}

namespace {

// A click let go or a key pressed or let go this frame: what it did (a
// pop-up closed by a pick, a page changed) shows only in the next frame, and
// nothing else may ask for one.
bool input_changed_state(const ImGuiIO& io) {
  for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
    if (io.MouseClicked[b] || io.MouseReleased[b]) return true;
  for (int k = 0; k < IM_ARRAYSIZE(io.KeysDown); ++k)
    if (io.KeysDownDuration[k] == 0.0f || (!io.KeysDown[k] && io.KeysDownDurationPrev[k] >= 0.0f)) return true;
  return !io.InputQueueCharacters.empty();
}

}  // namespace

void UiContext::end_frame() {
  ImGui::SetCurrentContext(imgui_);
  ImGui::End();
  finish_tab_move();
  focus_before_ = GImGui->NavId;
  ImGui::Render();
  fields_->end_frame();
  // Input moves ImGui's own state (hover, active items) one frame late:
  // draw once more after anything that changed it. A focused text field
  // only needs its cursor to blink.
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseDown[0] || io.MouseDown[1] || GImGui->HoveredIdPreviousFrame != GImGui->HoveredId ||
      input_changed_state(io))
    repaint_->request_after(std::chrono::milliseconds(16));
  else if (GImGui->ActiveId != 0)
    repaint_->request_after(std::chrono::milliseconds(530));
}

// ---------------------------------------------------------------- text

namespace {

ImFont* fallback_font() {
  if (!ImGui::GetCurrentContext()) return nullptr;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  return atlas->Fonts.empty() ? nullptr : atlas->Fonts[0];
}

}  // namespace

std::size_t character_bytes(const char* s, const char* end) {
  const auto lead = static_cast<unsigned char>(*s);
  const std::size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (n == 1 || static_cast<std::size_t>(end - s) < n) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  return n;
}

ShownText::ShownText(std::string_view text, std::size_t limit) : text_(text) {
  if (text.size() <= limit) return;  // never more characters than bytes
  // A character is at most four bytes, so a cut text lays out at most four
  // times `limit` glyphs whatever its bytes are.
  const char* s = text.data();
  const char* end = s + text.size();
  std::size_t count = 0;
  const char* keep = end;
  while (s < end) {
    if (++count == limit) keep = s;
    if (count > limit) break;
    s += character_bytes(s, end);
  }
  if (count <= limit) return;
  if (limit > 0) {
    storage_.reserve(static_cast<std::size_t>(keep - text.data()) + 3);
    storage_.append(text.data(), keep);
    storage_ += "\xE2\x80\xA6";
  }
  cut_ = true;
}

constexpr float kNoWidth = std::numeric_limits<float>::infinity();

GalleyPtr GalleyKeeper::kept_or_laid_out(const UiContext& ctx, std::string_view whole, FontId font, Color32 colour,
                                         float letter_spacing, float width) {
  const FontSet& fonts = ctx.fonts();
  const ImFont* im_font = fonts.bake != 0 ? fonts.pick(font).first : nullptr;
  if (!im_font || whole.size() > UiContext::GalleyMemo::kLongestText)
    return lay_out_fresh(ctx, whole, font, colour, letter_spacing, width);
  UiContext::GalleyMemo& memo = *ctx.galleys_;
  const std::uint64_t frame = ctx.frame_number();
  if (frame >= memo.swept + UiContext::GalleyMemo::kFrames || memo.kept.size() > UiContext::GalleyMemo::kMostTexts) {
    std::erase_if(memo.kept, [&](const auto& entry) {
      return entry.second.used + UiContext::GalleyMemo::kFrames < frame || memo.kept.size() > UiContext::GalleyMemo::kMostTexts;
    });
    memo.swept = frame;
  }
  const GalleyKeyRest rest{font.size,  font.family, colour, letter_spacing, fonts.bake, im_font->ContainerAtlas->TexID,
                           width};
  if (const auto found = memo.kept.find(GalleyKeyView{whole, rest}); found != memo.kept.end()) {
    found->second.used = frame;
    return found->second.galley;
  }
  GalleyPtr g = lay_out_fresh(ctx, whole, font, colour, letter_spacing, width);
  memo.kept.emplace(GalleyKey{std::string(whole), rest}, UiContext::GalleyMemo::Kept{g, frame});
  return g;
}

GalleyPtr layout_text(const UiContext& ctx, std::string_view whole, FontId font, Color32 colour, float letter_spacing) {
  return GalleyKeeper::kept_or_laid_out(ctx, whole, font, colour, letter_spacing, kNoWidth);
}

GalleyPtr layout_text_within(const UiContext& ctx, std::string_view text, FontId font, Color32 colour, float width,
                             float letter_spacing) {
  GalleyPtr whole = layout_text(ctx, text, font, colour, letter_spacing);
  if (std::isnan(width) || whole->size.x <= width) return whole;
  return GalleyKeeper::kept_or_laid_out(ctx, text, font, colour, letter_spacing, std::max(width, 0.0f));
}

namespace {

bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Printable ASCII, line feeds and tabs: nothing to leave out.
bool plain_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x7F && (b >= 0x20 || b == '\n' || b == '\t');
  });
}

}  // namespace

std::string_view composed_form(std::string_view text, std::string& storage) {
  if (all_ascii(text)) return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || !nfc || text.size() > std::size_t(std::numeric_limits<int32_t>::max())) return text;
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return text;
  status = U_ZERO_ERROR;
  std::string composed;
  icu::StringByteSink<std::string> sink(&composed, static_cast<int32_t>(text.size()));
  nfc->normalizeUTF8(0, piece, sink, nullptr, status);
  if (U_FAILURE(status)) return text;
  storage = std::move(composed);
  return storage;
}

bool draws_nothing(char32_t c) { return c >= 0xAD && u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }

bool is_combining_mark(char32_t c) {
  return c >= 0x300 && (U_GET_GC_MASK(UChar32(c)) & (U_GC_MN_MASK | U_GC_ME_MASK)) != 0;
}

bool is_hidden_control(char32_t c) {
  return (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F);
}

std::string toolkit_text(std::string_view text) {
  std::string storage;
  const std::string_view composed = composed_form(text, storage);
  if (plain_ascii(composed)) return std::string(composed);
  return basics::valid_utf8_without(
      composed, [](char32_t c) { return draws_nothing(c) || is_combining_mark(c) || is_hidden_control(c); });
}

namespace {

// How a font sets the characters of a text: the glyph of each, where it
// stands and what it adds to the line. A combining mark stands over the
// letter before it and adds nothing; characters that are not to be seen
// (direction marks, joiners, variation selectors) are left out; any other
// character the fonts lack is the font's fallback glyph.
struct Setter {
  const FontSet& fonts;
  const ImFont* font;
  float scale;
  float letter_spacing;

  const ImFontGlyph* glyph_of(char32_t c) const {
    if (const ImFontGlyph* own = fonts.find_glyph(font, c)) return own;
    return font->FindGlyph(ImWchar(c <= 0xFFFF ? c : 0xFFFD));
  }
  float advance_of(const ImFontGlyph* g) const { return g ? g->AdvanceX * scale + letter_spacing : 0.0f; }
};

// The line's characters that fit into `width` with the ellipsis after
// them, for each line wider than that; none when every line fits.
std::optional<std::string> cut_lines(const Setter& set, std::string_view text, float width) {
  const ImFontGlyph* dots = set.glyph_of(U'\u2026');
  const float dots_w = set.advance_of(dots);
  std::string out;
  bool cut = false;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const char* line = s;
    const char* fits = s;  // the end of the longest part that leaves room for the ellipsis
    float x = 0;
    bool wider = false;
    while (s < end) {
      const char* at = s;
      const char32_t c = next_character(s, end);
      if (c == '\n') {
        s = at;
        break;
      }
      if (!is_hidden_control(c) && !draws_nothing(c) && !is_combining_mark(c)) x += set.advance_of(set.glyph_of(c));
      if (x > width) {
        wider = true;
        break;
      }
      if (x + dots_w <= width) fits = s;
    }
    if (wider) {
      out.append(line, fits);
      out += "\xE2\x80\xA6";
      cut = true;
      while (s < end && *s != '\n') ++s;
    } else {
      out.append(line, s);
    }
    if (s < end) out += *s++;  // the line feed
  }
  if (!cut) return std::nullopt;
  return out;
}

GalleyPtr lay_out_fresh(const UiContext& ctx, std::string_view whole, FontId font, Color32 colour,
                        float letter_spacing, float width) {
  const ShownText text(whole);
  auto g = std::make_shared<Galley>();
  g->text = std::string(text.view());
  g->font = font;
  g->colour = colour;
  g->letter_spacing = letter_spacing;
  auto [im_font, scale] = ctx.fonts().pick(font);
  if (!im_font) {
    im_font = fallback_font();
    scale = im_font ? font.size / im_font->FontSize : 1.0f;
  }
  if (!im_font) return g;
  g->texture = im_font->ContainerAtlas->TexID;
  const Setter set{ctx.fonts(), im_font, scale, letter_spacing};
  // Drawn composed: a letter and its accent written apart are the accented
  // letter the fonts carry. The galley keeps the words as they came.
  std::string composed;
  std::string_view drawn = composed_form(g->text, composed);
  if (width < kNoWidth) {
    if (auto cut = cut_lines(set, drawn, width)) {
      g->text = std::move(*cut);
      drawn = g->text;
    }
  }
  // At most a glyph a byte: one allocation instead of one per doubling.
  g->glyphs.reserve(drawn.size());
  const float line_height = im_font->FontSize * scale;
  float x = 0, y = 0, widest = 0;
  // The last letter's pen and advance on this line.
  float base_x = 0, base_w = 0;
  bool has_base = false;
  const char* s = drawn.data();
  const char* end = s + drawn.size();
  while (s < end) {
    const char32_t c = next_character(s, end);
    if (c == '\n') {
      widest = std::max(widest, x);
      x = 0;
      y += line_height;
      has_base = false;
      continue;
    }
    if (is_hidden_control(c) || draws_nothing(c)) continue;
    if (is_combining_mark(c)) {
      // Over the letter before it, centred; left out without one, or
      // where the fonts have no glyph of it.
      const ImFontGlyph* mark = ctx.fonts().find_glyph(im_font, c);
      if (!mark || !mark->Visible || !has_base) continue;
      const float left = base_x + (base_w - (mark->X1 - mark->X0) * scale) / 2;
      g->glyphs.push_back({Rect{{left, y + mark->Y0 * scale}, {left + (mark->X1 - mark->X0) * scale, y + mark->Y1 * scale}},
                           {mark->U0, mark->V0},
                           {mark->U1, mark->V1}});
      continue;
    }
    const ImFontGlyph* glyph = set.glyph_of(c);
    if (!glyph) continue;
    if (glyph->Visible) {
      g->glyphs.push_back({Rect{{x + glyph->X0 * scale, y + glyph->Y0 * scale}, {x + glyph->X1 * scale, y + glyph->Y1 * scale}},
                           {glyph->U0, glyph->V0},
                           {glyph->U1, glyph->V1}});
    }
    base_x = x;
    base_w = glyph->AdvanceX * scale;
    has_base = true;
    x += glyph->AdvanceX * scale + letter_spacing;
  }
  widest = std::max(widest, x);
  g->size = {widest, g->text.empty() ? line_height : y + line_height};
  return g;
}

}  // namespace

std::vector<float> character_starts(const UiContext& ctx, std::string_view whole, FontId font, float letter_spacing) {
  std::vector<float> out;
  const ShownText text(whole);
  auto [im_font, scale] = ctx.fonts().pick(font);
  if (!im_font) {
    im_font = fallback_font();
    scale = im_font ? font.size / im_font->FontSize : 1.0f;
  }
  if (!im_font) return out;
  const Setter set{ctx.fonts(), im_font, scale, letter_spacing};
  std::string composed;
  const std::string_view drawn = composed_form(text.view(), composed);
  // As lay_out_fresh moves its pen.
  float x = 0;
  bool first = true;
  const char* s = drawn.data();
  const char* end = s + drawn.size();
  while (s < end) {
    const char32_t c = next_character(s, end);
    if (c == '\n') return {};
    if (is_hidden_control(c) || draws_nothing(c) || is_combining_mark(c)) continue;
    const ImFontGlyph* glyph = set.glyph_of(c);
    if (!glyph) continue;
    if (!first) out.push_back(x);
    first = false;
    x += glyph->AdvanceX * scale + letter_spacing;
  }
  return out;
}

// ---------------------------------------------------------------- shapes

namespace {

template <class T>
void room_for(std::vector<T>& v, std::size_t more) {
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

}  // namespace

void Mesh::add_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
  // Room in one step each, growing as appending would: a lone quad costs
  // two allocations, not three.
  room_for(vertices, 4);
  room_for(indices, 6);
  auto base = std::uint32_t(vertices.size());
  vertices.insert(vertices.end(), {a, b, c, d});
  add_triangle(base, base + 1, base + 2);
  add_triangle(base, base + 2, base + 3);
}

ImVec2 white_texel_uv() {
  if (!ImGui::GetCurrentContext()) return {0, 0};
  return ImGui::GetIO().Fonts->TexUvWhitePixel;
}

template <class F>
void Painter::clipped(F&& draw, bool additive) {
  if (!list_ || !clip_.is_positive()) return;
  list_->PushClipRect(clip_.min, clip_.max, false);
  // Additive colours have no transparent form to fade edges to: draw them
  // without anti-aliasing.
  const ImDrawListFlags flags = list_->Flags;
  if (additive)
    list_->Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex |
                      ImDrawListFlags_AntiAliasedFill);
  draw();
  list_->Flags = flags;
  list_->PopClipRect();
}

// ImGui's anti-aliasing fades edges to the colour with alpha 0, which under
// premultiplied blending would add light around every shape: clear those
// fringe vertices to true transparency.
void Painter::fix_fringe(int first_vertex, Color32 colour) {
  if (colour.a == 0) return;
  for (int i = first_vertex; i < list_->VtxBuffer.Size; ++i) {
    ImU32& col = list_->VtxBuffer.Data[i].col;
    if ((col & IM_COL32_A_MASK) == 0) col = 0;
  }
}

namespace {

// ImGui drops primitives whose colour has alpha 0; an additive colour goes
// in with alpha 1, which blends as src + 254/255 dst: additive to the eye.
ImU32 primitive_colour(Color32 c) {
  if (c.a == 0) c.a = 1;
  return c.packed();
}

}  // namespace

void Painter::add(const Shape& shape) {
  std::visit(
      [this](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Mesh>) mesh(s);
        else if constexpr (std::is_same_v<T, FilledRect>) rect_filled(s.rect, s.rounding, s.fill);
        else rect_stroke(s.rect, s.rounding, s.width, s.colour);
      },
      shape);
}

void Painter::rect_filled(const Rect& r, float rounding, Color32 fill) {
  Color32 c = fill.faded(fade_);
  if (c == Color32::transparent()) return;
  clipped([&] {
    int first = list_->VtxBuffer.Size;
    list_->AddRectFilled(r.min, r.max, primitive_colour(c), rounding);
    fix_fringe(first, c);
  }, c.a == 0);
}

void Painter::rect_stroke(const Rect& r, float rounding, float width, Color32 colour) {
  Color32 c = colour.faded(fade_);
  if (c == Color32::transparent() || width <= 0) return;
  clipped([&] {
    int first = list_->VtxBuffer.Size;
    list_->AddRect(r.min, r.max, primitive_colour(c), rounding, 0, width);
    fix_fringe(first, c);
  }, c.a == 0);
}

void Painter::convex_polygon(const std::vector<ImVec2>& points, Color32 fill) {
  Color32 c = fill.faded(fade_);
  if (points.size() < 3 || c == Color32::transparent()) return;
  clipped([&] {
    int first = list_->VtxBuffer.Size;
    list_->AddConvexPolyFilled(points.data(), int(points.size()), primitive_colour(c));
    fix_fringe(first, c);
  }, c.a == 0);
}

void Painter::closed_line(const std::vector<ImVec2>& points, float width, Color32 colour) {
  Color32 c = colour.faded(fade_);
  if (points.size() < 2 || width <= 0 || c == Color32::transparent()) return;
  clipped([&] {
    int first = list_->VtxBuffer.Size;
    list_->AddPolyline(points.data(), int(points.size()), primitive_colour(c), ImDrawFlags_Closed, width);
    fix_fringe(first, c);
  }, c.a == 0);
}

void Painter::line_segment(ImVec2 a, ImVec2 b, float width, Color32 colour) {
  Color32 c = colour.faded(fade_);
  if (width <= 0 || c == Color32::transparent()) return;
  clipped([&] {
    int first = list_->VtxBuffer.Size;
    list_->AddLine(a, b, primitive_colour(c), width);
    fix_fringe(first, c);
  }, c.a == 0);
}

void Painter::circle_filled(ImVec2 centre, float radius, Color32 fill) {
  Color32 c = fill.faded(fade_);
  if (radius <= 0 || c == Color32::transparent()) return;
  clipped([&] {
    int first = list_->VtxBuffer.Size;
    list_->AddCircleFilled(centre, radius, primitive_colour(c), 0);
    fix_fringe(first, c);
  }, c.a == 0);
}

void Painter::image(const Texture& texture, const Rect& r, const Rect& uv, Color32 tint) {
  if (!texture) return;
  if (ctx_->records_texts()) {
    const Rect seen = clip_.intersect(r);
    if (seen.width() > 0 && seen.height() > 0 && tint.faded(fade_) != Color32::transparent())
      ctx_->record_picture({texture->name, seen});
  }
  Mesh m;
  m.texture = texture;
  m.add_quad({r.min, uv.min, tint}, {{r.max.x, r.min.y}, {uv.max.x, uv.min.y}, tint}, {r.max, uv.max, tint},
             {{r.min.x, r.max.y}, {uv.min.x, uv.max.y}, tint});
  mesh(m);
}

void Painter::mesh(const Mesh& m) {
  if (m.vertices.empty() || m.indices.empty() || m.vertices.size() > 60000) return;
  clipped([&] {
    const bool white = m.texture && m.texture->solid_white;
    ImTextureID tex = m.texture && !white ? m.texture->imgui_id() : ImGui::GetIO().Fonts->TexID;
    const ImVec2 white_uv = white ? white_texel_uv() : ImVec2{};
    list_->PushTextureID(tex);
    list_->PrimReserve(int(m.indices.size()), int(m.vertices.size()));
    const auto base = list_->_VtxCurrentIdx;
    ImDrawVert* v = list_->_VtxWritePtr;
    for (const auto& src : m.vertices) {
      v->pos = src.pos;
      v->uv = white ? white_uv : src.uv;
      v->col = src.colour.faded(fade_).packed();
      ++v;
    }
    ImDrawIdx* idx = list_->_IdxWritePtr;
    for (auto i : m.indices) *idx++ = ImDrawIdx(base + (i < m.vertices.size() ? i : 0));
    list_->_VtxWritePtr = v;
    list_->_IdxWritePtr = idx;
    list_->_VtxCurrentIdx += unsigned(m.vertices.size());
    list_->PopTextureID();
  });
}

void Painter::galley(ImVec2 pos, const Galley& g, std::optional<Color32> colour) {
  if (g.glyphs.empty()) return;
  Color32 c = colour.value_or(g.colour).faded(fade_);
  if (c == Color32::transparent()) return;
  if (!clip_.is_positive()) return;
  // The clip in the galley's own coordinates; glyphs outside it are skipped.
  const Rect clip{{clip_.min.x - pos.x, clip_.min.y - pos.y}, {clip_.max.x - pos.x, clip_.max.y - pos.y}};
  // Usually the whole text lies inside (glyphs reach past the galley's box
  // by less than the font's size): then no glyph needs a test.
  const float reach = g.font.size;
  const bool whole = clip.min.x <= -reach && clip.min.y <= -reach && clip.max.x >= g.size.x + reach &&
                     clip.max.y >= g.size.y + reach;
  int shown = 0;
  if (whole) shown = int(g.glyphs.size());
  else
    for (const auto& glyph : g.glyphs) shown += clip.intersects(glyph.rect) ? 1 : 0;
  if (shown == 0) return;
  if (ctx_->records_texts() && !g.text.empty()) {
    const Rect seen = clip_.intersect(Rect::from_min_size(pos, g.size));
    if (seen.width() > 0 && seen.height() > 0) ctx_->record_text({g.text, g.font.size, seen});
  }
  clipped([&] {
    list_->PushTextureID(g.texture);
    list_->PrimReserve(shown * 6, shown * 4);
    for (const auto& glyph : g.glyphs) {
      if (!whole && !clip.intersects(glyph.rect)) continue;
      list_->PrimRectUV({pos.x + glyph.rect.min.x, pos.y + glyph.rect.min.y},
                        {pos.x + glyph.rect.max.x, pos.y + glyph.rect.max.y}, glyph.uv0, glyph.uv1, c.packed());
    }
    list_->PopTextureID();
  });
}

Rect Painter::text(ImVec2 pos, std::string_view s, FontId font, Color32 colour) {
  auto g = layout_text(*ctx_, s, font, colour);
  galley(pos, *g);
  return Rect::from_min_size(pos, g->size);
}

// ---------------------------------------------------------------- area

Painter Area::painter() const {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  return Painter(*ctx_, w->DrawList, Rect{w->ClipRect.Min, w->ClipRect.Max}, opacity_);
}

bool Area::is_rect_visible(const Rect& r) const {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  return Rect{w->ClipRect.Min, w->ClipRect.Max}.intersects(r);
}

float Area::available_width() const {
  return available_width_ ? *available_width_ : ImGui::GetContentRegionAvail().x;
}

ImVec2 Area::cursor() const { return ImGui::GetCursorScreenPos(); }

ImGuiID Area::make_id(std::string_view label) const {
  return ImGui::GetID(label.data(), label.data() + label.size());
}

Response Area::allocate(ImVec2 size, Sense sense, ImGuiID id) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  Response r;
  r.rect = Rect::from_min_size(w->DC.CursorPos, size);
  r.id = id;
  r.enabled = enabled_;
  const ImRect bb(r.rect.min, r.rect.max);
  ImGui::ItemSize(bb.GetSize());
  // Enabled controls are Tab stops; one reached by Tab takes the keyboard
  // focus, where Space or Enter presses it.
  const bool control = enabled_ && sense != Sense::Hover && id != 0;
  r.visible = ImGui::ItemAdd(bb, id, nullptr, control ? ImGuiItemFlags_Inputable : 0);
  if (control) {
    ctx_->note_tab_stop(id);
    // Reached by Tab from a text field: show where the keyboard is, so
    // Space presses it.
    if (GImGui->NavActivateInputId == id) GImGui->NavDisableHighlight = false;
  }
  if (!r.visible) return r;
  if (!enabled_ || sense == Sense::Hover) {
    r.hovered = ImGui::ItemHoverable(bb, id);
  } else {
    bool hovered = false, held = false;
    // A control held down must say it is still there, or the toolkit drops
    // it as the active one two frames into the press and the release clicks
    // nothing: a person's click, held for a few frames, on a row of a
    // scrolled list was lost that way.
    if (GImGui->ActiveId == id) ImGui::KeepAliveID(id);
    ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
    r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
    // Enter presses as Space does; the toolkit itself only lets Enter
    // start typing into a field.
    const ImGuiContext& g = *GImGui;
    if (g.NavId == id && g.NavWindow == w && g.ActiveId == 0 &&
        (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
      r.clicked = true;
    r.hovered = hovered;
    r.pressed = held;
    r.dragged = held && sense == Sense::ClickAndDrag && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);
  }
  r.has_focus = enabled_ && GImGui->NavId == id && id != 0;
  r.gained_focus = r.has_focus && ctx_->focus_before() != id;
  r.lost_focus = !r.has_focus && ctx_->focus_before() == id && id != 0;
  return r;
}

}  // namespace brusk::look
