// Fonts, text helpers and widgets in a headless ImGui context: sizes,
// clicks, hover-only widgets and the slider's rules.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <map>

#include "look/emoji.h"
#include "look/emoji_face.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "look/textures.h"
#include "look/widgets.h"

namespace brusk::look {
namespace {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = UiContext::headless({800, 600});
    install_fonts(*ctx);
  }
  // One frame with the pointer at `mouse`, the button down or not, and keys.
  template <class F>
  void frame(F&& draw, ImVec2 mouse = {-1, -1}, bool down = false, std::initializer_list<int> keys = {}) {
    ImGui::SetCurrentContext(ctx->imgui());
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    for (bool& k : io.KeysDown) k = false;
    for (int k : keys) io.KeysDown[k] = true;
    time += 1.0 / 60;
    ctx->begin_frame({time, false, true});
    Area area(*ctx);
    ImGui::SetCursorScreenPos({10, 10});
    draw(area);
    ctx->end_frame();
  }
  // Moves in, presses and releases over `at`; returns whether any frame
  // reported a click.
  template <class F>
  bool click(F&& widget, ImVec2 at) {
    bool clicked = false;
    for (bool down : {false, false, true, false}) frame([&](Area& a) { clicked |= widget(a).clicked; }, at, down);
    return clicked;
  }
  std::unique_ptr<UiContext> ctx;
  LookKit kit;
  double time = 0;
};

TEST_F(Headless, FontsInstallOnceWithFourFamilies) {
  const auto generation = ctx->fonts_generation();
  install_fonts(*ctx);
  EXPECT_EQ(ctx->fonts_generation(), generation);
  for (const auto& family : ctx->fonts().families) EXPECT_EQ(family.size(), std::size(kBakedSizes));
  auto [body, scale] = ctx->fonts().pick(FontId::proportional(14));
  EXPECT_FLOAT_EQ(scale, 1);
  EXPECT_EQ(body, ctx->fonts().pick({14, FontFamily::Monospace}).first);
  EXPECT_NE(body, ctx->fonts().pick(FontId::museum(14)).first);
  // Sizes between baked ones draw from the next larger, scaled down.
  auto [f17, s17] = ctx->fonts().pick(FontId::proportional(17));
  EXPECT_FLOAT_EQ(f17->FontSize, 18);
  EXPECT_FLOAT_EQ(s17, 17.0f / 18);
  EXPECT_EQ(named_family("lt-museum"), FontFamily::LtMuseum);
  EXPECT_FALSE(named_family("comic"));
}

TEST_F(Headless, ATextLaidOutAgainIsKeptUntilItsFontsOrAtlasChange) {
  const FontId font = FontId::proportional(14);
  const auto first = layout_text(*ctx, "Meet Zarnet", font, palette::kGold);
  // The same text alike: the same galley, in this frame and the next.
  EXPECT_EQ(layout_text(*ctx, "Meet Zarnet", font, palette::kGold), first);
  frame([&](Area&) { EXPECT_EQ(layout_text(*ctx, "Meet Zarnet", font, palette::kGold), first); });
  // Anything it depends on told apart.
  const std::vector<std::pair<const char*, GalleyPtr>> others = {
      {"words", layout_text(*ctx, "Meet Zarnat", font, palette::kGold)},
      {"a prefix", layout_text(*ctx, "Meet", font, palette::kGold)},
      {"size", layout_text(*ctx, "Meet Zarnet", FontId::proportional(14.5f), palette::kGold)},
      {"family", layout_text(*ctx, "Meet Zarnet", FontId::museum(14), palette::kGold)},
      {"colour", layout_text(*ctx, "Meet Zarnet", font, palette::kParchment)},
      {"spacing", layout_text(*ctx, "Meet Zarnet", font, palette::kGold, 0.5f)},
  };
  for (const auto& [what, other] : others) {
    SCOPED_TRACE(what);
    EXPECT_NE(other, first);
  }
  EXPECT_EQ(others[2].second->font.size, 14.5f);
  EXPECT_EQ(others[4].second->colour, palette::kParchment);
  EXPECT_NE(others[5].second->size.x, first->size.x);

  // The atlas given another texture (a window uploads it after a bake): laid
  // out again, with the new texture.
  ImFontAtlas* atlas = ctx->fonts().pick(font).first->ContainerAtlas;
  const ImTextureID texture = atlas->TexID;
  atlas->TexID = reinterpret_cast<ImTextureID>(std::uintptr_t(0x5eed));
  const auto retextured = layout_text(*ctx, "Meet Zarnet", font, palette::kGold);
  EXPECT_NE(retextured, first);
  EXPECT_EQ(retextured->texture, atlas->TexID);
  atlas->TexID = texture;

  // Baked again at another density (a zoom change): laid out with the new
  // glyphs, which are larger in pixels per point.
  install_fonts(*ctx, 2.0f);
  const auto rebaked = layout_text(*ctx, "Meet Zarnet", font, palette::kGold);
  EXPECT_NE(rebaked, first);
  EXPECT_EQ(rebaked->text, first->text);
  EXPECT_NEAR(rebaked->size.x, first->size.x, 0.15f * first->size.x);

  // A set put together by hand is never taken for a bake.
  FontSet by_hand = ctx->fonts();
  by_hand.bake = 0;
  ctx->fonts() = by_hand;
  EXPECT_NE(layout_text(*ctx, "Meet Zarnet", font, palette::kGold), layout_text(*ctx, "Meet Zarnet", font, palette::kGold));
}

