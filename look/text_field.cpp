#include "look/text_field.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "look/emoji_face.h"

namespace brusk::look {

namespace {

using basics::append_utf8;

// The most characters one emoji of a chat's table is made of (eight), and
// the presentation selector after it.
constexpr std::size_t kLongestJoinedEmoji = 9;

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// The toolkit's undo records of its one edit state, emptied: they may hold
// stand-ins that no longer stand for anything.
void forget_undo(ImGuiInputTextState& st) {
  std::memset(&st.Stb.undostate, 0, sizeof st.Stb.undostate);
  st.Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
  st.Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
}

}  // namespace

FieldCharacters::~FieldCharacters() { wipe(clipboard_); }

bool FieldCharacters::needs_stand_in(char32_t c) {
  if (c > 0xFFFF || is_stand_in(c)) return true;
  // Only where the stand-in is no longer than the character (three bytes):
  // a field's text never grows by being held.
  return c >= 0x800 && (draws_nothing(c) || is_combining_mark(c));
}

std::optional<char32_t> FieldCharacters::stand_in_for(char32_t c) {
  if (const auto it = stand_ins_.find(c); it != stand_ins_.end()) return it->second;
  if (originals_.size() >= kMostStandIns) return std::nullopt;
  const char32_t s = kFirstStandIn + char32_t(originals_.size());
  originals_.push_back(c);
  stand_ins_.emplace(c, s);
  // A stand-in made while a field is edited takes its room at once.
  if (current_font_ && current_fonts_) set_advances(current_font_, *current_fonts_);
  return s;
}

char32_t FieldCharacters::original(char32_t c) const {
  if (!is_stand_in(c)) return c;
  const std::size_t i = c - kFirstStandIn;
  return i < originals_.size() ? originals_[i] : 0xFFFD;
}

std::string FieldCharacters::to_field(std::string_view text, Lack lack) {
  std::string out;
  out.reserve(text.size());
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const char* at = s;
    const char32_t c = next_character(s, end);
    if (!needs_stand_in(c)) {
      out.append(at, s);
      continue;
    }
    const auto stand_in = stand_in_for(c);
    if (!stand_in && lack == Lack::End) break;
    append_utf8(out, stand_in.value_or(U'\uFFFD'));
  }
  return out;
}

std::string FieldCharacters::from_field(std::string_view text) const {
  std::string out;
  out.reserve(text.size() + text.size() / 3);
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const char* at = s;
    const char32_t c = next_character(s, end);
    if (is_stand_in(c)) append_utf8(out, original(c));
    else out.append(at, s);
  }
  return out;
}

void FieldCharacters::new_frame(ImGuiContext& g) {
  const bool editing = g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
  if (editing || originals_.empty()) return;
  explicit_bzero(originals_.data(), originals_.size() * sizeof(char32_t));
  originals_.clear();
  stand_ins_.clear();
  advances_.clear();
  forget_undo(g.InputTextState);
  // The pictures of the last edit go with them.
  release_emoji_pictures(pictures_);
  pictures_.pictures.clear();
}

void FieldCharacters::take_typed(ImGuiIO& io, char32_t c) {
  if (c == 0) return;
  if (c <= 0xFFFF && !needs_stand_in(c)) {
    io.AddInputCharacter(c);
    return;
  }
  io.InputQueueCharacters.push_back(kTypedMark);
  typed_.push_back(c);
}

std::optional<char32_t> FieldCharacters::next_typed() {
  if (typed_next_ >= typed_.size()) return std::nullopt;
  return typed_[typed_next_++];
}

void FieldCharacters::end_frame() {
  if (!typed_.empty()) explicit_bzero(typed_.data(), typed_.size() * sizeof(char32_t));
  typed_.clear();
  typed_next_ = 0;
}

void FieldCharacters::wrap_clipboard(ImGuiIO& io) {
  if (wrapped_) return;
  outer_get_ = io.GetClipboardTextFn;
  outer_set_ = io.SetClipboardTextFn;
  outer_data_ = io.ClipboardUserData;
  io.GetClipboardTextFn = &FieldCharacters::get_clipboard;
  io.SetClipboardTextFn = &FieldCharacters::set_clipboard;
  io.ClipboardUserData = this;
  wrapped_ = true;
}

void FieldCharacters::unwrap_clipboard(ImGuiIO& io) {
  if (!wrapped_) return;
  if (io.ClipboardUserData == this) {
    io.GetClipboardTextFn = outer_get_;
    io.SetClipboardTextFn = outer_set_;
    io.ClipboardUserData = outer_data_;
  }
  wrapped_ = false;
}

