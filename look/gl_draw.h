#pragma once
// The frame's draw lists handed to OpenGL 3.3. Under software OpenGL every
// state the driver sees change between two draws costs a copy of its whole
// fragment state, and every vertex array or buffer made anew costs an
// allocation: the program, vertex array and buffers here are made once and
// kept, the buffers at the largest frame's size, and a draw changes only the
// texture or scissor box it needs changed.
#include <imgui.h>

#include <memory>
#include <vector>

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
  // framebuffer; and such commands do not draw the pixels an opaque
  // rectangle of such a command drawn later covers. The same pixels for far
  // less of a software driver's time.
  void draw(const ImDrawData& data, WhiteTexel white = {});

  // A pixel box of the framebuffer, rows counted from the bottom as
  // glScissor takes them; empty when w or h is not above 0.
  struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
  };
  // An opaque rectangle a later command draws over the pixels of `box`
  // whatever lies under them: what commands before it draw there is never
  // seen.
  struct Cover {
    int command = 0;  // its place in the list
    Box box;
  };

 private:
  GlDrawer() = default;
  void set_state(const ImDrawData& data, int fb_width, int fb_height);
  unsigned program_ = 0, plain_program_ = 0, vertex_array_ = 0, vertices_ = 0, indices_ = 0;
  int projection_at_ = -1, picture_at_ = -1, plain_projection_at_ = -1;
  long long vertex_capacity_ = 0, index_capacity_ = 0;  // bytes
  // The frame's own working lists, kept: allocations each frame would
  // interleave with the driver's.
  std::vector<unsigned char> plain_of_;
  std::vector<Cover> covers_;
  std::vector<Box> pieces_, next_pieces_;
};

}  // namespace brusk::look
