#include "look/gl_draw.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brusk::look {
namespace {

constexpr const char* kVertexShader = R"(#version 330 core
uniform mat4 projection;
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;
out vec2 frag_uv;
out vec4 frag_colour;
void main() {
  frag_uv = uv;
  frag_colour = colour;
  gl_Position = projection * vec4(position.xy, 0, 1);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D picture;
in vec2 frag_uv;
in vec4 frag_colour;
layout(location = 0) out vec4 out_colour;
void main() {
  out_colour = frag_colour * texture(picture, frag_uv.st);
}
)";

// Shapes without a picture: the colour alone, with nothing sampled. The
// coordinates are still read (the test is never true): without them the
// driver interpolates the colour otherwise, and gradients come out a unit
// apart here and there from the picture program's.
constexpr const char* kPlainFragmentShader = R"(#version 330 core
in vec2 frag_uv;
in vec4 frag_colour;
layout(location = 0) out vec4 out_colour;
void main() {
  out_colour = frag_uv.x < -1e30 ? vec4(0) : frag_colour;
}
)";

GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint link(GLuint vs, GLuint fs) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Whether every vertex the command draws samples the white texel.
bool samples_only(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 uv) {
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
  for (unsigned i = 0; i < cmd.ElemCount; ++i) {
    const ImVec2 t = vtx[idx[i]].uv;
    if (t.x != uv.x || t.y != uv.y) return false;
  }
  return true;
}

bool opaque_of_one_colour(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c) {
  return (a.col & IM_COL32_A_MASK) == IM_COL32_A_MASK && b.col == a.col && c.col == a.col;
}

// A run of triangles drawn with a cheaper state is worth a draw call of its
// own once it covers about one of the software rasterizer's 64 x 64 tiles;
// shorter runs are left to the command's other draws, where they come out
// the same.
constexpr float kRunPixels = 64 * 64;

// Draws the command's triangles in order as `draw(first, count, cheap)`
// (in indices): runs of triangles `cheap` says yes to, each of at least
// `least_area`, with `cheap` true, and what lies between them with false.
template <class Cheap, class Draw>
void draw_in_runs(const ImDrawList& list, const ImDrawCmd& cmd, float least_area, Cheap cheap, Draw draw) {
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
  unsigned rest_from = 0, run_from = 0;
  float run_area = 0;
  const auto end_run = [&](unsigned at) {
    if (run_area >= least_area) {
      if (run_from > rest_from) draw(rest_from, run_from - rest_from, false);
      draw(run_from, at - run_from, true);
      rest_from = at;
    }
    run_area = 0;
  };
  for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
    const ImDrawVert &a = vtx[idx[i]], &b = vtx[idx[i + 1]], &c = vtx[idx[i + 2]];
    if (!cheap(a, b, c)) {
      end_run(i);
      run_from = i + 3;
      continue;
    }
    run_area += std::abs((b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y)) / 2;
  }
  end_run(cmd.ElemCount);
  if (cmd.ElemCount > rest_from) draw(rest_from, cmd.ElemCount - rest_from, false);
}

using Box = GlDrawer::Box;
using Cover = GlDrawer::Cover;

