#include "look/window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "brusk-basics/files.h"
#include "look/draw_batch.h"
#include "look/fonts.h"
#include "look/gl_draw.h"
#include "look/mipmaps.h"
#include "look/text_field.h"
#include "look/x11.h"

namespace brusk::look {

namespace {

GLint gl_filter(Filter f, MipmapFilter mip) {
  if (mip == MipmapFilter::None) return f == Filter::Linear ? GL_LINEAR : GL_NEAREST;
  if (f == Filter::Linear) return mip == MipmapFilter::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  return mip == MipmapFilter::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

GLint gl_wrap(Wrap w) {
  switch (w) {
    case Wrap::Repeat: return GL_REPEAT;
    case Wrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
    case Wrap::ClampToEdge: break;
  }
  return GL_CLAMP_TO_EDGE;
}

// What the store frees once the frame that may still use it was rendered.
struct Dead {
  std::mutex mutex;
  std::vector<GLuint> textures, buffers;
};

// A stage in a pixel buffer the program keeps mapped: the decoder writes
// into it on its own thread, and the copy into the texture is queued like
// any other call, where with Mesa's GL thread an upload from the program's
// memory waits for that thread and then copies on the interface thread.
class GlPixelStage final : public PixelStage {
 public:
  GlPixelStage(std::uint32_t width, std::uint32_t height, GLuint buffer, Color32* mapped, unsigned regions)
      : PixelStage(width, height), buffer(buffer) {
    for (unsigned i = 0; i < regions; ++i) add_region(mapped + i * texels());
  }
  const GLuint buffer;
};

class GlTextureStore final : public TextureStore {
 public:
  GlTextureStore() : context_(SDL_GL_GetCurrentContext()) {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    max_side_ = side > 0 ? std::uint32_t(side) : 1;
  }
  ~GlTextureStore() override {
    // Decoders may outlive the store: none writes into its buffers after this.
    for (const auto& s : stages_)
      if (auto stage = s.lock()) stage->close();
    for (const Fenced& f : fenced_) glDeleteSync(f.fence);
    fenced_.clear();
    handed_.clear();
    collect_garbage();
  }

  std::uint32_t max_texture_side() const override { return max_side_; }

  Texture upload(std::string name, const ColorImage& image, Sampling sampling) override {
    GLuint id = 0;
    glGenTextures(1, &id);
    auto dead = dead_;
    Texture t(new TextureData{std::move(name), image.width, image.height, sampling, id}, [dead](TextureData* d) {
      {
        std::lock_guard lock(dead->mutex);
        dead->textures.push_back(GLuint(d->id));
      }
      delete d;
    });
    write(id, image, sampling, true, true);
    ++live_;
    return t;
  }

  void replace(const Texture& t, const ColorImage& image, Sampling sampling) override {
    if (!t) return;
    const bool same = t->width == image.width && t->height == image.height;
    // Smaller levels exist at the right sizes only if it had them before.
    const bool had_levels = t->sampling.mipmap != MipmapFilter::None;
    t->width = image.width;
    t->height = image.height;
    t->sampling = sampling;
    t->solid_white = false;
    write(GLuint(t->id), image, sampling, !same, !same || !had_levels);
  }

  // Pictures smaller than this are copied at once: the stage's memory
  // would cost more than the copy saves.
  static constexpr std::size_t kStagedLeast = std::size_t(512) << 10;

  std::shared_ptr<PixelStage> make_pixel_stage(std::uint32_t width, std::uint32_t height) override {
    const std::size_t bytes = std::size_t(width) * height * sizeof(Color32);
    if (bytes < kStagedLeast || width > max_side_ || height > max_side_ || SDL_GL_GetCurrentContext() != context_)
      return nullptr;
    // Asked of the driver when a first stage is wanted, not when the window
    // opens: each question waits for Mesa's GL thread.
    if (!mapped_buffers_) {
      mapped_buffers_ = false;
      GLint extensions = 0;
      glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
      for (GLint i = 0; i < extensions && !*mapped_buffers_; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        mapped_buffers_ = name && std::string_view(name) == "GL_ARB_buffer_storage";
      }
    }
    if (!*mapped_buffers_) return nullptr;
    // Two regions: the decoder fills one while the other is shown.
    constexpr unsigned kRegions = 2;
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferStorage(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(bytes * kRegions), nullptr, access);
    void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, GLsizeiptr(bytes * kRegions), access);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (!mapped) {
      glDeleteBuffers(1, &buffer);
      mapped_buffers_ = false;
      return nullptr;
    }
    auto dead = dead_;
    std::shared_ptr<PixelStage> stage(
        new GlPixelStage(width, height, buffer, static_cast<Color32*>(mapped), kRegions), [dead](PixelStage* p) {
          {
            std::lock_guard lock(dead->mutex);
            dead->buffers.push_back(static_cast<GlPixelStage*>(p)->buffer);
          }
          delete p;
        });
    std::erase_if(stages_, [](const std::weak_ptr<PixelStage>& s) { return s.expired(); });
    stages_.push_back(stage);
    return stage;
  }

  void replace_from_stage(const Texture& t, const std::shared_ptr<PixelStage>& stage, unsigned region) override {
    auto* gl = dynamic_cast<GlPixelStage*>(stage.get());
    if (!gl || !t || t->width != stage->width || t->height != stage->height ||
        t->sampling.mipmap != MipmapFilter::None || SDL_GL_GetCurrentContext() != context_) {
      TextureStore::replace_from_stage(t, stage, region);
      return;
    }
    t->solid_white = false;
    glBindTexture(GL_TEXTURE_2D, GLuint(t->id));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, gl->buffer);
    const auto offset = std::uintptr_t(region) * stage->texels() * sizeof(Color32);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(t->width), GLsizei(t->height), GL_RGBA, GL_UNSIGNED_BYTE,
                    reinterpret_cast<const void*>(offset));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Handed to the GL thread now: a call that waits for it (a fence is
    // one) would otherwise run what is queued on this thread.
    glFlush();
    // The decoder may write the region again once the driver has read it,
    // which a fence set after the frame tells.
    handed_.push_back({stage, region});
  }