const char* FieldCharacters::get_clipboard(void* self) {
  auto* fc = static_cast<FieldCharacters*>(self);
  const char* outer = fc->outer_get_ ? fc->outer_get_(fc->outer_data_) : nullptr;
  if (!fc->in_field || !outer) return outer;
  wipe(fc->clipboard_);
  fc->clipboard_ = fc->to_field(outer, Lack::End);
  return fc->clipboard_.c_str();
}

void FieldCharacters::set_clipboard(void* self, const char* text) {
  auto* fc = static_cast<FieldCharacters*>(self);
  if (!fc->outer_set_) return;
  if (!fc->in_field || !text) {
    fc->outer_set_(fc->outer_data_, text);
    return;
  }
  std::string real = fc->from_field(text);
  fc->outer_set_(fc->outer_data_, real.c_str());
  wipe(real);
}

float FieldCharacters::advance_of(char32_t c, const ImFont* font, const FontSet& fonts) {
  if (draws_nothing(c) || is_combining_mark(c)) return 0;
  if (c <= 0xFFFF)
    if (const ImFontGlyph* own = font->FindGlyphNoFallback(ImWchar(c))) return own->AdvanceX;
  if (const ImFontGlyph* extra = fonts.find_glyph(font, c)) return extra->AdvanceX;
  if (const auto face = emoji_face_advance(c, font->FontSize)) return *face;
  return font->FallbackAdvanceX;
}

void FieldCharacters::set_advances(ImFont* font, const FontSet& fonts) {
  if (!font) return;
  Advances& known = advances_[font];
  if (known.bake != fonts.bake) known = Advances{fonts.bake, {}};
  while (known.widths.size() < originals_.size())
    known.widths.push_back(advance_of(originals_[known.widths.size()], font, fonts));
  // The toolkit measures a character past its table by the fallback's
  // width: the table is lengthened to the stand-ins in use, once.
  const int needed = int(kFirstStandIn + originals_.size());
  if (originals_.empty()) return;
  if (font->IndexAdvanceX.Size < needed) {
    const int from = font->IndexAdvanceX.Size;
    font->IndexAdvanceX.resize(needed);
    for (int i = from; i < needed; ++i) font->IndexAdvanceX[i] = font->FallbackAdvanceX;
  }
  for (std::size_t i = 0; i < originals_.size(); ++i) font->IndexAdvanceX[int(kFirstStandIn + i)] = known.widths[i];
}

void FieldCharacters::begin_field(ImFont* font, const FontSet& fonts) {
  current_font_ = font;
  current_fonts_ = &fonts;
  in_field = true;
  set_advances(font, fonts);
}

void FieldCharacters::end_field() {
  current_font_ = nullptr;
  current_fonts_ = nullptr;
  in_field = false;
}

void take_typed_text(UiContext& ctx, std::string_view utf8) {
  ImGuiIO& io = ctx.imgui()->IO;
  const char* s = utf8.data();
  const char* end = s + utf8.size();
  while (s < end) ctx.field_characters().take_typed(io, next_character(s, end));
}

