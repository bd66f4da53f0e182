// Text as players write it: laid out composed, with the characters that are
// not to be seen left out and accents over their letters; cut to a width
// with an ellipsis; and kept whole by the text fields, emoji and all.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "look/fonts.h"
#include "look/kit.h"
#include "look/text_field.h"
#include "look/widgets.h"

namespace brusk::look {
namespace {

const std::string kThumbs = "\xF0\x9F\x91\x8D";      // U+1F44D
const std::string kMoon = "\xF0\x9F\x8C\x99";        // U+1F319
const std::string kAcute = "\xCC\x81";               // U+0301
const std::string kEAcute = "\xC3\xA9";              // U+00E9
const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kCafe = "caf\xC3\xA9";
const std::string kLegacyPrivate = "\xEE\x94\x8A";   // U+E50A, a character of the private use area
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // with joiners

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = UiContext::headless({800, 600});
    install_fonts(*ctx);
  }
  GalleyPtr lay(std::string_view text, float size = 14) {
    return layout_text(*ctx, text, FontId::proportional(size), palette::kParchment);
  }
  static bool same_glyphs(const Galley& a, const Galley& b) {
    if (a.glyphs.size() != b.glyphs.size() || a.size.x != b.size.x) return false;
    for (std::size_t i = 0; i < a.glyphs.size(); ++i)
      if (a.glyphs[i].uv0.x != b.glyphs[i].uv0.x || a.glyphs[i].uv0.y != b.glyphs[i].uv0.y ||
          a.glyphs[i].rect.min.x != b.glyphs[i].rect.min.x)
        return false;
    return true;
  }
  // Whether any glyph of the galley is the font's fallback glyph ("?").
  bool shows_fallback(const Galley& g, float size = 14) {
    const ImFont* font = ctx->fonts().pick(FontId::proportional(size)).first;
    const ImFontGlyph* q = font->FallbackGlyph;
    for (const Glyph& glyph : g.glyphs)
      if (glyph.uv0.x == q->U0 && glyph.uv0.y == q->V0) return true;
    return false;
  }
  std::unique_ptr<UiContext> ctx;
};

TEST_F(TextLayout, AccentsWrittenApartAreDrawnAsTheAccentedLetter) {
  const auto apart = lay("Rene" + kAcute + "e");
  const auto together = lay("Ren" + kEAcute + "e");
  EXPECT_TRUE(same_glyphs(*apart, *together));
  EXPECT_FALSE(shows_fallback(*apart));
  EXPECT_EQ(apart->text, "Rene" + kAcute + "e");  // the words stay as they came
}

TEST_F(TextLayout, CharactersNotToBeSeenAreDrawnAsNothing) {
  const auto plain = lay("abcdefgh");
  // Direction marks and overrides, isolates, joiners, a zero-width space,
  // variation selectors, the byte-order mark.
  const std::string hidden = "a\xE2\x80\xAA" "b\xE2\x80\xAE" "c\xE2\x81\xA6" "d\xE2\x81\xA9" "e\xE2\x80\x8D"
                             "f\xE2\x80\x8B" "g\xEF\xB8\x8F\xEF\xB8\x8E\xEF\xBB\xBF" "h\xE2\x80\x8C\xE2\x80\x8F";
  const auto drawn = lay(hidden);
  EXPECT_TRUE(same_glyphs(*drawn, *plain));
  EXPECT_FALSE(shows_fallback(*drawn));
}

TEST_F(TextLayout, ControlCharactersAreDrawnAsNothingButTabsAndLineFeedsKeepTheirPlace) {
  // C0 controls, DEL and C1 controls (U+0085, U+009B) between the letters,
  // and a carriage return.
  const std::string controls = std::string("a\x01" "b\x1B" "c\x7F" "d\xC2\x85" "e\xC2\x9B" "f\r") + '\0' + "g";
  const auto drawn = lay(controls);
  EXPECT_TRUE(same_glyphs(*drawn, *lay("abcdefg")));
  EXPECT_FALSE(shows_fallback(*drawn));
  EXPECT_EQ(drawn->text, controls);  // the words stay as they came
  // A tab is white space, a line feed a new line.
  const auto tab = lay("a\tb");
  EXPECT_FALSE(shows_fallback(*tab));
  EXPECT_GT(tab->size.x, lay("ab")->size.x);
  EXPECT_FLOAT_EQ(lay("a\nb")->size.y, 2 * lay("a")->size.y);
  // Cut to a width, the controls take no room.
  const std::string first = std::string(300, '\x01') + "wide words here\n";
  const auto cut = layout_text_within(*ctx, first + std::string(400, 'x'), FontId::proportional(14),
                                      palette::kParchment, lay("wide words here")->size.x);
  EXPECT_TRUE(cut->text.starts_with(first)) << cut->text.size();
  EXPECT_TRUE(cut->text.ends_with(kEllipsis));
}