  // Deleted only after the frame that might still draw them was rendered.
  void collect_garbage() override {
    // Regions whose fence, set after an earlier frame, has passed go back
    // to their decoders. Fences pass in the order they were set.
    while (!fenced_.empty()) {
      const GLenum state = glClientWaitSync(fenced_.front().fence, 0, 0);
      if (state == GL_TIMEOUT_EXPIRED) break;
      // A fence that failed leaves its regions taken: the decoder then
      // hands its frames over in its own memory.
      if (state != GL_WAIT_FAILED)
        for (const Handed& h : fenced_.front().regions)
          if (auto stage = h.stage.lock()) stage->give_back(h.region);
      glDeleteSync(fenced_.front().fence);
      fenced_.erase(fenced_.begin());
    }
    // One fence for every upload of the frame.
    if (!handed_.empty())
      if (GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) fenced_.push_back({fence, std::move(handed_)});
    handed_.clear();
    std::vector<GLuint> textures, buffers;
    {
      std::lock_guard lock(dead_->mutex);
      textures.swap(dead_->textures);
      buffers.swap(dead_->buffers);
    }
    if (!buffers.empty()) glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
    if (textures.empty()) return;
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    live_ -= std::min(live_, textures.size());
  }

  std::size_t live_count() const override { return live_; }

 private:
  static void write(GLuint id, const ColorImage& image, Sampling s, bool fresh, bool fresh_levels) {
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(s.magnification, MipmapFilter::None));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(s.minification, s.mipmap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_wrap(s.wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_wrap(s.wrap));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const void* pixels = image.pixels.empty() ? nullptr : image.pixels.data();
    if (fresh)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels);
    else
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(image.width), GLsizei(image.height), GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels);
    // The smaller levels are averaged here rather than by glGenerateMipmap,
    // which software OpenGL renders level by level (and compiles shaders for).
    GLint last_level = 0;
    if (s.mipmap != MipmapFilter::None) {
      const auto levels = mip_levels_below(image);
      last_level = GLint(mip_level_count(image.width, image.height)) - 1;
      GLsizei w = GLsizei(image.width), h = GLsizei(image.height);
      for (GLint level = 1; level <= last_level; ++level) {
        w = std::max<GLsizei>(1, w / 2);
        h = std::max<GLsizei>(1, h / 2);
        const std::size_t i = std::size_t(level - 1);
        const void* texels = i < levels.size() ? levels[i].pixels.data() : nullptr;
        if (fresh_levels)
          glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        else if (texels)
          glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels);
      }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(last_level, 0));
  }

  struct Handed {
    std::weak_ptr<PixelStage> stage;
    unsigned region = 0;
  };
  struct Fenced {
    GLsync fence = nullptr;
    std::vector<Handed> regions;
  };
  std::shared_ptr<Dead> dead_ = std::make_shared<Dead>();
  std::uint32_t max_side_ = 1;
  std::size_t live_ = 0;
  SDL_GLContext context_ = nullptr;
  std::optional<bool> mapped_buffers_;  // the driver's buffer storage, once asked
  std::vector<std::weak_ptr<PixelStage>> stages_;
  std::vector<Handed> handed_;  // uploaded in this frame
  std::vector<Fenced> fenced_;
};

// A further window's store: the opener's textures, which the shared OpenGL
// context draws in both. Unused textures are freed by the opener after its
// own frame, which may still draw them when a further window's ends.
class OpenersTextureStore final : public TextureStore {
 public:
  explicit OpenersTextureStore(TextureStore& owner) : owner_(owner) {}
  std::uint32_t max_texture_side() const override { return owner_.max_texture_side(); }
  Texture upload(std::string name, const ColorImage& image, Sampling sampling) override {
    return owner_.upload(std::move(name), image, sampling);
  }
  void replace(const Texture& t, const ColorImage& image, Sampling sampling) override {
    owner_.replace(t, image, sampling);
  }
  void replace_from_stage(const Texture& t, const std::shared_ptr<PixelStage>& stage, unsigned region) override {
    owner_.replace_from_stage(t, stage, region);
  }
  std::size_t live_count() const override { return owner_.live_count(); }