namespace {

// Between the toolkit and a field's own callback: typed characters taken
// through the stand-ins, the text kept within a buffer's size, and every
// event the caller asked for handed on.
struct Relay {
  FieldCharacters* fields;
  ImGuiInputTextCallback outer;
  void* outer_data;
  ImGuiInputTextFlags outer_flags;
  std::size_t capacity;  // 0: grows as it needs
};

int hand_on(Relay& r, ImGuiInputTextCallbackData* d) {
  if (!r.outer || !(r.outer_flags & d->EventFlag)) return 0;
  d->UserData = r.outer_data;
  const int result = r.outer(d);
  d->UserData = &r;
  return result;
}

// Deletes from the end what would not fit into `capacity` bytes (with the
// closing zero) once the stand-ins are the characters again.
void keep_within(ImGuiInputTextCallbackData* d, std::size_t capacity, const FieldCharacters& fields) {
  std::size_t length = 0;
  const char* s = d->Buf;
  const char* end = d->Buf + d->BufTextLen;
  while (s < end) {
    const char* at = s;
    const char32_t c = next_character(s, end);
    length += FieldCharacters::is_stand_in(c) ? utf8_length(fields.original(c)) : std::size_t(s - at);
    if (length + 1 > capacity) {
      const int from = int(at - d->Buf);
      d->DeleteChars(from, d->BufTextLen - from);
      return;
    }
  }
}

int relay(ImGuiInputTextCallbackData* d) {
  Relay& r = *static_cast<Relay*>(d->UserData);
  if (d->EventFlag == ImGuiInputTextFlags_CallbackCharFilter && d->EventChar == FieldCharacters::kTypedMark) {
    const auto typed = r.fields->next_typed();
    if (!typed) return 1;
    if (FieldCharacters::needs_stand_in(*typed)) {
      const auto stand_in = r.fields->stand_in_for(*typed);
      if (!stand_in) return 1;
      d->EventChar = ImWchar(*stand_in);
    } else {
      d->EventChar = ImWchar(*typed);
    }
  }
  const int result = hand_on(r, d);
  if (d->EventFlag == ImGuiInputTextFlags_CallbackEdit && r.capacity > 0) keep_within(d, r.capacity, *r.fields);
  return result;
}

// The field's characters as the toolkit holds them.
std::vector<ImWchar> field_characters(std::string_view shown) {
  std::vector<ImWchar> out;
  out.reserve(shown.size());
  const char* s = shown.data();
  const char* end = s + shown.size();
  while (s < end) {
    const char32_t c = next_character(s, end);
    out.push_back(ImWchar(c <= 0xFFFF ? c : 0xFFFD));
  }
  return out;
}

// Where a field's text stands: the draw list, the clip, the pen of its
// first line (before rounding, as the toolkit takes it).
struct FieldPlace {
  ImDrawList* list = nullptr;
  Rect clip;
  ImVec2 start;
};

// The characters a field shows: the edit's own while it is edited, else
// the text given to it.
std::vector<ImWchar> shown_characters(const ImGuiInputTextState* edit, std::string_view shown) {
  if (edit) return {edit->TextW.Data, edit->TextW.Data + std::clamp(edit->CurLenW, 0, edit->TextW.Size)};
  return field_characters(shown);
}

// The cursor's character, while it shows (it blinks as the toolkit's does).
std::optional<int> shown_cursor(const ImGuiInputTextState* edit, bool editable, std::size_t length) {
  if (!edit || !editable) return std::nullopt;
  const bool on = !GImGui->IO.ConfigInputTextCursorBlink || edit->CursorAnim <= 0.0f ||
                  std::fmod(edit->CursorAnim, 1.20f) <= 0.80f;
  if (!on) return std::nullopt;
  return std::clamp(edit->Stb.cursor, 0, int(length));
}

// How many of the field's characters from `at` make one emoji the field
// draws whole (0: none). A line ends any.
std::size_t joined_emoji_length(const FieldCharacters& fields, const FieldEmoji& emoji,
                                const std::vector<ImWchar>& chars, std::size_t at) {
  if (!emoji.length) return 0;
  std::u32string ahead;
  for (std::size_t j = at; j < chars.size() && ahead.size() < kLongestJoinedEmoji; ++j) {
    const char32_t c = fields.original(chars[j]);
    if (c == '\n') break;
    ahead.push_back(c);
  }
  return ahead.empty() ? 0 : std::min(emoji.length(ahead), ahead.size());
}

// The field's text drawn where the toolkit places its characters, each
// the width the toolkit gives it, lines one font size apart; then the
// cursor as the toolkit would draw it, in the text's colour.
void paint_field(UiContext& ctx, FieldCharacters& fields, const FieldPlace& place, std::vector<ImWchar>& chars,
                 ImFont* font, float font_size, const FieldLook& look, std::optional<int> cursor) {
  // A shown secret leaves no copy behind.
  struct Wipe {
    std::vector<ImWchar>& chars;
    ~Wipe() {
      if (!chars.empty()) explicit_bzero(chars.data(), chars.size() * sizeof(ImWchar));
    }
  } wipe_chars{chars};
  if (!place.list || !font || font->FontSize <= 0 || !place.clip.is_positive()) return;
  const float scale = font_size / font->FontSize;
  const ImVec2 origin{std::floor(place.start.x), std::floor(place.start.y)};
  Painter painter(ctx, place.list, place.clip);

  Galley text;
  text.font = FontId{font_size, FontFamily::Proportional};
  text.colour = look.colour;
  text.texture = font->ContainerAtlas->TexID;
  std::string words;
  struct Picture {
    Texture texture;
    Rect rect;
  };
  std::vector<Picture> pictures;
  const int pixels = std::max(1, int(std::lround(font->FontSize)));
  float x = 0, y = 0, widest = 0;
  std::optional<ImVec2> cursor_at;
  // The last letter's pen and width.
  float base_x = 0, base_w = 0;
  bool has_base = false;
  auto quad = [&](const ImFontGlyph* glyph, float left) {
    text.glyphs.push_back({Rect{{left + glyph->X0 * scale, y + glyph->Y0 * scale},
                                {left + glyph->X1 * scale, y + glyph->Y1 * scale}},
                           {glyph->U0, glyph->V0},
                           {glyph->U1, glyph->V1}});
  };
  struct Joined {
    std::u32string emoji;
    Rect square;
  };
  std::vector<Joined> joined;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (cursor && std::size_t(*cursor) == i) cursor_at = ImVec2{x, y};
    const ImWchar w = chars[i];
    const char32_t c = fields.original(w);
    if (const std::size_t n = look.emoji ? joined_emoji_length(fields, *look.emoji, chars, i) : 0; n > 0) {
      // One picture over the room the toolkit gives its characters, at
      // most as large as the lines draw it and never narrower than a letter
      // is high.
      const float left = x;
      Joined one;
      for (std::size_t j = i; j < i + n; ++j) {
        if (cursor && std::size_t(*cursor) == j) cursor_at = ImVec2{x, y};
        one.emoji.push_back(fields.original(chars[j]));
        if (look.recorded) append_utf8(words, fields.original(chars[j]));
        x += font->GetCharAdvance(chars[j]) * scale;
      }
      const float side = std::clamp(x - left, font_size, font_size + 4);
      one.square = Rect::from_center_size({origin.x + (left + x) / 2, origin.y + y + font_size / 2}, {side, side});
      if (painter.is_visible(one.square)) joined.push_back(std::move(one));
      base_x = left;
      base_w = x - left;
      has_base = true;
      i += n - 1;
      continue;
    }
    if (look.recorded) append_utf8(words, c);
    if (c == '\n') {
      widest = std::max(widest, x);
      x = 0;
      y += font_size;
      has_base = false;
      continue;
    }
    const float advance = font->GetCharAdvance(w) * scale;
    if (c == '\r' || draws_nothing(c)) {
      x += advance;
      continue;
    }
    if (is_combining_mark(c)) {
      const ImFontGlyph* mark = c <= 0xFFFF ? font->FindGlyphNoFallback(ImWchar(c)) : nullptr;
      if (mark && mark->Visible && has_base) quad(mark, base_x + (base_w - (mark->X1 - mark->X0) * scale) / 2 - mark->X0 * scale);
      x += advance;
      continue;
    }
    const ImFontGlyph* glyph = c <= 0xFFFF ? font->FindGlyphNoFallback(ImWchar(c)) : nullptr;
    if (!glyph) glyph = ctx.fonts().find_glyph(font, c);
    if (!glyph && emoji_face_has(c)) {
      std::string one;
      append_utf8(one, c);
      if (Texture picture = emoji_text_picture(fields.pictures(), ctx, one, pixels)) {
        const ImVec2 size{float(picture->width) * scale, float(picture->height) * scale};
        const Rect at = Rect::from_center_size({origin.x + x + advance / 2, origin.y + y + font_size / 2}, size);
        if (painter.is_visible(at)) pictures.push_back({picture, at});
      }
    } else {
      if (!glyph) glyph = font->FallbackGlyph;
      if (glyph && glyph->Visible) quad(glyph, x);
    }
    base_x = x;
    base_w = advance;
    has_base = true;
    x += advance;
  }
  if (cursor && std::size_t(*cursor) >= chars.size()) cursor_at = ImVec2{x, y};
  text.text = std::move(words);
  text.size = {std::max(widest, x), y + font_size};
  painter.galley(origin, text);
  for (const Picture& p : pictures) painter.image(p.texture, p.rect, {{0, 0}, {1, 1}}, look.colour);
  for (const Joined& j : joined) look.emoji->paint(painter, j.emoji, j.square, look.colour);
  if (!text.text.empty()) wipe(text.text);
  if (!cursor_at) return;
  const float cx = std::floor(place.start.x + cursor_at->x);
  const float cy = std::floor(place.start.y + cursor_at->y + font_size);
  painter.line_segment({cx, cy - font_size + 0.5f}, {cx, cy - 1.5f}, 1, look.colour);
}

