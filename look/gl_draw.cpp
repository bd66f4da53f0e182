#include "look/gl_draw.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>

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

// Room for the next frames too: a buffer grown by a little each frame would
// be made anew each frame.
GLsizeiptr grown(GLsizeiptr needed) { return needed + needed / 2; }

}  // namespace

std::unique_ptr<GlDrawer> GlDrawer::make() {
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader) : 0;
  if (!fs) {
    if (vs) glDeleteShader(vs);
    return nullptr;
  }
  std::unique_ptr<GlDrawer> d(new GlDrawer());
  d->program_ = glCreateProgram();
  glAttachShader(d->program_, vs);
  glAttachShader(d->program_, fs);
  glLinkProgram(d->program_);
  glDetachShader(d->program_, vs);
  glDetachShader(d->program_, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = GL_FALSE;
  glGetProgramiv(d->program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return nullptr;
  d->projection_at_ = glGetUniformLocation(d->program_, "projection");
  d->picture_at_ = glGetUniformLocation(d->program_, "picture");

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
  glUseProgram(program_);
  glUniformMatrix4fv(projection_at_, 1, GL_FALSE, projection);
  glUniform1i(picture_at_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
}

void GlDrawer::draw(const ImDrawData& data) {
  const int fb_width = int(data.DisplaySize.x * data.FramebufferScale.x);
  const int fb_height = int(data.DisplaySize.y * data.FramebufferScale.y);
  if (fb_width <= 0 || fb_height <= 0) return;
  set_state(data, fb_width, fb_height);
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  // Whatever the textures' uploads left bound is unknown to the first draw.
  bool bound = false;
  ImTextureID texture{};
  GLint sx = 0, sy = 0;
  GLsizei sw = -1, sh = -1;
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
    if (vertex_bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, list.VtxBuffer.Data);
    if (index_bytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_bytes, list.IdxBuffer.Data);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState) set_state(data, fb_width, fb_height);
        else cmd.UserCallback(&list, &cmd);
        bound = false;
        sw = -1;
        continue;
      }
      if (cmd.ElemCount == 0) continue;
      // The clip rectangle in framebuffer pixels, rows counted from the
      // bottom; truncated, as scissor_box expects.
      const ImVec2 lo((cmd.ClipRect.x - off.x) * scale.x, (cmd.ClipRect.y - off.y) * scale.y);
      const ImVec2 hi((cmd.ClipRect.z - off.x) * scale.x, (cmd.ClipRect.w - off.y) * scale.y);
      if (hi.x <= lo.x || hi.y <= lo.y) continue;
      const GLint x = GLint(lo.x), y = GLint(float(fb_height) - hi.y);
      const GLsizei w = GLsizei(hi.x - lo.x), h = GLsizei(hi.y - lo.y);
      if (x != sx || y != sy || w != sw || h != sh) {
        glScissor(x, y, w, h);
        sx = x, sy = y, sw = w, sh = h;
      }
      if (!bound || cmd.GetTexID() != texture) {
        texture = cmd.GetTexID();
        glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<std::uintptr_t>(texture)));
        bound = true;
      }
      glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(cmd.ElemCount), kIndexType,
                               reinterpret_cast<const void*>(std::uintptr_t(cmd.IdxOffset) * sizeof(ImDrawIdx)),
                               GLint(cmd.VtxOffset));
    }
  }
  // The next frame's clear covers the whole framebuffer.
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace brusk::look