 private:
  TextureStore& owner_;
};

// The window an input or window event names (0: none).
Uint32 event_window_id(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return e.drop.windowID;
    default: return 0;
  }
}

bool is_modifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LSHIFT: case SDLK_RSHIFT:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: return true;
    default: return false;
  }
}

// Keys that edit or move in a text field rather than type into it. The
// toolkit takes a frame's typed characters before its keys: a character
// typed after such a key in the same frame would be edited by it (typed,
// then taken away by the Backspace pressed before it).
bool is_editing_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: case SDLK_DELETE: case SDLK_LEFT: case SDLK_RIGHT: case SDLK_UP: case SDLK_DOWN:
    case SDLK_HOME: case SDLK_END: case SDLK_PAGEUP: case SDLK_PAGEDOWN: case SDLK_RETURN: case SDLK_KP_ENTER:
    case SDLK_TAB: case SDLK_ESCAPE: case SDLK_INSERT: return true;
    default: return false;
  }
}

bool is_key_event(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
}

// The toolkit's SDL backend reads the modifiers from SDL's state when it
// handles a key, which after a slow frame is already past the key: a quick
// Ctrl+A would reach the toolkit as a plain A. The key's own event says
// which modifiers were down when it was pressed.
void process_event(const SDL_Event& e, UiContext& ctx) {
  // Typed text goes to the fields through their stand-ins: the toolkit's
  // own intake turns every character beyond 16 bits into U+FFFD.
  if (e.type == SDL_TEXTINPUT) {
    take_typed_text(ctx, std::string_view(e.text.text, strnlen(e.text.text, sizeof e.text.text)));
    return;
  }
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    ImGuiIO& io = ImGui::GetIO();
    const Uint16 mod = e.key.keysym.mod;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
  }
}

int sdl_users = 0;

}  // namespace

void use_gl_thread() { ::setenv("mesa_glthread", "true", 0); }