TEST_F(TextLayout, AMarkWithoutAComposedFormStandsOverItsLetterOrIsLeftOut) {
  const auto q = lay("q");
  // q with an acute has no composed form: the accent over the q.
  const auto accented = lay("q" + kAcute);
  ASSERT_EQ(accented->glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(accented->size.x, q->size.x);
  const Rect letter = accented->glyphs[0].rect, mark = accented->glyphs[1].rect;
  EXPECT_GE(mark.min.x, 0);
  EXPECT_LE(mark.max.x, q->size.x);
  EXPECT_LT(mark.max.y, letter.max.y);
  // A mark the fonts do not carry (U+0359) is left out, never a "?".
  const auto unknown = lay("q\xCD\x99");
  EXPECT_TRUE(same_glyphs(*unknown, *q));
  // At the start of a line there is no letter to stand over.
  EXPECT_TRUE(same_glyphs(*lay(kAcute + "q"), *q));
  // A letter and a thousand marks is as wide as the letter.
  std::string heavy = "a";
  for (int i = 0; i < 1000; ++i) heavy += kAcute;
  const auto piled = lay(heavy);
  EXPECT_FLOAT_EQ(piled->size.x, lay("a")->size.x);
  EXPECT_FALSE(shows_fallback(*piled));
}

TEST(ToolkitText, ComposedWithoutWhatItCannotDraw) {
  const struct {
    const char* what;
    std::string given, drawn;
  } cases[] = {
      {"plain", "Rook", "Rook"},
      {"an accent written apart", "Rene" + kAcute + "e", "Ren" + kEAcute + "e"},
      {"a mark with no composed form", "q" + kAcute + "!", "q!"},
      {"a joiner and a direction override", "a\xE2\x80\x8D" "b\xE2\x80\xAE" "c", "abc"},
      {"an emoji", kThumbs + " " + kMoon, kThumbs + " " + kMoon},
      {"a byte that is no character", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"control characters", "a\x01" "b\x7F" "c\xC2\x85" "d\r\x1B", "abcd"},
      {"plain ASCII with a control", "Ro\x07ok", "Rook"},
      {"a tab and a line feed", "a\tb\nc", "a\tb\nc"},
  };
  for (const auto& c : cases) EXPECT_EQ(toolkit_text(c.given), c.drawn) << c.what;
}

TEST_F(TextLayout, ATextIsCutToItsWidthWithAnEllipsisWhereItIsCut) {
  const FontId font = FontId::proportional(14);
  const Color32 colour = palette::kParchment;
  // A text that fits is the galley itself.
  EXPECT_EQ(layout_text_within(*ctx, "Emberwatch", font, colour, 300), layout_text(*ctx, "Emberwatch", font, colour));
  struct Case {
    std::string text;
    float width;
  };
  std::string long_name(20'000, 'W');
  std::string marks = "Z";
  for (int i = 0; i < 20'000; ++i) marks += kAcute + "x";
  const Case cases[] = {{long_name, 120}, {marks, 200}, {"A very long song title indeed", 60}, {long_name, 3}};
  for (const Case& c : cases) {
    const auto cut = layout_text_within(*ctx, c.text, font, colour, c.width);
    EXPECT_TRUE(cut->text.ends_with(kEllipsis)) << c.width;
    EXPECT_FALSE(shows_fallback(*cut));
    if (c.width > 20) {
      EXPECT_LE(cut->size.x, c.width);
      EXPECT_GT(cut->size.x, c.width - 20);  // cut where the width ends, not before
    } else {
      EXPECT_EQ(cut->text, kEllipsis);  // too narrow for any letter
    }
  }
  // Each line is cut by itself.
  const auto lines = layout_text_within(*ctx, std::string(400, 'x') + "\nshort", font, colour, 100);
  EXPECT_TRUE(lines->text.ends_with(kEllipsis + "\nshort")) << lines->text;
}

// ---- fields

class Fields : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = UiContext::headless({800, 600});
    install_fonts(*ctx);
    ImGuiIO& io = ctx->imgui()->IO;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  }
  void frame(std::initializer_list<int> keys = {}, bool ctrl = false, ImVec2 mouse = {-1, -1}, bool down = false) {
    ImGui::SetCurrentContext(ctx->imgui());
    ImGuiIO& io = ImGui::GetIO();
    for (bool& k : io.KeysDown) k = false;
    for (int k : keys) io.KeysDown[k] = true;
    io.KeyCtrl = ctrl;
    ctx->begin_headless_frame(time += 1.0 / 60, mouse, down);
    Area area(*ctx);
    ImGui::SetCursorScreenPos({10, 10});
    const std::string before = text;
    out = framed_text_edit(kit, area, text, "Message", 400, nullptr, most_characters);
    if (answer && out.changed) answer(before, text);
    ctx->end_frame();
  }
  // The text the field painted in the last frame (texts recorded), or none.
  std::optional<std::string> drawn() const {
    for (const TextRecord& t : ctx->texts())
      if (out.response.rect.contains(t.rect.center())) return t.text;
    return std::nullopt;
  }
  void focus() {
    for (bool down : {false, true, false}) frame({}, false, {395, 20}, down);
    ASSERT_TRUE(out.response.has_focus);
  }
  void leave() {
    for (bool down : {true, false}) frame({}, false, {700, 500}, down);
    ASSERT_FALSE(out.response.has_focus);
  }
  void key(int k, bool ctrl = false) {
    frame({k}, ctrl);
    frame({}, false);
  }
  std::unique_ptr<UiContext> ctx;
  LookKit kit;
  std::string text;
  TextEditOutput out;
  double time = 0;
  // The field's own count of characters, and how its caller answers a
  // change (the text before it, the text the field handed back).
  std::size_t most_characters = 0;
  std::function<void(const std::string& before, std::string& text)> answer;
};

TEST_F(Fields, TypedEmojiAndAccentsAreKeptByteForByte) {
  text = "a";
  focus();
  const std::string typed = " " + kThumbs + " " + kMoon + " " + kEAcute + " e" + kAcute + " " + kFamily + kLegacyPrivate;
  take_typed_text(*ctx, typed);
  frame();
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(text, "a" + typed);
  // Typed one character a frame, as a person types.
  leave();
  text = "";
  focus();
  for (const std::string& c : {kThumbs, std::string("x"), kMoon}) {
    take_typed_text(*ctx, c);
    frame();
  }
  EXPECT_EQ(text, kThumbs + "x" + kMoon);
}

TEST_F(Fields, TheCursorAndBackspaceTakeAnEmojiAsOneCharacter) {
  text = "a" + kThumbs + "b" + kMoon;
  focus();  // a click right of the text: the cursor at its end
  key(ImGuiKey_Backspace);
  EXPECT_EQ(text, "a" + kThumbs + "b");
  key(ImGuiKey_LeftArrow);  // before the b
  key(ImGuiKey_Backspace);
  EXPECT_EQ(text, "ab");
  take_typed_text(*ctx, kMoon);
  frame();
  EXPECT_EQ(text, "a" + kMoon + "b");
  key(ImGuiKey_Delete);
  EXPECT_EQ(text, "a" + kMoon);
}

TEST_F(Fields, PasteAndCopyCarryEveryByte) {
  const std::string line = "Hi " + kThumbs + " caf" + kEAcute + " e" + kAcute + " " + kLegacyPrivate + " ok";
  ImGui::SetCurrentContext(ctx->imgui());
  ImGui::SetClipboardText(line.c_str());
  text = "";
  focus();
  key(ImGuiKey_V, true);
  EXPECT_EQ(text, line);
  ImGui::SetClipboardText("");
  key(ImGuiKey_A, true);
  key(ImGuiKey_C, true);
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), line);
}

