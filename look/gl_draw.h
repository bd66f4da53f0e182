#pragma once
// The frame's draw lists handed to OpenGL 3.3. Under software OpenGL every
// state the driver sees change between two draws costs a copy of its whole
// fragment state, and every vertex array or buffer made anew costs an
// allocation: the program, vertex array and buffers here are made once and
// kept, the buffers at the largest frame's size, and a draw changes only the
// texture or scissor box it needs changed.
#include <imgui.h>

#include <memory>

namespace brusk::look {

// The atlas texel every shape without a picture samples: opaque white,
// read as exactly 1 in each channel.
struct WhiteTexel {
  ImTextureID texture{};
  ImVec2 uv{};
};

class GlDrawer {
 public:
  // Needs the window's OpenGL context current; null when the driver does
  // not build the shaders.
  static std::unique_ptr<GlDrawer> make();
  ~GlDrawer();
  GlDrawer(const GlDrawer&) = delete;
  GlDrawer& operator=(const GlDrawer&) = delete;

  // Draws every list of `data` over the framebuffer bound now, blending
  // premultiplied colour, each command cut to its clip rectangle as the
  // batcher computes it (scissor_box). A callback command is called;
  // ImDrawCallback_ResetRenderState sets the drawer's state again.
  // A command whose every vertex samples `white` is drawn by a program that
  // samples nothing, and its opaque triangles without reading the
  // framebuffer; and no command draws the pixels such a command covers
  // later with an opaque rectangle. The same pixels for far less of a
  // software driver's time.
  void draw(const ImDrawData& data, WhiteTexel white = {});

 private:
  GlDrawer() = default;
  void set_state(const ImDrawData& data, int fb_width, int fb_height);
  unsigned program_ = 0, plain_program_ = 0, vertex_array_ = 0, vertices_ = 0, indices_ = 0;
  int projection_at_ = -1, picture_at_ = -1, plain_projection_at_ = -1;
  long long vertex_capacity_ = 0, index_capacity_ = 0;  // bytes
};

}  // namespace brusk::look