// The one-line field just drawn: its text over the toolkit's frame.
void paint_line_field(UiContext& ctx, FieldCharacters& fields, ImGuiID id, ImFont* font, float font_size,
                      std::string_view shown, const FieldLook& look, bool editable) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  if (!window) return;
  const Rect frame{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  const ImGuiInputTextState* st = ImGui::GetInputTextState(id);
  const ImGuiInputTextState* edit = st && g.ActiveId == id ? st : nullptr;
  std::vector<ImWchar> chars = shown_characters(edit, shown);
  const ImVec2 padding = g.Style.FramePadding;
  const float scroll = edit ? edit->ScrollX : 0.0f;
  const FieldPlace place{window->DrawList, Rect{window->ClipRect.Min, window->ClipRect.Max}.intersect(frame),
                         {frame.min.x + padding.x - scroll, frame.min.y + padding.y}};
  paint_field(ctx, fields, place, chars, font, font_size, look, shown_cursor(edit, editable, chars.size()));
}

// A field being edited works on its own copy of the text. When the caller
// changed the text since the last frame (a sent line that came back and
// left the box, a line put back), the copy takes the caller's text, with the
// cursor at its end; otherwise the field would go on showing, and on the
// next key hand back, the text as it was. A caller that answers the typing
// itself with a text no shorter than what was typed (a colour code put in
// its long form as it is typed) is not followed: the field goes on with
// what is being typed, as the toolkit's own fields do. One that kept less
// than was typed (a name cut to its most characters, a change refused) is:
// a field never shows more than its caller keeps.
void follow_callers_text(FieldCharacters& fields, ImGuiID id, std::string_view shown) {
  ImGuiContext& g = *GImGui;
  ImGuiInputTextState& st = g.InputTextState;
  if (g.ActiveId != id || st.ID != id || st.TextW.Size == 0) {
    if (fields.followed_field == id) fields.followed_field = 0;
    return;
  }
  const std::size_t now = std::hash<std::string_view>{}(shown);
  // In its first frame with the keyboard the field holds the text it was
  // given a frame before: a change since then is the caller's too.
  const bool changed = fields.followed_field != id || fields.followed_text != now;
  const bool typed = fields.followed_field == id && fields.followed_typed;
  fields.followed_field = id;
  fields.followed_text = now;
  fields.followed_typed = false;
  if (!changed && !typed) return;
  // Both as the toolkit reads a text in, so that bytes it would read
  // differently never count as a change.
  ImVector<ImWchar> wanted;
  wanted.resize(int(shown.size()) + 1);
  const int length = ImTextStrFromUtf8(wanted.Data, wanted.Size, shown.data(), shown.data() + shown.size());
  const int held = std::clamp(st.CurLenW, 0, st.TextW.Size);
  if (held == length && std::equal(wanted.Data, wanted.Data + length, st.TextW.Data)) return;
  // After typing, the caller's text is its answer to it (which may be the
  // text it had before, a change refused).
  if (typed && length >= held) return;
  st.TextW.swap(wanted);
  if (wanted.Size > 0) explicit_bzero(wanted.Data, std::size_t(wanted.Size) * sizeof(ImWchar));
  st.CurLenW = length;
  st.CurLenA = ImTextCountUtf8BytesFromStr(st.TextW.Data, st.TextW.Data + length);
  st.TextAIsValid = false;
  st.Stb.cursor = st.Stb.select_start = st.Stb.select_end = st.CurLenW;
  st.CursorFollow = true;
  forget_undo(st);
}