TEST_F(Fields, AGivenTextStaysWholeThroughAnEdit) {
  const std::string given = kFamily + " " + kLegacyPrivate + " \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" + " \xE2\x80\xAE";
  text = given;
  focus();
  take_typed_text(*ctx, "!");
  frame();
  EXPECT_EQ(text, given + "!");
  // Left and edited again: the stand-ins were given up meanwhile and made
  // afresh, and the undo records that held the old ones are gone.
  leave();
  frame();
  focus();
  key(ImGuiKey_Z, true);
  take_typed_text(*ctx, "?");
  frame();
  EXPECT_EQ(text, given + "!?");
}

TEST_F(Fields, TheFieldDrawsItsEmojiAndAccentsNotQuestionMarks) {
  ctx->set_record_texts(true);
  const std::string u_umlaut = "\xC3\xBC";  // U+00FC
  text = "ok " + kThumbs + " e" + kAcute + " " + kCafe + " gr" + u_umlaut + "n";
  frame();
  bool found = false;
  for (const TextRecord& t : ctx->texts()) found |= t.text == text;
  EXPECT_TRUE(found);
  // The emoji is a picture of its own (a draw with another texture than
  // the glyphs'); every accent is drawn by its own glyph (found at its
  // place in the font atlas), and no "?" of the font is among the glyphs.
  const ImDrawData* data = ImGui::GetDrawData();
  ASSERT_NE(data, nullptr);
  const ImTextureID atlas = ctx->imgui()->IO.Fonts->TexID;
  int pictures = 0;
  std::vector<ImVec2> corners;  // every glyph's top-left corner in the atlas (and more)
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList& list = *data->CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.TextureId != atlas) {
        ++pictures;
        continue;
      }
      for (unsigned int i = 0; i < cmd.ElemCount; ++i)
        corners.push_back(list.VtxBuffer[list.IdxBuffer[int(cmd.IdxOffset + i)]].uv);
    }
  }
  EXPECT_GE(pictures, 1);
  const ImFont* font = ctx->fonts().pick(FontId::proportional(14)).first;
  ASSERT_NE(font, nullptr);
  const auto drawn = [&](const ImFontGlyph* g) {
    return g && std::any_of(corners.begin(), corners.end(), [&](ImVec2 uv) { return uv.x == g->U0 && uv.y == g->V0; });
  };
  for (const char32_t c : {U'\u0301', U'\u00E9', U'\u00FC'})
    EXPECT_TRUE(drawn(font->FindGlyphNoFallback(ImWchar(c)))) << "U+" << std::hex << std::uint32_t(c) << " not drawn";
  ASSERT_NE(font->FallbackGlyph, nullptr);
  EXPECT_FALSE(drawn(font->FallbackGlyph)) << "a character drawn as the font's \"?\"";
}

