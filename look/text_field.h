#pragma once
// Text fields that keep any Unicode text whole.
//
// The toolkit's text field holds 16-bit characters (Debian's Dear ImGui is
// built without 32-bit ones), so a character beyond U+FFFF (nearly every
// emoji) typed, pasted or given to a field would come back as U+FFFD. Here
// the field holds each character it cannot keep as a stand-in from the
// private use area: the toolkit keeps a stand-in, moves the cursor over it
// and deletes it as one character, and whatever the field hands back has
// the stand-ins turned into the characters they stand for, byte for byte.
// Characters the fonts draw as nothing (joiners, direction marks,
// variation selectors) are held the same way so that they take no room.
// The stand-ins are a toolkit context's own; typed text reaches a field
// through `take_typed_text`, the clipboard through the context's clipboard
// functions, which this wraps.
//
// A field's text is drawn here, at the places the toolkit gives its
// characters: an emoji as the emoji face draws it, an accent over its
// letter, nothing for a character not to be seen.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "look/emoji.h"
#include "look/ui.h"

namespace brusk::look {

class FieldCharacters {
 public:
  // The stand-ins: the private use area of the first 65,536 characters.
  static constexpr char32_t kFirstStandIn = 0xE000;
  static constexpr char32_t kLastStandIn = 0xF8FF;
  static constexpr std::size_t kMostStandIns = kLastStandIn - kFirstStandIn + 1;
  // What the typed-text queue holds in place of a character taken through
  // the stand-ins: a lone low surrogate, which nothing else puts there.
  static constexpr ImWchar kTypedMark = 0xDFFF;

  FieldCharacters() = default;
  ~FieldCharacters();
  FieldCharacters(const FieldCharacters&) = delete;
  FieldCharacters& operator=(const FieldCharacters&) = delete;

  // Whether the field holds `c` as a stand-in: beyond 16 bits, in the
  // private use area itself, or drawn as nothing and as long as a stand-in.
  static bool needs_stand_in(char32_t c);
  static bool is_stand_in(char32_t c) { return c >= kFirstStandIn && c <= kLastStandIn; }

  // The stand-in of a character, made when it has none; none when all are
  // in use.
  std::optional<char32_t> stand_in_for(char32_t c);
  // The character a stand-in stands for (itself for any other character).
  char32_t original(char32_t c) const;
  // A text as a field holds it. A character that finds no stand-in is
  // U+FFFD in a text to be shown (`to_show`); a paste ends before it.
  enum class Lack { Replace, End };
  std::string to_field(std::string_view text, Lack lack = Lack::Replace);
  // A field's text as it stands for.
  std::string from_field(std::string_view text) const;

  // Called before each toolkit frame: while no field is being edited the
  // stand-ins are given up (the fields' texts are their own again), and
  // the toolkit's undo records, which may hold them, with them.
  void new_frame(ImGuiContext& g);
  // Called after each toolkit frame: the toolkit has let go of the typed
  // characters of this frame.
  void end_frame();

  // A character typed: the toolkit's queue gets it, or the mark with the
  // character kept here in order.
  void take_typed(ImGuiIO& io, char32_t c);
  std::optional<char32_t> next_typed();

  // The clipboard: the context's own functions wrapped, so that a field's
  // paste gets stand-ins and its copy the characters they stand for.
  void wrap_clipboard(ImGuiIO& io);
  void unwrap_clipboard(ImGuiIO& io);
  bool in_field = false;  // a field is being drawn (its paste and copy go through the stand-ins)
  // The field being edited, a hash of the text its caller handed it last
  // frame, and whether typing changed that text then: a caller's text that
  // changed since is taken into the field when there was no typing to
  // answer, or when the caller kept less than was typed.
  ImGuiID followed_field = 0;
  std::size_t followed_text = 0;
  bool followed_typed = false;

  // Around the toolkit's field in `font`: each stand-in takes the width of
  // the character it stands for (nothing for one not to be seen), written
  // into the font's table of widths, which the toolkit measures with.
  void begin_field(ImFont* font, const FontSet& fonts);
  void end_field();
  void set_advances(ImFont* font, const FontSet& fonts);
  // The width of a character in the font's own pixels.
  static float advance_of(char32_t c, const ImFont* font, const FontSet& fonts);
  // Pictures of the emoji the fonts lack, drawn by the emoji face.
  EmojiPictures& pictures() { return pictures_; }

 private:
  static const char* get_clipboard(void* self);
  static void set_clipboard(void* self, const char* text);
  struct Advances {
    std::uint64_t bake = 0;
    std::vector<float> widths;  // per stand-in
  };
  std::unordered_map<const ImFont*, Advances> advances_;
  ImFont* current_font_ = nullptr;
  const FontSet* current_fonts_ = nullptr;
  std::vector<char32_t> originals_;
  std::unordered_map<char32_t, char32_t> stand_ins_;
  std::vector<char32_t> typed_;
  std::size_t typed_next_ = 0;
  const char* (*outer_get_)(void*) = nullptr;
  void (*outer_set_)(void*, const char*) = nullptr;
  void* outer_data_ = nullptr;
  bool wrapped_ = false;
  std::string clipboard_;
  EmojiPictures pictures_;
};

// Typed text (UTF-8, as the window system gives it) for the context's
// fields, in place of the toolkit's own intake.
void take_typed_text(UiContext& ctx, std::string_view utf8);

// Emoji a field draws as the place it writes to draws them (a chat's lines:
// a joined emoji as one picture of the game's), rather than each character
// on its own.
struct FieldEmoji {
  // How many characters from the start of `chars` make one such emoji (0:
  // none there).
  std::function<std::size_t(std::u32string_view chars)> length;
  // Paints that emoji into `square`, in the text's colour where it is
  // drawn as text.
  std::function<void(Painter& painter, std::u32string_view emoji, Rect square, Color32 colour)> paint;
};

// How a field's own text is drawn over the toolkit's field.
struct FieldLook {
  Color32 colour;
  // Drawn here (otherwise the toolkit draws it: a password's stars).
  bool drawn = true;
  // Put in the painted-text records (not a secret's).
  bool recorded = true;
  const FieldEmoji* emoji = nullptr;
};

// The toolkit's one-line field with a hint (`ImGui::InputTextWithHint`)
// over `text`, with the field's callback and flags as the toolkit takes
// them; true when the text changed. The text given to the callback is the
// field's own (with stand-ins). Call it with the field's font pushed.
bool unicode_input(UiContext& ctx, const char* label, const char* hint, std::string& text, ImGuiInputTextFlags flags,
                   ImGuiInputTextCallback callback, void* user_data, const FieldLook& look);
// The same over a buffer of `capacity` bytes (ending in a zero), for texts
// kept in buffers of their own (secrets): the text never grows past it.
// The field's own copy is wiped once drawn.
bool unicode_input(UiContext& ctx, const char* label, const char* hint, char* buffer, std::size_t capacity,
                   ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* user_data, const FieldLook& look);
// The toolkit's field of several lines over `text`.
bool unicode_input_multiline(UiContext& ctx, const char* label, std::string& text, ImVec2 size,
                             ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* user_data,
                             const FieldLook& look);

}  // namespace brusk::look