std::expected<std::unique_ptr<UiWindow>, std::string> UiWindow::open(const WindowOptions& options) {
  if (sdl_users++ == 0) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      --sdl_users;
      return std::unexpected(std::string("the video system did not start: ") + SDL_GetError());
    }
  }
  std::unique_ptr<UiWindow> w(new UiWindow());
  w->zoom_ = options.zoom > 0 ? options.zoom : 1.0f;
  w->paced_ = options.paced;
  w->draw_captured_frames_only_ = options.draw_captured_frames_only;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.borderless) flags |= SDL_WINDOW_BORDERLESS;
  const int px = int(options.width * w->zoom_), py = int(options.height * w->zoom_);
  w->window_ = SDL_CreateWindow(options.title.c_str(), options.x.value_or(SDL_WINDOWPOS_CENTERED),
                                options.y.value_or(SDL_WINDOWPOS_CENTERED), px, py, flags);
  if (!w->window_) return std::unexpected(std::string("the window did not open: ") + SDL_GetError());
  if (options.icon && options.icon->width > 0) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(options.icon->pixels.data()), int(options.icon->width), int(options.icon->height), 32,
        int(options.icon->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface) {
      SDL_SetWindowIcon(w->window_, surface);
      SDL_FreeSurface(surface);
    }
  }
  w->gl_ = SDL_GL_CreateContext(w->window_);
  if (!w->gl_) return std::unexpected(std::string("the graphics driver gave no OpenGL 3.3 context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->window_, w->gl_);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  std::optional<BakedFonts> baked;
  if (options.take_fonts) {
    baked = options.take_fonts();
    w->baked_atlas_ = std::move(baked->atlas);
  }
  w->imgui_ = ImGui::CreateContext(w->baked_atlas_.get());
  ImGui::SetCurrentContext(w->imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  if (options.keyboard_navigation) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  if (!w->baked_atlas_) io.Fonts->AddFontDefault();
  if (!ImGui_ImplSDL2_InitForOpenGL(w->window_, w->gl_))
    return std::unexpected(std::string("the drawing toolkit did not start on this graphics driver"));
  w->platform_backend_ = true;
  w->drawer_ = GlDrawer::make();
  if (!w->drawer_) return std::unexpected(std::string("the drawing toolkit did not start on this graphics driver"));
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // the drawer draws with a vertex base
  w->ctx_ = std::make_unique<UiContext>(w->imgui_, std::make_unique<GlTextureStore>());
  if (baked) install_baked_fonts(*w->ctx_, std::move(baked->set));
  watch_x_visibility(w->window_);
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(w->window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24)
    w->frame_interval_ = std::chrono::microseconds(1'000'000 / mode.refresh_rate);
  w->wake_event_ = SDL_RegisterEvents(1);
  w->set_waker(*w->ctx_);
  return w;
}

void UiWindow::set_waker(UiContext& ctx) {
  if (wake_event_ == std::uint32_t(-1)) return;
  const std::uint32_t type = wake_event_;
  const SDL_threadID own = SDL_ThreadID();
  ctx.repaint_handle()->set_waker([type, own] {
    // The interface thread asks while it draws: its next wait reads the
    // request anyway, and an event would only end that wait at once.
    if (SDL_ThreadID() == own) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);  // thread-safe: wakes the sleeping loop
  });
}

UiWindow::~UiWindow() {
  ImGuiContext* const keep = ImGui::GetCurrentContext();
  if (parent_) std::erase(parent_->children_, this);
  if (ctx_) ctx_->repaint_handle()->set_waker(nullptr);
  if (imgui_) {
    ImGui::SetCurrentContext(imgui_);
    if (gl_) SDL_GL_MakeCurrent(window_, gl_);
    ctx_.reset();  // textures go with the GL context still current
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    drawer_.reset();
    if (platform_backend_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(imgui_);
  }
  if (parent_) {
    // The opener goes on drawing with its own window and context.
    SDL_GL_MakeCurrent(parent_->window_, gl_);
    if (keep && keep != imgui_) ImGui::SetCurrentContext(keep);
  }
  if (gl_ && owns_gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  if (--sdl_users == 0) SDL_Quit();
}

std::expected<std::unique_ptr<UiWindow>, std::string> UiWindow::open_child(const ChildWindowOptions& options) {
  if (parent_) return std::unexpected(std::string("a further window opens only beside the first"));
  ImGuiContext* const keep = ImGui::GetCurrentContext();
  std::unique_ptr<UiWindow> w(new UiWindow());
  ++sdl_users;  // given back by its destructor
  w->parent_ = this;
  w->gl_ = gl_;
  w->owns_gl_ = false;
  w->zoom_ = zoom_;
  w->paced_ = false;
  w->frame_interval_ = frame_interval_;
  // Whatever happens below, the opener draws on with its own window and
  // toolkit context.
  struct Restore {
    UiWindow* opener;
    ImGuiContext* keep;
    ~Restore() {
      SDL_GL_MakeCurrent(opener->window_, opener->gl_);
      if (keep) ImGui::SetCurrentContext(keep);
    }
  } restore{this, keep};

  // Hidden until it is set up, then shown without taking the keyboard.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.borderless) flags |= SDL_WINDOW_BORDERLESS;
  // A see-through window needs a visual with alpha, which only a compositing
  // manager shows as such; without one it would only show black.
  std::optional<unsigned long> visual;
  if (options.see_through && x_compositing_manager(window_)) visual = x_alpha_visual(window_);
  const int px = int(options.width * zoom_), py = int(options.height * zoom_);
  int cx = SDL_WINDOWPOS_CENTERED, cy = SDL_WINDOWPOS_CENTERED;
  {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(window_, &ox, &oy);
    SDL_GetWindowSize(window_, &ow, &oh);
    cx = ox + (ow - px) / 2;
    cy = oy + (oh - py) / 2;
  }
  auto create = [&](std::optional<unsigned long> with_visual) -> SDL_Window* {
    if (with_visual) SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(*with_visual).c_str());
    SDL_Window* made =
        SDL_CreateWindow(options.title.c_str(), options.x.value_or(cx), options.y.value_or(cy), px, py, flags);
    if (with_visual) SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
    return made;
  };
  w->window_ = create(visual);
  // The shared context must draw into it: a visual it cannot draw into is
  // given up for the ordinary one. Some drivers (software OpenGL among them)
  // only fail when the first picture goes to the display, with an X error
  // that would end the program: one cleared picture is shown first, with
  // such errors caught.
  const auto presents = [&] {
    return SDL_GL_MakeCurrent(w->window_, gl_) == 0 && x_runs_without_error(w->window_, [&] {
             glClearColor(0, 0, 0, 0);
             glClear(GL_COLOR_BUFFER_BIT);
             SDL_GL_SwapWindow(w->window_);
           });
  };
  if (w->window_ && visual && !presents()) {
    SDL_DestroyWindow(w->window_);
    visual.reset();
    w->window_ = create(std::nullopt);
  }
  if (!w->window_) return std::unexpected(std::string("the window did not open: ") + SDL_GetError());
  if (SDL_GL_MakeCurrent(w->window_, gl_) != 0)
    return std::unexpected(std::string("the window cannot be drawn into: ") + SDL_GetError());
  w->see_through_ = visual.has_value() && x_window_has_alpha(w->window_);
  // Its frames are drawn inside the opener's, which keeps the display's pace.
  SDL_GL_SetSwapInterval(0);
  if (options.resizable && (options.min_width > 0 || options.min_height > 0))
    SDL_SetWindowMinimumSize(w->window_, int(options.min_width * zoom_), int(options.min_height * zoom_));
  if (options.icon && options.icon->width > 0) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(options.icon->pixels.data()), int(options.icon->width), int(options.icon->height), 32,
        int(options.icon->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface) {
      SDL_SetWindowIcon(w->window_, surface);
      SDL_FreeSurface(surface);
    }
  }
  x_keep_above_owner(w->window_, window_);

  ImGui::SetCurrentContext(imgui_);
  ImFontAtlas* const atlas = ImGui::GetIO().Fonts;
  const ImGuiConfigFlags config = ImGui::GetIO().ConfigFlags;
  w->imgui_ = ImGui::CreateContext(atlas);
  ImGui::SetCurrentContext(w->imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags = config;
  if (!ImGui_ImplSDL2_InitForOpenGL(w->window_, gl_))
    return std::unexpected(std::string("the drawing toolkit did not start in the window"));
  w->platform_backend_ = true;
  w->drawer_ = GlDrawer::make();  // the shared context is current
  if (!w->drawer_) return std::unexpected(std::string("the drawing toolkit did not start in the window"));
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // Its repaint requests are its own (the opener draws it only when it has
  // something new to show) and wake the opener's loop.
  w->ctx_ = std::make_unique<UiContext>(w->imgui_, std::make_unique<OpenersTextureStore>(ctx_->textures()));
  set_waker(*w->ctx_);
  w->ctx_->fonts() = ctx_->fonts();
  w->parent_fonts_seen_ = ctx_->fonts_generation();
  watch_x_visibility(w->window_);
  if (!x_show_without_focus(w->window_)) SDL_ShowWindow(w->window_);
  children_.push_back(w.get());
  ctx_->request_repaint();
  return w;
}

float UiWindow::pixels_per_point() const {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  const float display = ww > 0 && dw > 0 ? float(dw) / float(ww) : 1.0f;
  return zoom_ * display;
}

void UiWindow::set_zoom(float zoom) {
  if (!(zoom > 0) || zoom == zoom_) return;
  zoom_ = zoom;
  if (!ctx_->fonts().empty()) install_fonts(*ctx_, pixels_per_point());
  ctx_->request_repaint();
}

// The glyph atlas as one coverage byte a texel, read as (a, a, a, a): the
// premultiplied white every text draw is tinted from. The atlas's own copy
// of the pixels is dropped once the texture has them; a new font set builds
// it again.
void UiWindow::upload_font_texture() {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
  if (!font_texture_) glGenTextures(1, &font_texture_);
  glBindTexture(GL_TEXTURE_2D, font_texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint coverage_everywhere[] = {GL_RED, GL_RED, GL_RED, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, coverage_everywhere);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  atlas->SetTexID(reinterpret_cast<ImTextureID>(std::uintptr_t(font_texture_)));
  atlas->ClearTexData();
  uploaded_fonts_ = ctx_->fonts_generation();
}

bool UiWindow::can_be_seen() const {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  return !covered_ && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

void UiWindow::note_visibility() { ctx_->repaint_handle()->set_visible(can_be_seen()); }

bool UiWindow::wants_frame() const {
  if (had_input_) return true;
  if (!can_be_seen()) return false;
  const auto due = ctx_->repaint_handle()->due();
  return due && *due <= RepaintSignal::Clock::now() + kJoinOpenersFrame;
}

UiWindow* UiWindow::child_for(const SDL_Event& e) const {
  const Uint32 id = event_window_id(e);
  if (id == 0) return nullptr;
  for (UiWindow* child : children_)
    if (SDL_GetWindowID(child->window_) == id) return child;
  return nullptr;
}

void UiWindow::handle(const SDL_Event& e) {
  if (wake_event_ != std::uint32_t(-1) && e.type == wake_event_) return;
  // The window system's own events come only for the covered state.
  if (e.type == SDL_SYSWMEVENT) {
    if (auto covered = x_fully_covered(e, window_); covered && *covered != covered_) {
      covered_ = *covered;
      note_visibility();
      had_input_ |= !covered_;  // uncovered: show what changed meanwhile
    }
    for (UiWindow* child : children_) child->handle(e);
    return;
  }
  // A further window's input goes to its own context (and counts as its
  // own); this window draws the frame that shows it.
  if (UiWindow* child = child_for(e)) {
    ImGuiContext* const keep = ImGui::GetCurrentContext();
    child->handle(e);
    if (keep) ImGui::SetCurrentContext(keep);
    return;
  }
  // Input for a window that is gone (a further window closed while its
  // events were on their way) is nobody's.
  if (const Uint32 id = event_window_id(e); id != 0 && id != SDL_GetWindowID(window_)) return;
  had_input_ = true;
  // Presses, releases, typing and the window's own changes are drawn at
  // once: a press and its release must not fall into one frame. Only pointer
  // motion waits for the display's next refresh.
  if (e.type != SDL_MOUSEMOTION) urgent_input_ = true;
  if (e.type == SDL_QUIT) close_requested_ = true;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
      e.window.windowID == SDL_GetWindowID(window_))
    close_requested_ = true;
  const Uint32 own_id = SDL_GetWindowID(window_);
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.windowID == own_id) {
        pointer_ = ImVec2(float(e.motion.x), float(e.motion.y));
        pointer_inside_ = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.windowID == own_id) {
        pointer_ = ImVec2(float(e.button.x), float(e.button.y));
        pointer_inside_ = true;
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID == own_id) {
        if (e.window.event == SDL_WINDOWEVENT_ENTER) pointer_inside_ = true;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_inside_ = false;
        note_visibility();
      }
      break;
    default:
      break;
  }
  ImGui::SetCurrentContext(imgui_);
  pending_events_.push_back(e);
  if (holds_for_next_frame(e)) {
    hold_key(e);
    return;
  }
  take_key_or_event(e);
}

void UiWindow::hold_key(const SDL_Event& e) {
  held_keys_.push_back(e);
  // What comes after a second press waits with it, in order.
  if (e.type == SDL_KEYDOWN) shortcut_since_frame_ = true;
}

bool UiWindow::holds_for_next_frame(const SDL_Event& e) const {
  // A click after keys that wait for the next frame waits behind them: it
  // acts on the text those keys make (a name typed quickly, then Create).
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) return !held_keys_.empty();
  if (!is_key_event(e)) return false;
  // A shortcut (Ctrl+A) pressed since the last frame: the toolkit reads the
  // modifiers once a frame, so any later key (Shift for the next letter)
  // would make the frame see the shortcut's key without its modifiers. The
  // keys after it wait, in order, for the next frame; so do those after an
  // editing key (is_editing_key).
  if (shortcut_since_frame_) return true;
  const SDL_Keycode sym = e.key.keysym.sym;
  // A key pressed again after its release since the last frame: the frame
  // would see it held all along, not pressed twice. And Ctrl, Alt or Super
  // pressed after text typed since then: the toolkit drops a frame's typed
  // characters while Ctrl is held (the last letters before a Ctrl+V).
  if (e.type == SDL_KEYDOWN)
    return std::find(released_since_frame_.begin(), released_since_frame_.end(), sym) != released_since_frame_.end() ||
           (typed_since_frame_ && is_modifier(sym) && sym != SDLK_LSHIFT && sym != SDLK_RSHIFT);
  if (e.type != SDL_KEYUP) return false;
  return std::find(pressed_since_frame_.begin(), pressed_since_frame_.end(), sym) != pressed_since_frame_.end() ||
         // A modifier let go after a key it modified, both since the last
         // frame (Ctrl+A on a slow frame): the key still counts as modified
         // in the frame that sees it.
         (is_modifier(sym) && !pressed_since_frame_.empty());
}