// The caller changed the text while the field had the keyboard (a sent line
// that came back and left the box, a line put back): the field goes on from
// the caller's text, not from the one it held.
TEST_F(Fields, AFieldBeingEditedGoesOnFromTheCallersNewText) {
  struct Case {
    const char* callers;
    const char* after_typing;
  };
  for (const Case& c : {Case{"", "!"}, Case{"put back " "\xF0\x9F\x91\x8D", "put back " "\xF0\x9F\x91\x8D" "!"}}) {
    text = "sent line";
    focus();
    text = c.callers;
    frame();
    take_typed_text(*ctx, "!");
    frame();
    EXPECT_EQ(text, c.after_typing);
    leave();
  }
}

// The caller changed the text in the very frame after the field took the
// keyboard (Enter sent a line, the box took the keyboard back, and the line
// came back at once): the field follows from its first frame with the
// keyboard, rather than handing back the text it was given.
TEST_F(Fields, ATextChangedJustAsTheFieldTookTheKeyboardIsFollowed) {
  text = "sent line";
  frame({}, false, {395, 20}, false);
  frame({}, false, {395, 20}, true);
  ASSERT_TRUE(out.response.has_focus);
  text.clear();
  frame({}, false, {395, 20}, false);
  frame();
  EXPECT_EQ(text, "");
  take_typed_text(*ctx, "!");
  frame();
  EXPECT_EQ(text, "!");
  leave();
}