Box intersection(const Box& a, const Box& b) {
  const GLint x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const GLint x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Covers worth cutting out of the commands before them: at least this many
// pixels each, and no more of them than this in a frame (each can cut a
// command into more draws).
constexpr long long kCoverPixels = 128 * 128;
constexpr std::size_t kMostCovers = 4;
constexpr std::size_t kMostPieces = 12;

// The pixels whose centres lie inside the rectangle from `lo` to `hi`
// (framebuffer pixels, rows from the top) by more than the rasterizer's
// rounding of a vertex, as a box with rows from the bottom.
Box pixels_inside(ImVec2 lo, ImVec2 hi, int fb_height) {
  constexpr float margin = 1.0f / 16;
  const int x0 = int(std::floor(lo.x - 0.5f + margin)) + 1, x1 = int(std::ceil(hi.x - 0.5f - margin)) - 1;
  const int y0 = int(std::floor(lo.y - 0.5f + margin)) + 1, y1 = int(std::ceil(hi.y - 0.5f - margin)) - 1;
  return {x0, fb_height - 1 - y1, x1 - x0 + 1, y1 - y0 + 1};
}

// Whether the two triangles of `v` (three vertices each) are the two halves
// of one axis-aligned rectangle, cut along a diagonal; its corners then in
// lo, hi.
bool halves_of_a_rectangle(const ImDrawVert* const (&v)[6], ImVec2& lo, ImVec2& hi) {
  lo = hi = v[0]->pos;
  for (const ImDrawVert* p : v) {
    lo = {std::min(lo.x, p->pos.x), std::min(lo.y, p->pos.y)};
    hi = {std::max(hi.x, p->pos.x), std::max(hi.y, p->pos.y)};
  }
  if (!(lo.x < hi.x && lo.y < hi.y)) return false;
  // Every vertex on a corner, the three of each triangle on three
  // different corners, and the corner each leaves out opposite the other's.
  int missing[2] = {};
  for (int t = 0; t < 2; ++t) {
    int corners = 0;
    for (int k = 0; k < 3; ++k) {
      const ImVec2 p = v[3 * t + k]->pos;
      if ((p.x != lo.x && p.x != hi.x) || (p.y != lo.y && p.y != hi.y)) return false;
      corners |= 1 << ((p.x == hi.x ? 1 : 0) | (p.y == hi.y ? 2 : 0));
    }
    if (std::popcount(unsigned(corners)) != 3) return false;
    missing[t] = std::countr_zero(unsigned(~corners & 15));
  }
  return (missing[0] ^ missing[1]) == 3;
}

// Mesa's GL thread (Mesa 22) copies a buffer upload of a few kilobytes into its
// queue and goes on; a larger one makes the caller wait until the thread
// has run everything queued before it, then copies on the caller's thread.
constexpr GLsizeiptr kUploadPiece = 4096;
void upload_in_pieces(GLenum target, GLsizeiptr bytes, const void* data) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (GLsizeiptr at = 0; at < bytes; at += kUploadPiece)
    glBufferSubData(target, at, std::min(kUploadPiece, bytes - at), p + at);
}

// Room for the next frames too: a buffer grown by a little each frame would
// be made anew each frame.
GLsizeiptr grown(GLsizeiptr needed) { return needed + needed / 2; }

}  // namespace

std::unique_ptr<GlDrawer> GlDrawer::make() {
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader) : 0;
  const GLuint plain_fs = fs ? compile(GL_FRAGMENT_SHADER, kPlainFragmentShader) : 0;
  std::unique_ptr<GlDrawer> d(new GlDrawer());
  if (plain_fs) {
    d->program_ = link(vs, fs);
    d->plain_program_ = link(vs, plain_fs);
  }
  for (const GLuint shader : {vs, fs, plain_fs})
    if (shader) glDeleteShader(shader);
  if (!d->program_ || !d->plain_program_) return nullptr;
  d->projection_at_ = glGetUniformLocation(d->program_, "projection");
  d->picture_at_ = glGetUniformLocation(d->program_, "picture");
  d->plain_projection_at_ = glGetUniformLocation(d->plain_program_, "projection");

  glGenVertexArrays(1, &d->vertex_array_);
  glGenBuffers(1, &d->vertices_);
  glGenBuffers(1, &d->indices_);
  glBindVertexArray(d->vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, d->vertices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->indices_);  // kept by the vertex array
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);
  return d;
}

GlDrawer::~GlDrawer() {
  if (vertices_) glDeleteBuffers(1, &vertices_);
  if (indices_) glDeleteBuffers(1, &indices_);
  if (vertex_array_) glDeleteVertexArrays(1, &vertex_array_);
  if (program_) glDeleteProgram(program_);
  if (plain_program_) glDeleteProgram(plain_program_);
}