// A button pressed or let go in this window, as the frame that takes it
// in sees it: where it went down or came up, which a slow frame may find
// the pointer has moved on from.
void UiWindow::take_button(const SDL_Event& e) {
  if (e.button.windowID != SDL_GetWindowID(window_)) return;
  const ImVec2 at(float(e.button.x), float(e.button.y));
  if (e.type == SDL_MOUSEBUTTONUP) {
    release_pointer_ = at;
    return;
  }
  own_buttons_ |= SDL_BUTTON(e.button.button);
  if (!press_pointer_) press_pointer_ = at;
  // Kept from the event itself: a window move must keep the place that was
  // grabbed.
  if (e.button.button == SDL_BUTTON_LEFT) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    primary_press_on_screen_ = ImVec2(float(wx + e.button.x), float(wy + e.button.y));
    ++primary_presses_;
  }
}

void UiWindow::take_key_or_event(const SDL_Event& e) {
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) take_button(e);
  if (e.type == SDL_KEYUP) released_since_frame_.push_back(e.key.keysym.sym);
  if (e.type == SDL_TEXTINPUT) typed_since_frame_ = true;
  if (e.type == SDL_KEYDOWN) {
    pressed_since_frame_.push_back(e.key.keysym.sym);
    if (!is_modifier(e.key.keysym.sym) &&
        ((e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) || is_editing_key(e.key.keysym.sym)))
      shortcut_since_frame_ = true;
  }
  process_event(e, *ctx_);
}