struct FieldScope {
  FieldCharacters& fields;
  FieldScope(FieldCharacters& f, ImFont* font, const FontSet& fonts) : fields(f) { fields.begin_field(font, fonts); }
  ~FieldScope() { fields.end_field(); }
};

}  // namespace

bool unicode_input(UiContext& ctx, const char* label, const char* hint, std::string& text, ImGuiInputTextFlags flags,
                   ImGuiInputTextCallback callback, void* user_data, const FieldLook& look) {
  FieldCharacters& fields = ctx.field_characters();
  ImFont* font = ImGui::GetFont();
  const float font_size = ImGui::GetFontSize();
  const bool password = (flags & ImGuiInputTextFlags_Password) != 0;
  const bool drawn = look.drawn && !password;
  std::string shown = fields.to_field(text);
  // A password's text is never followed: no trace of it is kept here.
  if (!password) follow_callers_text(fields, ImGui::GetID(label), shown);
  Relay r{&fields, callback, user_data, flags, 0};
  bool changed = false;
  {
    FieldScope scope(fields, font, ctx.fonts());
    // The toolkit draws the field, its selection and hint; the text and
    // cursor are drawn here.
    if (drawn) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    changed = ImGui::InputTextWithHint(label, hint, &shown, flags | ImGuiInputTextFlags_CallbackCharFilter, &relay, &r);
    if (drawn) ImGui::PopStyleColor();
  }
  if (changed) text = fields.from_field(shown);
  if (fields.followed_field == ImGui::GetItemID()) fields.followed_typed = changed;
  if (drawn)
    paint_line_field(ctx, fields, ImGui::GetItemID(), font, font_size, shown, look,
                     (flags & ImGuiInputTextFlags_ReadOnly) == 0);
  return changed;
}