// A caller that answers the typing by rewriting the text (a colour code
// "#4db" put in its long form "#44ddbb") does not take the field from under
// the player: the typing goes on from what was typed.
TEST_F(Fields, ACallersAnswerToTypingLeavesTheTypingAsItIs) {
  text.clear();
  focus();
  take_typed_text(*ctx, "#4db");
  frame();
  ASSERT_EQ(text, "#4db");
  text = "#44ddbb";
  take_typed_text(*ctx, "a");
  frame();
  frame();
  EXPECT_EQ(text, "#4dba");
  leave();
}

// A field never shows more than its caller keeps, whether the field cuts
// what is typed or pasted to its own count or the caller cuts, refuses or
// filters it; and a caller that answers the typing with a text no shorter
// (a colour code "#4db" put in its long form "#44ddbb") does not take the
// field from under the typing. Each case types its text a character a
// frame (or pastes it), then "!".
TEST_F(Fields, AFieldShowsNoMoreThanItsCallerKeepsAndTypingGoesOnFromWhatItShows) {
  using Answer = std::function<void(const std::string&, std::string&)>;
  const auto count = [](const std::string& t) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < t.size(); at += character_bytes(t.data() + at, t.data() + t.size())) ++n;
    return n;
  };
  const Answer cut_to_8 = [&](const std::string&, std::string& t) {
    while (count(t) > 8) t.pop_back();
  };
  const Answer refuse_past_8 = [&](const std::string& before, std::string& t) {
    if (count(t) > 8) t = before;
  };
  const Answer digits_only = [](const std::string&, std::string& t) {
    std::erase_if(t, [](char c) { return c < '0' || c > '9'; });
  };
  const Answer long_colour = [](const std::string&, std::string& t) {
    if (t == "#4db") t = "#44ddbb";
  };
  std::string thumbs6;
  for (int i = 0; i < 6; ++i) thumbs6 += kThumbs;
  const std::string forty(40, 'n'), thirty_two(32, 'n');
  struct Case {
    const char* what;
    std::size_t most_characters;
    Answer answer;
    std::string typed;
    bool pasted;
    std::string kept;    // what the caller keeps of it
    std::string shown;   // what the field shows then
    std::string after;   // what the caller keeps, and the field shows, after "!"
    bool never_more;     // not even in the frame the text came in
  };
  const Case cases[] = {
      {"the field's own count, typed", 32, {}, forty, false, thirty_two, thirty_two, thirty_two, true},
      {"the field's own count, pasted", 32, {}, forty, true, thirty_two, thirty_two, thirty_two, true},
      {"the field's own count in characters", 4, {}, "ab" + thumbs6, true, "ab" + kThumbs + kThumbs,
       "ab" + kThumbs + kThumbs, "ab" + kThumbs + kThumbs, true},
      {"a caller that cuts, typed", 0, cut_to_8, "abcdefghijk", false, "abcdefgh", "abcdefgh", "abcdefgh", false},
      {"a caller that cuts, pasted", 0, cut_to_8, "abcdefghijk", true, "abcdefgh", "abcdefgh", "abcdefgh", false},
      {"a caller that refuses a change past its count", 0, refuse_past_8, "abcdefghijk", false, "abcdefgh",
       "abcdefgh", "abcdefgh", false},
      {"a caller that refuses a paste past its count", 0, refuse_past_8, "abcdefghijk", true, "", "", "!", false},
      {"a caller that keeps digits", 0, digits_only, "12a3", false, "123", "123", "123", false},
      {"a colour code put in its long form", 0, long_colour, "#4db", false, "#44ddbb", "#4db", "#4db!", true},
  };
  ctx->set_record_texts(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    most_characters = c.most_characters;
    answer = c.answer;
    text.clear();
    focus();
    // What the field shows, every frame, against what its caller keeps.
    std::size_t most_shown_over = 0;
    const auto watch = [&] {
      const std::size_t shown = count(drawn().value_or(""));
      if (shown > count(text)) most_shown_over = std::max(most_shown_over, shown - count(text));
    };
    if (c.pasted) {
      ImGui::SetCurrentContext(ctx->imgui());
      ImGui::SetClipboardText(c.typed.c_str());
      frame({ImGuiKey_V}, true);
      watch();
      frame();
      watch();
    } else {
      const char* end = c.typed.data() + c.typed.size();
      for (const char* at = c.typed.data(); at < end;) {
        const std::size_t n = character_bytes(at, end);
        take_typed_text(*ctx, std::string_view(at, n));
        at += n;
        frame();
        watch();
      }
    }
    frame();
    watch();
    EXPECT_EQ(text, c.kept);
    EXPECT_EQ(drawn().value_or(""), c.shown);
    take_typed_text(*ctx, "!");
    frame();
    watch();
    frame();
    watch();
    EXPECT_EQ(text, c.after);
    EXPECT_EQ(drawn().value_or(""), c.after);
    if (c.never_more) {
      EXPECT_EQ(most_shown_over, 0u) << "characters shown past what the caller keeps";
    }
    leave();
  }
  most_characters = 0;
  answer = {};
}