std::optional<ImVec2> UiWindow::pointer_on_screen() const {
  if (auto p = x_server_pointer(window_)) return ImVec2(float(p->x), float(p->y));
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return ImVec2(float(x), float(y));
}

bool UiWindow::primary_button_down() const {
  if (auto p = x_server_pointer(window_)) return p->primary;
  return SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK;
}

bool UiWindow::pump_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  return !close_requested_;
}

void UiWindow::take_queued_events() {
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
}

bool UiWindow::wait_for_frame(std::chrono::milliseconds longest) {
  using Clock = RepaintSignal::Clock;
  // Each call into the system's event queue costs a few system calls, which
  // are dear on a virtual machine: the wait below reads the display's
  // events itself, and the frame that follows takes what it queued without
  // asking the display again.
  events_fresh_ = false;
  for (;;) {
    const auto now = Clock::now();
    // Nothing sooner than the display can show it: the rest of the interval
    // is waited out (events arriving meanwhile are taken in).
    const auto earliest = paced_ ? last_frame_ + frame_interval_ : now;
    auto due = ctx_->repaint_handle()->due();
    const bool own = had_input_ || close_requested_ || (due && *due <= now);
    // The further windows: their input, and the repaints they asked for
    // while they can be seen.
    bool their_input = false, their_urgent = false;
    std::optional<Clock::time_point> their_due;
    for (const UiWindow* child : children_) {
      their_input |= child->had_input_;
      their_urgent |= child->urgent_input_;
      if (!child->can_be_seen()) continue;
      if (const auto d = child->ctx_->repaint_handle()->due(); d && (!their_due || *d < *their_due)) their_due = d;
    }
    if (their_due && (!due || *their_due < *due)) due = their_due;
    if (own || their_input || (their_due && *their_due <= now)) {
      if (close_requested_ || urgent_input_ || their_urgent || now >= earliest) {
        // Input in a further window may change what this one shows (the
        // music button's state); a further window's timer alone does not.
        own_reason_ = own || their_input;
        return true;
      }
      due = earliest;
    }
    auto wait = due ? std::chrono::ceil<std::chrono::milliseconds>(*due - now) : longest;
    wait = std::min(wait, longest);
    SDL_Event e;
    const bool got = SDL_WaitEventTimeout(&e, int(std::min<long long>(wait.count(), 1 << 30)));
    events_fresh_ = true;
    if (got) {
      handle(e);
      take_queued_events();
    } else if (!due) {
      return false;  // waited the longest time without a reason to draw
    }
  }
}