TEST_F(Headless, TextsNoLongerAskedForAreLetGo) {
  const auto kept = layout_text(*ctx, "9:46am", FontId::proportional(14), palette::kGold);
  const std::weak_ptr<const Galley> watch = kept;
  frame([&](Area&) {});
  EXPECT_EQ(watch.use_count(), 2);  // the caller's and the memo's
  // A clock that shows a new time every frame: the old times go after a
  // while, and the memo stays small.
  for (int i = 0; i < 400; ++i)
    frame([&](Area&) { layout_text(*ctx, "9:" + std::to_string(i) + "am", FontId::proportional(14), palette::kGold); });
  EXPECT_EQ(watch.use_count(), 1);
}

TEST_F(Headless, TextHelpers) {
  auto plain = layout_text(*ctx, "ABC", FontId::proportional(20), palette::kGold);
  auto spaced = spaced_caps_text(*ctx, "ABC", FontFamily::Proportional, 20, palette::kGold);
  EXPECT_NEAR(spaced->size.x - plain->size.x, 3 * 0.14f * 20, 0.01f);

  frame([&](Area& a) {
    Painter p = a.painter();
    const int before = p.draw_list()->VtxBuffer.Size;
    Rect r = paint_text_centered(p, 100, 50, "", FontId::proportional(14), palette::kGold);
    EXPECT_EQ(p.draw_list()->VtxBuffer.Size, before);  // nothing painted
    EXPECT_FLOAT_EQ(r.center().x, 100);
    EXPECT_FLOAT_EQ(r.width(), 0);

    auto line = prepare_status_line(*ctx, "", 1, 2.0f);
    Rect sr = paint_status_line(line, p, 10, 40);
    EXPECT_FLOAT_EQ(sr.width(), 28);  // 14 x scale
    EXPECT_GE(sr.height(), 16);
    EXPECT_GT(p.draw_list()->VtxBuffer.Size, before);  // the dot
    EXPECT_EQ(line.galley->colour, palette::kAlarmRed);
    EXPECT_EQ(prepare_status_line(*ctx, "x", 2, 1).galley->colour, palette::kMuted);
  });
}

TEST_F(Headless, ButtonSizes) {
  frame([&](Area& a) {
    const float label = layout_text(*ctx, "Save", FontId::proportional(12), palette::kGold)->size.x;
    Response r = text_button(a, kit, "Save");
    EXPECT_NEAR(r.rect.width(), label + 23, 0.01f);
    EXPECT_GE(r.rect.height(), 26);

    Response hero = hero_button(a, kit, "Go", 600);
    EXPECT_FLOAT_EQ(hero.rect.width(), 250);
    EXPECT_FLOAT_EQ(hero.rect.height(), 82);

    Response icon_only = museum_button(a, kit, "", kit.ember ? kit.ember : std::make_shared<TextureData>(), false);
    EXPECT_NEAR(icon_only.rect.width(), 20 + 16 + 7, 0.01f);
    EXPECT_NEAR(museum_button_width(*ctx, "", true), 43, 0.01f);
    Response labelled = museum_button(a, kit, "Shop", std::make_shared<TextureData>(), false);
    EXPECT_NEAR(labelled.rect.width(), museum_button_width(*ctx, "Shop", true), 0.01f);
  });
  // A label wider than the room shrinks, never below 18 points.
  EXPECT_FLOAT_EQ(hero_font_size(*ctx, "Go", 600), 32);
  const float wide = hero_font_size(*ctx, "  INSTALL THE GAME NOW  ", 200);
  EXPECT_LT(wide, 32);
  EXPECT_GE(wide, 18);
  EXPECT_FLOAT_EQ(hero_font_size(*ctx, "INSTALL THE GAME NOW PLEASE", 40), 18);
}

// A caller-drawn label sizes the button like text of that size, is painted
// inside it in the state's colour, and the record keeps the label's words.
TEST_F(Headless, DrawnLabelsSizeAndPaintInsideTheButton) {
  std::vector<std::pair<Rect, Color32>> painted;
  const DrawnLabel drawn{{40, 16}, [&](Painter&, ImVec2 at, Color32 colour) {
                           painted.push_back({Rect::from_min_size(at, {40, 16}), colour});
                         }};
  Response framed, flat;
  frame([&](Area& a) {
    framed = kit_button(a, kit, "Bonfire##channel-7", drawn, nullptr, 16, FontId::proportional(12), 26, 8, 7,
                     false, false, true);
    flat = flat_button(a, "Bonfire##row-7", drawn, nullptr, FontId::proportional(12));
  });
  EXPECT_NEAR(framed.rect.width(), 40 + 23, 0.01f);
  EXPECT_NEAR(flat.rect.width(), 40 + 23, 0.01f);
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_TRUE(framed.rect.contains(painted[0].first.min) && framed.rect.contains(painted[0].first.max));
  EXPECT_TRUE(flat.rect.contains(painted[1].first.min) && flat.rect.contains(painted[1].first.max));
  EXPECT_EQ(painted[0].second, palette::kParchment);  // an ornate face at rest
  const auto& records = ctx->widgets();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[records.size() - 2].label, "Bonfire");
  EXPECT_EQ(records.back().label, "Bonfire");
  // Hovered, the ornate label turns gold; a click still reaches the button.
  painted.clear();
  EXPECT_TRUE(click(
      [&](Area& a) {
        return kit_button(a, kit, "Bonfire##channel-7", drawn, nullptr, 16, FontId::proportional(12), 26, 8, 7,
                          false, false, true);
      },
      {30, 20}));
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back().second, palette::kGold);
}