// A full field refuses what is typed wherever its cursor stands, and a
// paste keeps as many of its first characters as fit, at the cursor; what
// was there never changes, and the cursor stays where the insertion put
// it (a Backspace then takes the character before it).
TEST_F(Fields, AFullFieldKeepsWhatItHeldWhereverSomethingIsTypedOrPasted) {
  const auto characters = [](const std::string& t) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < t.size();) {
      const std::size_t n = character_bytes(t.data() + at, t.data() + t.size());
      out.push_back(t.substr(at, n));
      at += n;
    }
    return out;
  };
  const auto joined = [](const std::vector<std::string>& cs) {
    std::string t;
    for (const std::string& c : cs) t += c;
    return t;
  };
  struct Kind {
    const char* what;
    std::string held;    // eight characters
    std::string given;   // two characters
  };
  const Kind kinds[] = {
      {"plain letters", "abcdefgh", "XY"},
      {"accents", "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xA7\xC3\xB1\xC3\xB8", "\xC3\xA9\xC3\xBC"},
      {"emoji", kThumbs + kMoon + kThumbs + kMoon + kThumbs + kMoon + kThumbs + kMoon, kMoon + kThumbs},
  };
  most_characters = 8;
  for (const Kind& kind : kinds) {
    const std::vector<std::string> held = characters(kind.held);
    const std::vector<std::string> given = characters(kind.given);
    ASSERT_EQ(held.size(), 8u);
    ASSERT_EQ(given.size(), 2u);
    for (const bool full : {true, false}) {
      // Not full: one character of room, so the first given character
      // goes in and the second is refused.
      const std::vector<std::string> start(held.begin(), held.begin() + (full ? 8 : 7));
      for (const std::size_t cursor : {std::size_t(0), std::size_t(4), start.size()}) {
        for (const bool pasted : {false, true}) {
          SCOPED_TRACE(fmt::format("{}, {}, cursor at {}, {}", kind.what, full ? "full" : "one short", cursor,
                                   pasted ? "pasted" : "typed"));
          text = joined(start);
          focus();
          key(ImGuiKey_Home);
          for (std::size_t i = 0; i < cursor; ++i) key(ImGuiKey_RightArrow);
          if (pasted) {
            ImGui::SetCurrentContext(ctx->imgui());
            ImGui::SetClipboardText(kind.given.c_str());
            key(ImGuiKey_V, true);
          } else {
            for (const std::string& c : given) {
              take_typed_text(*ctx, c);
              frame();
            }
          }
          frame();
          std::vector<std::string> want = start;
          if (!full) want.insert(want.begin() + std::ptrdiff_t(cursor), given[0]);
          EXPECT_EQ(text, joined(want));
          const std::size_t at = cursor + (full ? 0 : 1);
          if (at > 0) want.erase(want.begin() + std::ptrdiff_t(at - 1));
          key(ImGuiKey_Backspace);
          EXPECT_EQ(text, joined(want)) << "the cursor is not where the insertion left it";
          leave();
        }
      }
    }
  }
  // Typed into the full field with a Backspace in the same frame (a slow
  // frame): the letters are refused and the Backspace takes the letter
  // before the cursor, as the player sees the text.
  text = "abcdefgh";
  focus();
  key(ImGuiKey_Home);
  for (int i = 0; i < 4; ++i) key(ImGuiKey_RightArrow);
  take_typed_text(*ctx, "XY");
  frame({ImGuiKey_Backspace});
  frame();
  EXPECT_EQ(text, "abcefgh");
  leave();
  // What a selection holds is room: all of a full field selected, a paste
  // takes its place up to the field's count, its first characters first.
  for (const auto& [pasted, kept] : {std::pair<std::string, std::string>{"XY", "XY"},
                                     {"0123456789", "01234567"},
                                     {kMoon + "abcdefghij", kMoon + "abcdefg"}}) {
    SCOPED_TRACE(pasted);
    text = "abcdefgh";
    focus();
    key(ImGuiKey_A, true);
    ImGui::SetCurrentContext(ctx->imgui());
    ImGui::SetClipboardText(pasted.c_str());
    key(ImGuiKey_V, true);
    frame();
    EXPECT_EQ(text, kept);
    leave();
  }
  most_characters = 0;
}