// The frame has seen the presses: the releases held back now count, and
// the next frame shows them.
void UiWindow::release_held_keys() {
  pressed_since_frame_.clear();
  released_since_frame_.clear();
  shortcut_since_frame_ = false;
  typed_since_frame_ = false;
  if (held_keys_.empty()) return;
  std::vector<SDL_Event> queue;
  queue.swap(held_keys_);
  for (const SDL_Event& e : queue) {
    if (holds_for_next_frame(e)) hold_key(e);
    else take_key_or_event(e);
  }
  had_input_ = true;
  // What is still held waits for the frame that sees what was just taken.
  if (!held_keys_.empty()) urgent_input_ = true;
}

std::optional<RgbaPicture> UiWindow::frame(const DrawFn& draw, bool capture) {
  if (!parent_) return draw_frame(draw, capture);
  // A further window is drawn inside its opener's frame, which goes on
  // with its own context and window afterwards.
  ImGuiContext* const keep = ImGui::GetCurrentContext();
  draw_frame(draw, false);
  SDL_GL_MakeCurrent(parent_->window_, gl_);
  if (keep) ImGui::SetCurrentContext(keep);
  return std::nullopt;
}

std::optional<RgbaPicture> UiWindow::draw_frame(const DrawFn& draw, bool capture) {
  ImGui::SetCurrentContext(imgui_);
  SDL_GL_MakeCurrent(window_, gl_);
  // The opener reads the display's events for its further windows.
  if (!parent_) {
    if (events_fresh_) take_queued_events();
    else pump_events();
  }
  events_fresh_ = false;
  last_frame_ = std::chrono::steady_clock::now();
  ++frames_drawn_;
  frame_events_.swap(pending_events_);
  pending_events_.clear();
  had_input_ = false;
  urgent_input_ = false;
  if (parent_) {
    // The opener's atlas and texture, with the glyph set it installed last.
    if (parent_fonts_seen_ != parent_->ctx_->fonts_generation()) {
      ctx_->fonts() = parent_->ctx_->fonts();
      parent_fonts_seen_ = parent_->ctx_->fonts_generation();
    }
  } else if (uploaded_fonts_ != ctx_->fonts_generation() || !font_texture_) {
    upload_font_texture();
  }
  ImGuiIO& io = ImGui::GetIO();
  // The pointer's shape is the one of the window it is over: each context
  // would otherwise set its own over the others'.
  if (parent_ || !children_.empty()) {
    if (SDL_GetMouseFocus() == window_) io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    else io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  }
  ImGui_ImplSDL2_NewFrame();
  // Only the buttons pressed in this window count as held in it.
  const Uint32 held_now = SDL_GetMouseState(nullptr, nullptr);
  const Uint32 button_of[3] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
  for (int b = 0; b < 3; ++b)
    if (!(own_buttons_ & button_of[b])) io.MouseDown[b] = false;
  own_buttons_ &= held_now;
  // Points, not pixels: the zoom scales everything through the framebuffer.
  io.DisplaySize = {io.DisplaySize.x / zoom_, io.DisplaySize.y / zoom_};
  io.DisplayFramebufferScale = {io.DisplayFramebufferScale.x * zoom_, io.DisplayFramebufferScale.y * zoom_};
  // The pointer from this window's own events; a held button keeps it
  // while it strays outside (a drag), as a captured pointer would.
  const bool held = io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2];
  if (pointer_ && (pointer_inside_ || held)) {
    io.MousePos = {pointer_->x / zoom_, pointer_->y / zoom_};
  } else {
    io.MousePos = {-FLT_MAX, -FLT_MAX};
  }
  // On a slow frame the pointer may have moved on since a press (a quick
  // drag off a small grip): the frame that first sees the press sees it
  // where it went down, so it takes what was pressed, and the next frame,
  // drawn at once, has the pointer where it is now.
  // So does the frame that first sees the buttons let go: a quick click on
  // a slow frame still clicks what it was let go on.
  if (const auto press = std::exchange(press_pointer_, std::nullopt); press && pointer_ && (pointer_inside_ || held)) {
    io.MousePos = {press->x / zoom_, press->y / zoom_};
    if (press->x != pointer_->x || press->y != pointer_->y) had_input_ = urgent_input_ = true;
  } else if (release_pointer_ && !held) {
    const ImVec2 release = *std::exchange(release_pointer_, std::nullopt);
    io.MousePos = {release.x / zoom_, release.y / zoom_};
    if (!pointer_inside_ || !pointer_ || release.x != pointer_->x || release.y != pointer_->y)
      had_input_ = urgent_input_ = true;
  }

  // A further window drawn a little ahead of its request (with the opener's
  // frame) has shown what that request asked for.
  if (parent_) ctx_->repaint_handle()->take_due(RepaintSignal::Clock::now() + kJoinOpenersFrame);
  const Uint32 flags = SDL_GetWindowFlags(window_);
  FrameInput input;
  input.time = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
  input.minimized = flags & SDL_WINDOW_MINIMIZED;
  input.focused = flags & SDL_WINDOW_INPUT_FOCUS;
  ctx_->begin_frame(input);
  if (draw) draw(*ctx_);
  ctx_->end_frame();
  capture = capture || std::exchange(capture_asked_, false);

  // A window nobody can see runs its frame (the pages' logic lives in it)
  // but hands nothing to the driver; nor does one drawn only for pictures,
  // outside the frame that is captured, nor one whose frame runs only for
  // its further windows (their timers), which have drawn themselves in it.
  const bool for_others_only = !std::exchange(own_reason_, true);
  if ((!can_be_seen() || draw_captured_frames_only_ || for_others_only) && !capture) {
    ctx_->textures().collect_garbage();
    release_held_keys();
    return std::nullopt;
  }
  ++frames_shown_;
  int fw = 0, fh = 0;
  SDL_GL_GetDrawableSize(window_, &fw, &fh);
  glViewport(0, 0, fw, fh);
  if (see_through_) glClearColor(0, 0, 0, 0);
  else glClearColor(10 / 255.0f, 8 / 255.0f, 5 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The frame's windows as one list (the drawer blends premultiplied
  // colour throughout), its commands joined where that draws the same pixels.
  ImDrawData frame_data = *ImGui::GetDrawData();
  merge_draw_lists(frame_data, *merged_);
  ImDrawList* lists[] = {merged_.get()};
  frame_data.CmdLists = lists;
  frame_data.CmdListsCount = 1;
  frame_data.TotalVtxCount = merged_->VtxBuffer.Size;
  batch_draws(frame_data);
  // A window drawn only for its pictures draws a frame or two: the driver
  // states the cheaper draws need would cost more to compile than they save.
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  if (draw_captured_frames_only_) drawer_->draw(frame_data);
  else drawer_->draw(frame_data, {atlas.TexID, atlas.TexUvWhitePixel});

  std::optional<RgbaPicture> shot;
  if (capture && fw > 0 && fh > 0) {
    RgbaPicture p;
    p.width = std::uint32_t(fw);
    p.height = std::uint32_t(fh);
    // Read straight into the picture and turned over in place: a second
    // buffer of the whole window costs more in fresh pages than the copy.
    p.pixels.resize(std::size_t(fw) * fh * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, p.pixels.data());
    flip_rows_opaque(p);
    shot = std::move(p);
  }
  // A frame drawn only for its picture is not shown either: the first swap
  // alone costs software OpenGL as much as a whole later frame.
  if (!draw_captured_frames_only_) SDL_GL_SwapWindow(window_);
  ctx_->textures().collect_garbage();
  release_held_keys();
  return shot;
}

void UiWindow::run(const DrawFn& draw) {
  while (!close_requested_) {
    if (wait_for_frame()) frame(draw);
  }
}

void UiWindow::minimise() { SDL_MinimizeWindow(window_); }
void UiWindow::restore() { SDL_RestoreWindow(window_); }
void UiWindow::focus() { SDL_RaiseWindow(window_); }

std::expected<void, std::string> write_png_file(const std::string& path, const RgbaPicture& picture) {
  if (picture.width == 0 || picture.height == 0) return std::unexpected(std::string("the picture is empty"));
  const std::optional<std::string> bytes = encode_png_rgba(picture);
  if (!bytes) return std::unexpected(std::string("the picture could not be encoded as PNG"));
  const std::filesystem::path target(path);
  auto written =
      basics::write_file_atomically(target, basics::sibling_tmp_path(target), *bytes, 0644, basics::Flush::NotNeeded);
  if (!written) return std::unexpected(written.error().message());
  return {};
}

}  // namespace brusk::look