TEST_F(Headless, ClicksReachButtonsButNotHoverOnlyOrDisabledWidgets) {
  const ImVec2 at{20, 20};
  EXPECT_TRUE(click([&](Area& a) { return text_button(a, kit, "Press"); }, at));
  EXPECT_FALSE(click([&](Area& a) { return flat_button(a, "Clock", nullptr, FontId::proportional(14)); }, at));
  EXPECT_FALSE(click([&](Area& a) { return gold_badge(a, "Alpha", FontId::proportional(12)); }, at));
  EXPECT_FALSE(click(
      [&](Area& a) {
        a.set_enabled(false);
        return text_button(a, kit, "Off");
      },
      at));
  // The last frame recorded the disabled button for the accessibility output.
  ASSERT_FALSE(ctx->widgets().empty());
  EXPECT_EQ(ctx->widgets().back().label, "Off");
  EXPECT_FALSE(ctx->widgets().back().enabled);
  EXPECT_FALSE(click([&](Area& a) { return text_button(a, kit, "Elsewhere"); }, {500, 500}));
}

TEST_F(Headless, SliderDragSnapAndKeys) {
  EXPECT_FLOAT_EQ(slider_value_at(0.35f, 0, 2, 0.5f), 0.5f);  // 0.7 snaps to 0.5
  EXPECT_FLOAT_EQ(slider_value_at(2, 0, 2, 0), 2);
  EXPECT_FLOAT_EQ(slider_keyed(0.5f, 1, 0, 2, 0), 0.6f);       // a twentieth of the range
  EXPECT_FLOAT_EQ(slider_keyed(2, 1, 0, 2, 0.5f), 2);          // clamped
  EXPECT_FLOAT_EQ(slider_value_at(0.5f, 3, 1, 0), 3);          // max below min: clamped to min

  ImGuiIO& io = (ImGui::SetCurrentContext(ctx->imgui()), ImGui::GetIO());
  io.KeyMap[ImGuiKey_RightArrow] = 1;
  io.KeyMap[ImGuiKey_LeftArrow] = 2;
  float value = 1;
  bool changed = false;
  auto slider = [&](Area& a) {
    Response r = slim_slider(a, value, 0, 2, 0.5f, 200, true);
    changed |= r.changed;
    return r;
  };
  // A drag to 35 % of the track (10 + 2.5 + 0.35 x 195) snaps to 0.5.
  click(slider, {10 + 2.5f + 0.35f * 195, 19});
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_TRUE(changed);
  // Focused now: Right moves one step, Left and Right together nothing.
  frame(slider, {-1, -1}, false, {1});
  EXPECT_FLOAT_EQ(value, 1.0f);
  frame(slider, {-1, -1}, false, {});
  frame(slider, {-1, -1}, false, {1, 2});
  EXPECT_FLOAT_EQ(value, 1.0f);

  // Disabled: the value is left alone.
  float fixed = 0.3f;
  click([&](Area& a) { return slim_slider(a, fixed, 0, 1, 0, 200, false); }, {150, 19});
  EXPECT_FLOAT_EQ(fixed, 0.3f);
}

TEST_F(Headless, TextEditReportsFocusAndChanges) {
  std::string text = "abc";
  TextEditOutput out;
  auto edit = [&](Area& a) {
    out = framed_text_edit(kit, a, text, "Name", 200);
    return out.response;
  };
  click(edit, {190, 20});  // right of the text: the cursor goes to its end
  EXPECT_TRUE(out.response.has_focus);
  EXPECT_NEAR(out.response.rect.width(), 200, 0.01f);
  ImGui::GetIO().AddInputCharacter('d');
  frame(edit, {190, 20});
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(text, "abcd");
  frame(edit, {500, 500}, true);  // a click elsewhere takes the focus away
  frame(edit, {500, 500}, false);
  EXPECT_FALSE(out.response.has_focus);
}

}  // namespace
}  // namespace brusk::look