bool unicode_input(UiContext& ctx, const char* label, const char* hint, char* buffer, std::size_t capacity,
                   ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* user_data, const FieldLook& look) {
  if (!buffer || capacity == 0) return false;
  FieldCharacters& fields = ctx.field_characters();
  ImFont* font = ImGui::GetFont();
  const float font_size = ImGui::GetFontSize();
  const bool password = (flags & ImGuiInputTextFlags_Password) != 0;
  const bool drawn = look.drawn && !password;
  // The field's own copy, never longer than the text (a stand-in is at most
  // as long as the character it stands for).
  std::string shown = fields.to_field(std::string_view(buffer, strnlen(buffer, capacity - 1)));
  std::string copy(capacity, '\0');
  std::memcpy(copy.data(), shown.data(), std::min(shown.size(), capacity - 1));
  Relay r{&fields, callback, user_data, flags, capacity};
  bool changed = false;
  {
    FieldScope scope(fields, font, ctx.fonts());
    if (drawn) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    changed = ImGui::InputTextWithHint(label, hint, copy.data(), capacity,
                                       flags | ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit,
                                       &relay, &r);
    if (drawn) ImGui::PopStyleColor();
  }
  const std::string_view now(copy.data(), strnlen(copy.data(), capacity - 1));
  if (changed) {
    std::string real = fields.from_field(now);
    const std::size_t n = std::min(real.size(), capacity - 1);
    std::memcpy(buffer, real.data(), n);
    std::memset(buffer + n, 0, capacity - n);
    wipe(real);
  }
  if (drawn)
    paint_line_field(ctx, fields, ImGui::GetItemID(), font, font_size, now, look,
                     (flags & ImGuiInputTextFlags_ReadOnly) == 0);
  explicit_bzero(copy.data(), copy.size());
  wipe(shown);
  return changed;
}

bool unicode_input_multiline(UiContext& ctx, const char* label, std::string& text, ImVec2 size,
                             ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* user_data,
                             const FieldLook& look) {
  FieldCharacters& fields = ctx.field_characters();
  ImFont* font = ImGui::GetFont();
  const float font_size = ImGui::GetFontSize();
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImGuiID id = ImGui::GetID(label);
  std::string shown = fields.to_field(text);
  Relay r{&fields, callback, user_data, flags, 0};
  bool changed = false;
  {
    FieldScope scope(fields, font, ctx.fonts());
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    changed = ImGui::InputTextMultiline(label, &shown, size, flags | ImGuiInputTextFlags_CallbackCharFilter, &relay, &r);
    ImGui::PopStyleColor();
  }
  if (changed) text = fields.from_field(shown);
  // The toolkit draws the lines in a child window of its own, named after
  // the field, whose scrolling moves them.
  const std::string child_name = fmt::format("{}/{}_{:08X}", parent->Name, label, id);
  ImGuiWindow* child = ImGui::FindWindowByName(child_name.c_str());
  if (!child || child->Hidden) return changed;
  const ImGuiContext& g = *GImGui;
  const ImGuiInputTextState* st = ImGui::GetInputTextState(id);
  const ImGuiInputTextState* edit = st && g.ActiveId == id ? st : nullptr;
  std::vector<ImWchar> chars = shown_characters(edit, shown);
  const FieldPlace place{child->DrawList, Rect{child->ClipRect.Min, child->ClipRect.Max},
                         {child->DC.CursorStartPos.x + g.Style.FramePadding.x - (edit ? edit->ScrollX : 0.0f),
                          child->DC.CursorStartPos.y + g.Style.FramePadding.y}};
  paint_field(ctx, fields, place, chars, font, font_size, look,
              shown_cursor(edit, (flags & ImGuiInputTextFlags_ReadOnly) == 0, chars.size()));
  return changed;
}

}  // namespace brusk::look
