#pragma once
// Draws the Trading Post page in a toolkit context of its own (no window):
// frames with a scripted pointer and keys, widgets found by their label in
// the frame's widget records.
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/trading_post/page.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post::testing {

inline constexpr int kEnterKey = 40, kEscapeKey = 41;  // indices into the toolkit's key table

struct PageDriver {
  std::unique_ptr<look::UiContext> ctx = look::UiContext::headless({1280, 760});
  look::LookKit kit;
  TradingPostState state = new_trading_post_state();
  PageDecision decision{true, true};
  look::Rect page{{20, 20}, {1000, 700}};
  double time = 0;
  ImVec2 mouse{-1, -1};

  PageDriver() {
    look::install_fonts(*ctx);
    kit = look::load_look_kit(*ctx);
    ImGui::SetCurrentContext(ctx->imgui());
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    io.KeyMap[ImGuiKey_Escape] = kEscapeKey;
    io.KeyMap[ImGuiKey_Backspace] = 42;
  }

  // One frame; `left` and `right` are the pointer buttons held.
  void frame(bool left = false, bool right = false, int key = -1) {
    time += 1.0 / 60;
    ImGui::SetCurrentContext(ctx->imgui());
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[1] = right;
    for (bool& k : io.KeysDown) k = false;
    if (key >= 0) io.KeysDown[key] = true;
    ctx->begin_headless_frame(time, mouse, left);
    {
      shell::ChildRegion child("page", page);
      look::Area area(*ctx);
      trading_post_page(state, area, kit, decision);
    }
    ctx->end_frame();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The first widget of that label drawn this frame (with `last`, the last:
  // a pop-up's, drawn after the page).
  const look::WidgetRecord* widget(std::string_view label, std::optional<look::WidgetRole> role = std::nullopt,
                                   bool last = false) const {
    const look::WidgetRecord* found = nullptr;
    for (const auto& r : ctx->widgets())
      if (r.label == label && (!role || r.role == *role)) {
        found = &r;
        if (!last) break;
      }
    return found;
  }

  // A press and release on the widget, after frames that settle the layout.
  void click(std::string_view label, std::optional<look::WidgetRole> role = std::nullopt, bool last = false) {
    frames(2);
    const auto* w = widget(label, role, last);
    ASSERT_NE(w, nullptr) << label;
    mouse = w->rect.center();
    frame();
    frame(true);
    frame();
  }
  void click_last(std::string_view label) { click(label, std::nullopt, true); }
  void right_click(std::string_view label) {
    frames(2);
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    mouse = w->rect.center();
    frame();
    frame(false, true);
    frame();
  }
  void double_click(std::string_view label) {
    frames(2);
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    mouse = w->rect.center();
    frame();
    frame(true);
    frame();
    frame(true);
    frame();
  }
  void type(std::string_view text) {
    ImGui::SetCurrentContext(ctx->imgui());
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    frame();
  }
  void press(int key) {
    frame(false, false, key);
    frame();
  }
  const std::string& notice() const {
    static const std::string none;
    return state.market && state.market->notice ? *state.market->notice : none;
  }
};

}  // namespace brusk::app::trading_post::testing