// A place's emoji of several characters (the man mage: mage, joiner, male
// sign, presentation selector) is painted once, over the room of all four,
// by the place's own painter.
TEST_F(Fields, AJoinedEmojiIsPaintedOnceByThePlacesPainter) {
  const std::u32string mage = U"\U0001F9D9\u200D\u2642\uFE0F";
  std::vector<std::pair<std::u32string, Rect>> painted;
  FieldEmoji emoji;
  emoji.length = [&](std::u32string_view chars) { return chars.starts_with(mage) ? mage.size() : 0; };
  emoji.paint = [&](Painter&, std::u32string_view e, Rect square, Color32) { painted.emplace_back(e, square); };
  text = "\xF0\x9F\xA7\x99\xE2\x80\x8D\xE2\x99\x82\xEF\xB8\x8F ok";
  for (int i = 0; i < 2; ++i) {
    painted.clear();
    ctx->begin_headless_frame(time += 1.0 / 60, {-1, -1}, false);
    Area area(*ctx);
    ImGui::SetCursorScreenPos({10, 10});
    out = framed_text_edit(kit, area, text, "Message", 400, &emoji);
    ctx->end_frame();
  }
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].first, mage);
  EXPECT_GE(painted[0].second.width(), 14);
  EXPECT_LE(painted[0].second.width(), 18.01f);
  EXPECT_GT(painted[0].second.min.x, 10);
}

TEST_F(Fields, AFieldOfSeveralLinesKeepsAndDrawsEveryCharacter) {
  std::string lines = "List: " + kThumbs + "\n" + kCafe + " e" + kAcute;
  ctx->set_record_texts(true);
  auto field = [&](ImVec2 mouse, bool down) {
    ctx->begin_headless_frame(time += 1.0 / 60, mouse, down);
    ImGui::SetCursorScreenPos({10, 10});
    unicode_input_multiline(*ctx, "##lines", lines, {300, 120}, 0, nullptr, nullptr, FieldLook{palette::kParchment});
    ctx->end_frame();
  };
  for (bool down : {false, true, false}) field({300, 120}, down);  // below the text: the cursor at its end
  take_typed_text(*ctx, kMoon);
  field({300, 120}, false);
  EXPECT_EQ(lines, "List: " + kThumbs + "\n" + kCafe + " e" + kAcute + kMoon);
  bool found = false;
  for (const TextRecord& t : ctx->texts()) found |= t.text == lines;
  EXPECT_TRUE(found);
}

TEST_F(Fields, ABufferOfItsOwnNeverGrowsPastItsSize) {
  char buffer[10] = "";
  auto field = [&](bool focus) {
    ImGui::SetCurrentContext(ctx->imgui());
    time += 1.0 / 60;
    ctx->begin_frame({time, false, true});
    if (focus) ImGui::SetKeyboardFocusHere();
    unicode_input(*ctx, "##secret", "", buffer, sizeof buffer, 0, nullptr, nullptr, FieldLook{palette::kParchment});
    ctx->end_frame();
  };
  field(true);
  field(false);
  take_typed_text(*ctx, "ab");
  field(false);
  take_typed_text(*ctx, "c" + kThumbs + kMoon);  // 3 + 4 + 4 bytes: the moon does not fit
  field(false);
  EXPECT_EQ(std::string(buffer), "abc" + kThumbs);
}

}  // namespace
}  // namespace brusk::look