void GlDrawer::set_state(const ImDrawData& data, int fb_width, int fb_height) {
  // Premultiplied alpha throughout: colours and textures carry their alpha
  // in their channels, and a colour of alpha 0 adds itself.
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_PRIMITIVE_RESTART);
  glEnable(GL_SCISSOR_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(0, 0, fb_width, fb_height);
  // The display's rectangle onto clip space, top row up (glOrtho's matrix
  // with near -1 and far 1), column by column.
  const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
  const float projection[16] = {
      2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, -(r + l) / (r - l), -(t + b) / (t - b), 0, 1,
  };
  glUseProgram(plain_program_);
  glUniformMatrix4fv(plain_projection_at_, 1, GL_FALSE, projection);
  glUseProgram(program_);
  glUniformMatrix4fv(projection_at_, 1, GL_FALSE, projection);
  glUniform1i(picture_at_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
}

void GlDrawer::draw(const ImDrawData& data, WhiteTexel white) {
  const int fb_width = int(data.DisplaySize.x * data.FramebufferScale.x);
  const int fb_height = int(data.DisplaySize.y * data.FramebufferScale.y);
  if (fb_width <= 0 || fb_height <= 0) return;
  set_state(data, fb_width, fb_height);
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  const float run_area = kRunPixels / (scale.x * scale.y);  // in display units
  constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  // Whatever the textures' uploads left bound is unknown to the first draw.
  bool bound = false;
  ImTextureID texture{};
  bool plain = false, blending = true;
  GLint sx = 0, sy = 0;
  GLsizei sw = -1, sh = -1;
  // A command's clip rectangle in framebuffer pixels; truncated, as
  // scissor_box expects.
  const auto scissor_of = [&](const ImDrawCmd& cmd) {
    const ImVec2 lo((cmd.ClipRect.x - off.x) * scale.x, (cmd.ClipRect.y - off.y) * scale.y);
    const ImVec2 hi((cmd.ClipRect.z - off.x) * scale.x, (cmd.ClipRect.w - off.y) * scale.y);
    if (hi.x <= lo.x || hi.y <= lo.y) return Box{};
    return Box{GLint(lo.x), GLint(float(fb_height) - hi.y), GLsizei(hi.x - lo.x), GLsizei(hi.y - lo.y)};
  };
  auto& plain_of = plain_of_;
  auto& covers = covers_;
  auto& pieces = pieces_;
  auto& next_pieces = next_pieces_;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    const auto vertex_bytes = GLsizeiptr(list.VtxBuffer.Size) * GLsizeiptr(sizeof(ImDrawVert));
    const auto index_bytes = GLsizeiptr(list.IdxBuffer.Size) * GLsizeiptr(sizeof(ImDrawIdx));
    if (vertex_bytes > vertex_capacity_) {
      vertex_capacity_ = grown(vertex_bytes);
      glBufferData(GL_ARRAY_BUFFER, vertex_capacity_, nullptr, GL_STREAM_DRAW);
    }
    if (index_bytes > index_capacity_) {
      index_capacity_ = grown(index_bytes);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_capacity_, nullptr, GL_STREAM_DRAW);
    }
    upload_in_pieces(GL_ARRAY_BUFFER, vertex_bytes, list.VtxBuffer.Data);
    upload_in_pieces(GL_ELEMENT_ARRAY_BUFFER, index_bytes, list.IdxBuffer.Data);
    const auto draw_elements = [&](const ImDrawCmd& cmd, unsigned first, unsigned count, bool blend) {
      if (blend != blending) {
        if (blend) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        blending = blend;
      }
      glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(count), kIndexType,
                               reinterpret_cast<const void*>(std::uintptr_t(cmd.IdxOffset + first) * sizeof(ImDrawIdx)),
                               GLint(cmd.VtxOffset));
    };
    // Which commands sample only the white texel, and the opaque
    // rectangles among them that earlier commands need not draw under. A frame with a callback (which may do
    // anything between commands) is drawn whole.
    plain_of.assign(std::size_t(list.CmdBuffer.Size), 0);
    covers.clear();
    bool callbacks = false;
    for (int k = 0; k < list.CmdBuffer.Size; ++k) {
      const ImDrawCmd& cmd = list.CmdBuffer[k];
      callbacks = callbacks || cmd.UserCallback;
      if (cmd.UserCallback || cmd.ElemCount == 0 || !white.texture || cmd.GetTexID() != white.texture ||
          !samples_only(list, cmd, white.uv))
        continue;
      plain_of[std::size_t(k)] = 1;
      const Box clip = scissor_of(cmd);
      const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
      for (unsigned i = 0; i + 5 < cmd.ElemCount; i += 3) {
        const ImDrawVert* const v[6] = {&vtx[idx[i]],     &vtx[idx[i + 1]], &vtx[idx[i + 2]],
                                        &vtx[idx[i + 3]], &vtx[idx[i + 4]], &vtx[idx[i + 5]]};
        // Opaque at every vertex, so at every pixel whatever the colours:
        // blended or not, what lay under it is gone.
        ImU32 alpha = IM_COL32_A_MASK;
        for (const ImDrawVert* p : v) alpha &= p->col;
        ImVec2 lo, hi;
        if ((alpha & IM_COL32_A_MASK) != IM_COL32_A_MASK || !halves_of_a_rectangle(v, lo, hi)) continue;
        const ImVec2 plo((lo.x - off.x) * scale.x, (lo.y - off.y) * scale.y);
        const ImVec2 phi((hi.x - off.x) * scale.x, (hi.y - off.y) * scale.y);
        const Box box = intersection(pixels_inside(plo, phi, fb_height), clip);
        if (!box.empty() && (long long)box.w * box.h >= kCoverPixels) covers.push_back({k, box});
        i += 3;
      }
    }
    if (callbacks) covers.clear();
    if (covers.size() > kMostCovers) {
      std::partial_sort(covers.begin(), covers.begin() + kMostCovers, covers.end(), [](const Cover& a, const Cover& b) {
        return (long long)a.box.w * a.box.h > (long long)b.box.w * b.box.h;
      });
      covers.resize(kMostCovers);
    }
    for (int k = 0; k < list.CmdBuffer.Size; ++k) {
      const ImDrawCmd& cmd = list.CmdBuffer[k];
      if (cmd.UserCallback) {
        // A callback finds the state set_state leaves: the picture
        // program, blending on.
        if (plain) glUseProgram(program_);
        if (!blending) glEnable(GL_BLEND);
        plain = false;
        blending = true;
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState) set_state(data, fb_width, fb_height);
        else cmd.UserCallback(&list, &cmd);
        bound = false;
        sw = -1;
        continue;
      }
      if (cmd.ElemCount == 0) continue;
      const Box clip = scissor_of(cmd);
      if (clip.empty()) continue;
      // The clip less what opaque rectangles drawn later cover. Only
      // commands without a picture are cut: commands with one, cut, cost
      // the software driver about 2 MB more (its state for each piece).
      const bool plain_cmd = plain_of[std::size_t(k)] != 0;
      pieces.assign(1, clip);
      for (const Cover& cover : covers) {
        if (!plain_cmd || cover.command <= k) continue;
        next_pieces.clear();
        for (const Box& p : pieces) {
          const Box o = intersection(p, cover.box);
          if (o.empty()) {
            next_pieces.push_back(p);
            continue;
          }
          const Box around[4] = {{p.x, p.y, p.w, o.y - p.y},                                  // below
                                 {p.x, o.y + o.h, p.w, p.y + p.h - (o.y + o.h)},              // above
                                 {p.x, o.y, o.x - p.x, o.h},                                  // left
                                 {o.x + o.w, o.y, p.x + p.w - (o.x + o.w), o.h}};             // right
          for (const Box& a : around)
            if (!a.empty()) next_pieces.push_back(a);
        }
        pieces.swap(next_pieces);
      }
      if (pieces.size() > kMostPieces) pieces.assign(1, clip);
      if (plain_cmd != plain) {
        glUseProgram(plain_cmd ? plain_program_ : program_);
        plain = plain_cmd;
      }
      if (!plain_cmd && (!bound || cmd.GetTexID() != texture)) {
        texture = cmd.GetTexID();
        glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<std::uintptr_t>(texture)));
        bound = true;
      }
      for (const Box& piece : pieces) {
        if (piece.x != sx || piece.y != sy || piece.w != sw || piece.h != sh) {
          glScissor(piece.x, piece.y, piece.w, piece.h);
          sx = piece.x, sy = piece.y, sw = piece.w, sh = piece.h;
        }
        if (!plain_cmd) {
          draw_elements(cmd, 0, cmd.ElemCount, true);
          continue;
        }
        // Runs of opaque triangles of one colour each replace what lies
        // under them: they need not read it. The rest is blended, in the
        // command's order; so are opaque gradients, which the driver rounds
        // otherwise when it does not blend (a unit apart here and there).
        draw_in_runs(list, cmd, run_area, opaque_of_one_colour,
                     [&](unsigned first, unsigned count, bool opaque) { draw_elements(cmd, first, count, !opaque); });
      }
    }
  }
  if (!blending) glEnable(GL_BLEND);
  if (plain) glUseProgram(program_);
  // The next frame's clear covers the whole framebuffer.
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace brusk::look