namespace brusk::look {
namespace {

TEST(ShownText, LongTextsAreCutToTheLimitWithAnEllipsis) {
  const std::string dots = "\xE2\x80\xA6";
  struct Case {
    std::string text;
    std::size_t limit;
    std::string shown;
  };
  const Case cases[] = {
      {"", 5, ""},
      {"abcde", 5, "abcde"},
      {"abcdef", 5, "abcd" + dots},
      {"\xC3\xA4\xC3\xA4\xC3\xA4", 3, "\xC3\xA4\xC3\xA4\xC3\xA4"},  // three characters in six bytes
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 3, "\xC3\xA4\xC3\xA4" + dots},
      {"\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5x", 2, "\xF0\x9F\x94\xA5" + dots},
      // Each byte of a broken sequence is a character, as the layout reads it.
      {"a\x80\x80\x80\x80", 3, "a\x80" + dots},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    const ShownText shown(c.text, c.limit);
    EXPECT_EQ(shown.view(), c.shown) << c.text;
    EXPECT_EQ(shown.cut(), c.shown != c.text) << c.text;
    EXPECT_EQ(ShownText(shown.view(), c.limit).view(), shown.view()) << "cut twice: " << c.text;
  }
  const std::string unbroken(100'000, 'Q');
  const ShownText shown(unbroken);
  EXPECT_EQ(shown.view(), std::string(kShownTextLimit - 1, 'Q') + dots);
  EXPECT_EQ(ShownText(std::string(kShownTextLimit, 'Q')).cut(), false);
}

TEST_F(Headless, ALongTextLaysOutToTheLimitAndPaintsOnlyWhatItsClipShows) {
  const auto g = layout_text(*ctx, std::string(100'000, 'Q'), FontId::proportional(14), palette::kGold);
  EXPECT_EQ(g->glyphs.size(), kShownTextLimit);
  EXPECT_TRUE(g->text.ends_with("\xE2\x80\xA6"));
  frame([&](Area& a) {
    const Rect clip{{100, 100}, {300, 140}};
    Painter p = a.painter().with_clip_rect(clip);
    const ImVec2 at{60, 110};
    int inside = 0;
    for (const auto& glyph : g->glyphs) {
      const Rect placed{{at.x + glyph.rect.min.x, at.y + glyph.rect.min.y}, {at.x + glyph.rect.max.x, at.y + glyph.rect.max.y}};
      if (clip.intersects(placed)) ++inside;
    }
    ASSERT_GT(inside, 5);
    ASSERT_LT(inside, 40);
    const int before = p.draw_list()->VtxBuffer.Size;
    p.galley(at, *g);
    EXPECT_EQ(p.draw_list()->VtxBuffer.Size - before, 4 * inside);
    // Wholly outside: nothing at all.
    p.galley({60, 400}, *g);
    p.galley({-40'000, 110}, *g);
    EXPECT_EQ(p.draw_list()->VtxBuffer.Size - before, 4 * inside);
  });
}

// The vertices of the current window's draw list added by `draw`.
template <class F>
int vertices_added(F&& draw) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const int before = list->VtxBuffer.Size;
  draw();
  return list->VtxBuffer.Size - before;
}

TEST_F(Headless, CombosCutAndClipOutsideTextsAndShowThemAsTheyAre) {
  const std::string unbroken(100'000, 'Q');
  std::string words;
  while (words.size() + 5 <= 100'000) words += "Qqqq ";
  const std::vector<std::string> choices = {unbroken, words, "a##b", "short"};
  std::size_t chosen = 3;
  bool open = false;
  ImVec2 frame_centre, popup_size, row_centre;
  float content_width = 0;
  int most = 0;
  const auto combo = [&](Area&) {
    ImGui::SetNextItemWidth(200);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    frame_centre = {at.x + 100, at.y + ImGui::GetFrameHeight() / 2};
    open = begin_combo("##outside", choices[0]);
    if (open) {
      for (std::size_t i = 0; i < choices.size(); ++i)
      {
        if (selectable(choices[i], i == chosen)) chosen = i;
        if (i == 2) row_centre = look::Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}.center();
      }
      popup_size = ImGui::GetWindowSize();
      const ImGuiWindow* list = ImGui::GetCurrentWindow();
      content_width = list->DC.CursorMaxPos.x - list->DC.CursorStartPos.x;
      ImGui::EndCombo();
    }
  };
  const auto draws = [&](ImVec2 mouse, bool down) {
    frame(combo, mouse, down);
    for (int i = 0; i < ImGui::GetDrawData()->CmdListsCount; ++i)
      most = std::max(most, ImGui::GetDrawData()->CmdLists[i]->VtxBuffer.Size);
  };
  // Closed: the preview is drawn up to the arrow only.
  draws({-1, -1}, false);
  EXPECT_FALSE(open);
  for (bool down : {false, true, false, false}) draws(frame_centre, down);
  ASSERT_TRUE(open);
  // The list is no wider than the window, every list far below the
  // toolkit's vertex limit.
  EXPECT_LE(popup_size.x, 800);
  EXPECT_GE(popup_size.x, 200);
  EXPECT_LT(most, 4000);
  // The widest choice is as wide as the cut text, not the whole one.
  const std::string cut(ShownText(unbroken).view());
  EXPECT_GT(content_width, 800);
  EXPECT_LT(content_width, ImGui::CalcTextSize(cut.data(), cut.data() + cut.size()).x + 1);
  // A choice is picked by a click, which closes the list.
  for (bool down : {false, true, false, false}) draws(row_centre, down);
  EXPECT_EQ(chosen, 2u);
  EXPECT_FALSE(open);

  // "##" in a text is text.
  frame([&](Area&) {
    const int whole = vertices_added([] { (void)selectable("a##b", false); });
    const int toolkit = vertices_added([] { (void)ImGui::Selectable("a##b", false); });
    EXPECT_EQ(whole, 4 * 4);
    EXPECT_EQ(toolkit, 4);
    // A preview, closed, is drawn whole too, and a long one clipped.
    ImGui::SetNextItemWidth(200);
    const int preview = vertices_added([] { EXPECT_FALSE(begin_combo("##hashes", "a##b")); });
    ImGui::SetNextItemWidth(200);
    const int empty = vertices_added([] { EXPECT_FALSE(begin_combo("##empty", "")); });
    EXPECT_EQ(preview - empty, 4 * 4);
    ImGui::SetNextItemWidth(200);
    const int long_one = vertices_added([&] { EXPECT_FALSE(begin_combo("##long", unbroken)); });
    EXPECT_GT(long_one - empty, 4 * 5);
    EXPECT_LT(long_one - empty, 4 * 40);
  });
}

TEST_F(Headless, TextFieldsKeepEveryLineToTheLimit) {
  std::string text(100'000, 'Q');
  auto edit = [&](Area& a) { return framed_text_edit(kit, a, text, "Name", 200).response; };
  frame([&](Area& a) { edit(a); });
  EXPECT_EQ(text, std::string(kShownTextLimit, 'Q'));  // an editable text gets no ellipsis
  // What is typed (or pasted) past the limit is dropped in the same frame.
  text = "abc";
  click(edit, {190, 20});
  ImGui::GetIO().AddInputCharactersUTF8(std::string(3000, 'z').c_str());
  frame([&](Area& a) { edit(a); }, {190, 20});
  EXPECT_EQ(text.size(), kShownTextLimit);
  EXPECT_TRUE(text.starts_with("abczz"));

  std::string lines = std::string(2500, 'a') + "\n" + "short\n" + std::string(2100, 'b');
  EXPECT_TRUE(cut_field_lines(lines));
  EXPECT_EQ(lines, std::string(kShownTextLimit, 'a') + "\nshort\n" + std::string(kShownTextLimit, 'b'));
  EXPECT_FALSE(cut_field_lines(lines));
}

TEST(Repaint, EarliestRequestWinsAndWakesTheLoop) {
  RepaintSignal signal;
  int wakes = 0;
  signal.set_waker([&] { ++wakes; });
  EXPECT_FALSE(signal.due());
  signal.request_after(std::chrono::milliseconds(500));
  signal.request_after(std::chrono::milliseconds(900));  // later: changes nothing
  EXPECT_EQ(wakes, 1);
  const auto first = *signal.due();
  signal.request();
  EXPECT_EQ(wakes, 2);
  EXPECT_LT(*signal.due(), first);
  signal.take_due(RepaintSignal::Clock::now());
  EXPECT_FALSE(signal.due());
  signal.request_after(std::chrono::seconds(5));
  signal.take_due(RepaintSignal::Clock::now());
  EXPECT_TRUE(signal.due());  // not due yet: kept
}

// A once-a-second poll while the sparks and clips run: its frame is the
// next ambient one, not one more between them; a press is never held back.
TEST(Repaint, ATimerDueWhileAmbientMotionRunsWaitsForTheAmbientFrame) {
  using namespace std::chrono_literals;
  using Clock = RepaintSignal::Clock;
  RepaintSignal signal;
  const auto asked = Clock::now();
  signal.request_after(40ms);  // falls due 20 ms after the frame below
  signal.take_due(asked + 20ms);
  signal.request_ambient();  // the next ambient frame, 33 ms after that one
  EXPECT_GE(*signal.due(), asked + 53ms);
  signal.request();
  EXPECT_LE(*signal.due(), Clock::now());
  // The frame after input keeps its own, shorter time.
  RepaintSignal input;
  input.take_due(Clock::now());
  input.request_ambient();
  const auto ambient = *input.due();
  input.request_after(16ms);
  EXPECT_LT(*input.due(), ambient);
  // With no ambient motion a timer keeps its own time too.
  RepaintSignal quiet;
  const auto now = Clock::now();
  quiet.request_after(40ms);
  EXPECT_LT(*quiet.due(), now + 73ms);
}

TEST(Repaint, HoverAnimationMovesOverItsTimeAndAsksForFrames) {
  auto ctx = UiContext::headless({100, 100});
  double t = 0;
  auto frame = [&](double dt) {
    t += dt;
    ctx->begin_frame({t, false, true});
    ctx->end_frame();
  };
  frame(0.016);
  EXPECT_FLOAT_EQ(ctx->animate_bool(7, false, 0.18f), 0);  // first sight: no animation
  frame(0.09);
  EXPECT_NEAR(ctx->animate_bool(7, true, 0.18f), 0.5f, 1e-4);
  EXPECT_TRUE(ctx->repaint_handle()->due());
  frame(0.2);
  EXPECT_FLOAT_EQ(ctx->animate_bool(7, true, 0.18f), 1);
}

// The keyboard alone: Tab walks the controls in drawing order and wraps,
// Shift+Tab walks back, Enter and Space press the one it is on.
TEST_F(Headless, TabWalksTheControlsAndEnterOrSpacePresses) {
  ImGuiIO& io = (ImGui::SetCurrentContext(ctx->imgui()), ImGui::GetIO());
  // As a window sets them up: keys mapped, keyboard navigation on.
  const int tab = 1, enter = 2, space = 3;
  io.KeyMap[ImGuiKey_Tab] = tab;
  io.KeyMap[ImGuiKey_Enter] = enter;
  io.KeyMap[ImGuiKey_Space] = space;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  std::vector<std::string> clicked;
  auto three = [&](Area& a) {
    for (const char* name : {"One", "Two", "Three"})
      if (text_button(a, kit, name).clicked) clicked.push_back(name);
  };
  auto focused = [&] {
    for (const auto& w : ctx->widgets())
      if (w.id == ctx->focus_before() && w.id != 0) return w.label;
    return std::string();
  };
  auto press = [&](std::initializer_list<int> keys, bool shift = false) {
    ImGui::GetIO().KeyShift = shift;
    frame(three, {-1, -1}, false, keys);
    frame(three);  // released
    ImGui::GetIO().KeyShift = false;
    frame(three);  // the move lands
  };
  frame(three);
  std::vector<std::string> walked;
  for (int i = 0; i < 4; ++i) {
    press({tab});
    walked.push_back(focused());
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"One", "Two", "Three", "One"}));
  press({tab}, true);
  EXPECT_EQ(focused(), "Three");
  EXPECT_TRUE(clicked.empty());
  press({enter});
  EXPECT_EQ(clicked, (std::vector<std::string>{"Three"}));
  press({space});
  EXPECT_EQ(clicked, (std::vector<std::string>{"Three", "Three"}));
}

// The host window every page draws into stays behind every other window,
// even after something raised it: the pointer reaches what is drawn above.
// A window that sizes itself to its contents, centred on a point (a
// pop-up), is laid out unseen as it appears and placed by its size only in
// the next frame: the record holds its controls only where they are shown,
// and the one the pointer is on there lights.
TEST_F(Headless, ASelfSizingWindowsControlsAreRecordedOnlyWhereTheyAreShown) {
  const auto popup = [&](Area& a) {
    text_button(a, kit, "Behind");
    ImGui::SetNextWindowPos({400, 300}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::Begin("pop-up", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    text_button(a, kit, "Check");
    ctx->relabel_last_widget("Check for updates");
    ImGui::End();
  };
  frame(popup);
  ASSERT_EQ(ctx->widgets().size(), 1u) << "a control of the unseen first frame was recorded";
  EXPECT_EQ(ctx->widgets()[0].label, "Behind");
  EXPECT_TRUE(ctx->laid_out_unseen());
  frame(popup);
  EXPECT_FALSE(ctx->laid_out_unseen());
  ASSERT_EQ(ctx->widgets().size(), 2u);
  const WidgetRecord shown = ctx->widgets()[1];
  EXPECT_EQ(shown.label, "Check for updates");
  // Centred on the point, as drawn.
  EXPECT_NEAR((shown.rect.min.x + shown.rect.max.x) / 2, 400, 20);
  EXPECT_NEAR((shown.rect.min.y + shown.rect.max.y) / 2, 300, 20);
  const ImVec2 centre{(shown.rect.min.x + shown.rect.max.x) / 2, (shown.rect.min.y + shown.rect.max.y) / 2};
  frame(popup, centre);
  frame(popup, centre);
  ASSERT_EQ(ctx->widgets().size(), 2u);
  EXPECT_TRUE(ctx->widgets()[1].hovered);
}

TEST_F(Headless, TheHostWindowIsAlwaysBehindTheOthers) {
  bool clicked = false;
  auto page = [&](Area& a) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({800, 600});
    ImGui::Begin("page", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetCursorScreenPos({100, 100});
    clicked |= text_button(a, kit, "Press me").clicked;
    ImGui::End();
  };
  frame(page);
  ImGui::BringWindowToDisplayFront(ImGui::FindWindowByName(kHostWindowName));
  for (bool down : {false, false, true, false}) frame(page, {110, 108}, down);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(std::string(GImGui->Windows[0]->Name), kHostWindowName);
}

}  // namespace
}  // namespace brusk::look

namespace brusk::look {
namespace {

// A picture that is all opaque white is drawn from the glyph atlas's white
// texel, so it shares one draw call with the text around it; any other
// picture keeps its own texture and coordinates.
TEST_F(Headless, AnAllWhitePictureJoinsTheTextDrawCall) {
  auto image = [](Color32 c) {
    ColorImage i;
    i.width = i.height = 2;
    i.pixels.assign(4, c);
    return i;
  };
  Texture white = load_texture_named(*ctx, "white", image(Color32::rgb(255, 255, 255)), kLinearPlain);
  Texture grey = load_texture_named(*ctx, "grey", image(Color32::rgb(255, 255, 254)), kLinearPlain);
  ASSERT_TRUE(white && grey);
  EXPECT_TRUE(white->solid_white);
  EXPECT_FALSE(grey->solid_white);
  ImDrawList* list = nullptr;
  frame([&](Area& a) {
    Painter p = a.painter();
    p.text({10, 10}, "before", FontId::proportional(14), Color32::rgb(200, 200, 200));
    p.image(white, Rect{{10, 40}, {60, 60}}, Rect{{0, 0}, {1, 1}}, Color32::rgb(10, 20, 30));
    p.text({10, 70}, "after", FontId::proportional(14), Color32::rgb(200, 200, 200));
    p.image(grey, Rect{{10, 90}, {60, 110}}, Rect{{0, 0}, {1, 1}}, Color32::rgb(10, 20, 30));
    list = ImGui::GetWindowDrawList();
  });
  ASSERT_NE(list, nullptr);
  std::vector<ImTextureID> textures;
  for (const ImDrawCmd& c : list->CmdBuffer)
    if (c.ElemCount && (textures.empty() || textures.back() != c.TextureId)) textures.push_back(c.TextureId);
  const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
  ASSERT_EQ(textures, (std::vector<ImTextureID>{atlas, grey->imgui_id()}));
  // The white quad's corners all sample the white texel.
  const ImVec2 uv = white_texel_uv();
  int at_white = 0;
  for (const ImDrawVert& v : list->VtxBuffer)
    if (v.col == Color32::rgb(10, 20, 30).packed() && v.uv.x == uv.x && v.uv.y == uv.y) ++at_white;
  EXPECT_EQ(at_white, 4);
  // Replaced by other pixels, it is an ordinary picture again.
  ctx->textures().replace(white, image(Color32::rgb(1, 2, 3)), kLinearPlain);
  EXPECT_FALSE(white->solid_white);
}

TEST_F(Headless, PicturesAreRecordedWithTheTextsByNameAndSeenPart) {
  ColorImage i;
  i.width = i.height = 2;
  i.pixels.assign(4, Color32::rgb(200, 100, 50));
  Texture t = load_texture_named(*ctx, "shell-tab-home", i, kLinearPlain);
  ASSERT_TRUE(t);
  auto paint = [&](Area& a) {
    Painter p = a.painter().with_clip_rect(Rect{{0, 0}, {100, 100}});
    p.image(t, Rect{{10, 20}, {30, 40}}, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
    p.image(t, Rect{{90, 90}, {120, 110}}, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));  // cut by the clip
    p.image(t, Rect{{200, 200}, {220, 220}}, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));  // not seen
    p.image(t, Rect{{10, 50}, {30, 70}}, Rect{{0, 0}, {1, 1}}, Color32::transparent());           // not drawn
  };
  frame(paint);
  EXPECT_TRUE(ctx->pictures().empty()) << "only recorded when asked for";
  ctx->set_record_texts(true);
  frame(paint);
  ASSERT_EQ(ctx->pictures().size(), 2u);
  EXPECT_EQ(ctx->pictures()[0].name, "shell-tab-home");
  EXPECT_FLOAT_EQ(ctx->pictures()[0].rect.min.y, 20);
  EXPECT_FLOAT_EQ(ctx->pictures()[0].rect.width(), 20);
  EXPECT_FLOAT_EQ(ctx->pictures()[1].rect.width(), 10);
  frame([](Area&) {});
  EXPECT_TRUE(ctx->pictures().empty()) << "each frame records its own";
}

TEST(Fonts, SymbolsTheTextFacesLackAreInEveryFamily) {
  auto ctx = UiContext::headless({200, 200});
  install_fonts(*ctx);
  for (FontFamily family : {FontFamily::Proportional, FontFamily::LtMuseum, FontFamily::AlegreyaSans}) {
    ImFont* font = ctx->fonts().pick(FontId{14, family}).first;
    ASSERT_NE(font, nullptr);
    for (ImWchar c : {0x2715, 0x2605, 0x2714, 0x25B2, 0x25BC})  // ✕ ★ ✔ ▲ ▼
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c;
  }
}

// The lookup tables end at the last glyph below the fallback, and every
// character still finds the glyph and advance it found before: its own glyph
// when the font has one, the fallback otherwise (U+FFFD in lt-museum).
TEST(Fonts, ShortLookupTablesFindEveryCharacterAsBefore) {
  auto ctx = UiContext::headless({200, 200});
  install_fonts(*ctx);
  const ImFont* museum = ctx->fonts().pick(FontId{14, FontFamily::LtMuseum}).first;
  ASSERT_NE(museum, nullptr);
  ASSERT_NE(museum->FallbackGlyph, nullptr);
  EXPECT_EQ(museum->FallbackGlyph->Codepoint, 0xFFFDu);
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    SCOPED_TRACE(font->ConfigData->Name);
    ASSERT_NE(font->FallbackGlyph, nullptr);
    EXPECT_LT(font->IndexLookup.Size, 0x2800);
    EXPECT_EQ(font->IndexLookup.Capacity, font->IndexLookup.Size);
    EXPECT_EQ(font->IndexAdvanceX.Size, font->IndexLookup.Size);
    std::map<unsigned, const ImFontGlyph*> own;
    for (const ImFontGlyph& g : font->Glyphs) own[g.Codepoint] = &g;
    int wrong = 0;
    for (unsigned c = 1; c <= 0xFFFF; ++c) {
      auto it = own.find(c);
      const ImFontGlyph* want = it != own.end() ? it->second : font->FallbackGlyph;
      const float advance = it != own.end() ? want->AdvanceX : font->FallbackAdvanceX;
      if (font->FindGlyph(ImWchar(c)) != want || font->GetCharAdvance(ImWchar(c)) != advance) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace brusk::look

namespace brusk::look {
namespace {

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// A check box shows ticked or not on a ground of its own fill colour (the
// pages' dark brown): its box is edged in a colour of another kind.
TEST_F(Headless, AnUntickedCheckBoxShowsOnTheFrameColour) {
  const ImU32 ground = ImGui::GetColorU32(ImGuiCol_FrameBg);
  for (bool ticked : {false, true}) {
    ImRect box;
    frame([&](Area&) {
      ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {800, 600}, ground);
      bool v = ticked;
      ImGui::Checkbox("Appear offline", &v);
      box = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
      box.Max.x = box.Min.x + box.GetHeight();  // the square, not its label
    });
    int edge = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
      const ImDrawList* list = data->CmdLists[l];
      for (const ImDrawVert& v : list->VtxBuffer)
        if (box.Contains(v.pos) && v.col != ground && (v.col >> 24) == 0xFF) ++edge;
    }
    EXPECT_GE(edge, 4) << (ticked ? "ticked" : "unticked");
  }
}

// Every emoji the labels use draws in every family at every size (baked or
// scaled): one glyph of the emoji face, not the fallback.
TEST(Fonts, LabelEmojiDrawInEveryFamilyAndSize) {
  auto ctx = UiContext::headless({200, 200});
  install_fonts(*ctx);
  ASSERT_FALSE(label_emoji().empty());
  for (FontFamily family : {FontFamily::Proportional, FontFamily::LtMuseum, FontFamily::AlegreyaSans}) {
    for (float size : {10.0f, 11.0f, 12.0f, 15.0f, 16.0f, 20.0f, 26.0f, 32.0f}) {
      const FontId font{size, family};
      const auto fallback = layout_text(*ctx, "\uFFFD", font, {});
      for (const char32_t c : label_emoji()) {
        const auto g = layout_text(*ctx, utf8(c), font, {});
        ASSERT_EQ(g->glyphs.size(), 1u) << std::hex << unsigned(c) << " at " << size;
        if (!fallback->glyphs.empty()) {
          EXPECT_NE(g->glyphs[0].uv0.x + 10 * g->glyphs[0].uv0.y, fallback->glyphs[0].uv0.x + 10 * fallback->glyphs[0].uv0.y)
              << std::hex << unsigned(c) << " at " << size;
        }
        // Of the text's size (the play mark is the smallest), and on its line.
        EXPECT_GT(std::max(g->glyphs[0].rect.width(), g->glyphs[0].rect.height()), 0.25f * size)
            << std::hex << unsigned(c) << " at " << size;
        EXPECT_LT(g->glyphs[0].rect.max.y, g->size.y + 0.2f * size) << std::hex << unsigned(c) << " at " << size;
      }
    }
  }
  // The applause label: the hands, a space and the count.
  const auto clap = layout_text(*ctx, "\U0001F44F 3", FontId::proportional(12), {});
  ASSERT_EQ(clap->glyphs.size(), 2u);
  EXPECT_LT(clap->glyphs[0].rect.max.x, clap->glyphs[1].rect.min.x);
}

// Where the game has no picture, an emoji's characters are drawn with the
// emoji face: one picture per text and size, wider for more characters.
TEST(Emoji, TextPicturesFromTheEmojiFace) {
  auto ctx = UiContext::headless({100, 100});
  EmojiPictures cache;
  const Texture clap = emoji_text_picture(cache, *ctx, "\U0001F44F", 16);
  ASSERT_TRUE(clap);
  EXPECT_EQ(emoji_text_picture(cache, *ctx, "\U0001F44F", 16), clap) << "cached";
  const ColorImage* pixels = ctx->textures().pixels_of(clap);
  ASSERT_NE(pixels, nullptr);
  int covered = 0;
  for (const Color32& p : pixels->pixels) covered += p.a > 128 ? 1 : 0;
  EXPECT_GT(covered, 20);
  EXPECT_GE(clap->height, 16u);
  // A joined family shows its three people side by side; the joiner and the
  // presentation selector add nothing.
  const Texture family = emoji_text_picture(cache, *ctx, "\U0001F468\u200D\U0001F469\u200D\U0001F467", 16);
  ASSERT_TRUE(family);
  EXPECT_GT(family->width, 2 * clap->width);
  EXPECT_EQ(emoji_text_picture(cache, *ctx, "\u2764\uFE0F", 16)->width,
            emoji_text_picture(cache, *ctx, "\u2764", 16)->width);
  // Characters the face lacks give no picture.
  EXPECT_FALSE(emoji_text_picture(cache, *ctx, "\uE000", 16));
}

}  // namespace
}  // namespace brusk::look
