/*
 * Draws the floating Theme window each frame and routes every colour choice through one pending
 * theme. theme_window_frame places the window from several inputs: the remembered body height, the
 * fold state, the saved position and the theme button. It then paints the frame, close box and
 * drag strip and runs the body inside a scroll region. The body's parts (colour rows, ready-made
 * swatches, profile rows, share rows) only fill `pending`, and apply_pending_theme commits it
 * after the body returns. The window state is created on the first unfolded frame after an open
 * and dropped on close. The measured body height goes into ImGui's state storage so the next frame
 * sizes the window to fit.
 */
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "brusk-basics/text.h"
#include "brusk-color-pick/theme_code.h"
#include "brusk-news/theme_files.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/shell.h"
#include "shell/theme_window.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

namespace {

// Horizontal insets from the frame's left and right edges, used for the drag strip, the divider
// and the body.
constexpr float kSideLeft = 10.882927f, kSideRight = 10.882935f;
const Color32 kSwatchBorder = palette::kDimBronze;
// How long a status message stays visible after set_status stamps it with the toolkit's clock.
constexpr double kStatusSeconds = 3;

// The position is written only when a launcher folder is known; without one, a moved window keeps
// its place only in memory.
void write_place(const ShellState& state) {
  if (state.launcher_folder) news::save_theme_window(*state.launcher_folder, state.theme_window);
}

Color32 colour_of(color_pick::Rgb c) { return Color32::rgb(c.r, c.g, c.b); }

// A filled square with its 1-point border inside.
void swatch(look::Painter& p, Rect r, color_pick::Rgb colour) {
  p.rect_filled(r, 0, colour_of(colour));
  // Shrinking by half a point keeps the 1-point stroke inside the square, so the border does not
  // spill onto neighbours.
  p.rect_stroke(r.shrink(0.5f), 0, 1, kSwatchBorder);
}

// An area 40 x 18 with the backdrop and the dust side by side.
void theme_pair(look::Area& ui, const BackdropTheme& theme, std::string_view id) {
  // 40 points wide: two 18-point squares with a 4-point gap, so the dust square starts at min.x +
  // 22.
  const look::Response r = ui.allocate({40, 18}, look::Sense::Hover, ui.make_id(id));
  look::Painter p = ui.painter();
  swatch(p, Rect::from_min_size(r.rect.min, {18, 18}), theme.backdrop);
  swatch(p, Rect::from_min_size({r.rect.min.x + 22, r.rect.min.y}, {18, 18}), theme.dust);
}

void divider(look::Area& ui, const look::LookKit& kit, std::string_view id) {
  // Takes the full available width (never negative) and 18 points of height, then paints the
  // divider over that rect.
  const look::Response r =
      ui.allocate({std::max(ui.available_width(), 0.0f), 18}, look::Sense::Hover, ui.make_id(id));
  look::steel_divider(kit, ui, r.rect);
}

void set_status(ThemeWindowState& w, std::string text, double now) { w.status = ThemeWindowState::Status{std::move(text), now}; }

void ready_made_swatches(look::Area& ui, std::optional<BackdropTheme>& pending, const ThemeStore& store) {
  // A fixed 440 × 22 strip. Squares sit 22 points apart from its left edge and 2 points down, so
  // the third one (i = 2) starts at strip.min.x + 44.
  const Rect strip = reserve({440, 22});
  look::Painter p = ui.painter();
  for (std::size_t i = 0; i < color_pick::READY_BACKDROPS.size(); ++i) {
    const auto& entry = color_pick::READY_BACKDROPS[i];
    const Rect sq = Rect::from_min_size({strip.min.x + 22 * float(i), strip.min.y + 2}, {18, 18});
    // The two pushed IDs make each swatch's ID unique per index under a shared scope. They are
    // popped right after sensing, before painting.
    ImGui::PushID("backdrop-ready");
    ImGui::PushID(int(i));
    const look::Response r = sense_rect(ui, sq, ImGui::GetID("swatch"), look::Sense::Click);
    ImGui::PopID();
    ImGui::PopID();
    // Records the swatch with a button role and its entry name, so a program reading the recorded
    // widgets can find it by name.
    also_named(ui.ctx(), r, look::WidgetRole::Button, std::string(entry.name));
    const color_pick::Rgb colour = color_pick::backdrop_rgb(entry.wheel);
    swatch(p, sq, colour);
    // The gold ring marks the stored backdrop, not a pending one, and takes precedence over the
    // hover ring. Both rings are drawn 2 points outside the square.
    if (colour == store.backdrop) p.rect_stroke(sq.expand(2, 2).shrink(0.5f), 0, 1, palette::kGold);
    else if (r.hovered) p.rect_stroke(sq.expand(2, 2).shrink(0.5f), 0, 1, palette::kParchment);
    hover_text(r, entry.name);
    // Only the backdrop changes. The dust comes from a pending pick made earlier this frame if
    // there is one, else from the store, so an edit from the colour rows above is kept.
    if (r.clicked) pending = BackdropTheme{colour, pending ? pending->dust : store.dust};
  }
}

void profile_rows(look::Area& ui, ThemeWindowState& w, std::optional<BackdropTheme>& pending, ThemeStore& store,
                  const look::LookKit& kit) {
  // While the rows draw, clicks are only noted as indices. They are carried out after the loop, so
  // the profile list never changes while it is being iterated.
  std::optional<std::size_t> load, rename_asked, remove;
  bool confirmed = false;
  for (std::size_t i = 0; i < store.profiles.size(); ++i) {
    const color_pick::ThemeProfile& profile = store.profiles[i];
    // At most one row is in rename mode: the one whose index matches the stored rename.
    const bool renaming = w.rename && w.rename->index == i;
    ImGui::PushID(int(i));
    CentredRow row(ui.ctx(), "profile-row", ImGui::GetStyle().ItemSpacing.x, 26);
    row.item([&] { theme_pair(ui, profile.theme, "pair"); });
    if (!renaming) {
      row.item([&] {
        const look::Response r = ui.allocate({180, 22}, look::Sense::Hover, ui.make_id("name"));
        look::Painter p = ui.painter().with_clip_rect(r.rect);
        auto g = look::layout_text(ui.ctx(), profile.name, FontId::proportional(14), palette::kParchment);
        p.galley({r.rect.min.x, r.rect.center().y - g->size.y / 2}, *g);
      });
      row.item([&] {
        const look::Response r = look::text_button(ui, kit, "Load");
        also_named(ui.ctx(), r, look::WidgetRole::Button, "Load " + profile.name);
        hover_text(r, "Show this profile's backdrop and dust.");
        if (r.clicked) load = i;
      });
      row.item([&] {
        const look::Response r = look::text_button(ui, kit, "Rename");
        also_named(ui.ctx(), r, look::WidgetRole::Button, "Rename " + profile.name);
        if (r.clicked) rename_asked = i;
      });
    } else {
      row.item([&] {
        const look::TextEditOutput field = look::framed_text_edit(kit, ui, w.rename->name, "New name", 180);
        // Enter counts only on its first press, not on repeats. It confirms only together with the
        // field losing focus this frame, so clicking away without Enter does not confirm.
        const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
        if (field.response.lost_focus && enter) confirmed = true;
      });
      row.item([&] {
        if (look::text_button(ui, kit, "OK").clicked) confirmed = true;
      });
    }
    row.item([&] {
      const look::Response r = look::text_button(ui, kit, "Delete");
      also_named(ui.ctx(), r, look::WidgetRole::Button, "Delete " + profile.name);
      hover_text(r, "Remove this profile (the theme showing now stays).");
      if (r.clicked) remove = i;
    });
    ImGui::PopID();
  }
  // The rows only noted what was asked; carried out in this order.
  if (load && *load < store.profiles.size()) pending = store.profiles[*load].theme;
  // Starting a rename copies the profile's current name into the edit buffer, so the field opens
  // holding it.
  if (rename_asked) w.rename = ThemeWindowState::Rename{*rename_asked, store.profiles[*rename_asked].name};
  // The confirm uses the index stored when the rename began and saves whatever the buffer holds,
  // then leaves rename mode.
  if (confirmed && w.rename) {
    rename_theme_profile(store, w.rename->index, w.rename->name);
    w.rename.reset();
  }
  if (remove) {
    delete_theme_profile(store, *remove);
    // Any open rename is dropped after a delete, because later indices shift down and the stored
    // index could now point at another profile.
    w.rename.reset();
  }
}

void share_rows(look::Area& ui, ThemeWindowState& w, std::optional<BackdropTheme>& pending, ThemeStore& store,
                const look::LookKit& kit) {
  const double now = ui.ctx().time();
  // The code shows the pending theme when this frame has one, so it matches what the controls
  // above have just picked.
  const BackdropTheme showing = pending ? *pending : store.current();
  const std::string code = color_pick::encode_theme_code(showing.backdrop, showing.dust);
  {
    CentredRow row(ui.ctx(), "code-share-field", ImGui::GetStyle().ItemSpacing.x, 26);
    row.item([&] {
      // A fresh copy each frame: it can be selected and copied, not changed.
      std::string shown = code;
      // The font is pushed only when one is found for 12-point proportional, and the returned
      // scale is not used.
      auto [font, scale] = ui.ctx().fonts().pick(FontId::proportional(12));
      if (font) ImGui::PushFont(font);
      ImGui::SetNextItemWidth(300);
      ImGui::InputText("##theme-code", &shown, ImGuiInputTextFlags_ReadOnly);
      if (font) ImGui::PopFont();
      (void)scale;
      // InputText is a plain ImGui widget, so a Response is built by hand from ImGui's last-item
      // queries for also_named and hover_text.
      look::Response r;
      r.id = ImGui::GetItemID();
      r.rect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
      r.hovered = ImGui::IsItemHovered();
      r.clicked = ImGui::IsItemClicked();
      also_named(ui.ctx(), r, look::WidgetRole::TextEdit, "Theme code");
      hover_text(r, "This theme as a code. Copy it and send it to a friend; they paste it below in their launcher.");
    });
    row.item([&] {
      if (look::text_button(ui, kit, "Copy code").clicked) {
        ImGui::SetClipboardText(code.c_str());
        set_status(w, "Code copied.", now);
      }
    });
  }
  {
    const look::TextEditOutput field = look::framed_text_edit(kit, ui, w.paste_text, "Paste a theme code", 300);
    hover_text(field.response, "A code starting with BRUSK-THEME-. It only holds two colours.");
    // Decoding runs only on frames where the text changed, and the result is kept until the next
    // edit.
    if (field.changed) {
      // Text that is empty or only whitespace clears the result instead of showing a decode error.
      if (basics::trim_unicode_space(w.paste_text).empty()) {
        w.paste_result.reset();
      } else {
        auto decoded = color_pick::decode_theme_code(w.paste_text, color_pick::kLauncherDust);
        if (decoded) w.paste_result = *decoded;
        else w.paste_result = std::string(decoded.error());
      }
    }
  }
  if (w.paste_result) {
    // A string here is the decoder's error message; otherwise the variant holds the decoded theme.
    if (const auto* message = std::get_if<std::string>(&*w.paste_result)) {
      // Recorded, so a program driving the window can read what went wrong.
      also_named(ui.ctx(), label(ui, *message, FontId::proportional(12), palette::kAlarmRed), look::WidgetRole::Label,
                 *message);
    } else {
      const BackdropTheme pasted = std::get<BackdropTheme>(*w.paste_result);
      CentredRow row(ui.ctx(), "shared-theme-row", ImGui::GetStyle().ItemSpacing.x, 26);
      row.item([&] { theme_pair(ui, pasted, "pasted-pair"); });
      row.item([&] {
        const look::Response r = ui.allocate({60, 18}, look::Sense::Hover, ui.make_id("pasted-shades"));
        look::Painter p = ui.painter();
        // Three shades of the pasted backdrop are drawn as 20-point strips at i × 20, which
        // together fill the 60 × 18 area.
        const auto shades = color_pick::backdrop_shades(pasted.backdrop);
        for (std::size_t i = 0; i < 3; ++i) {
          const color_pick::Rgb c{color_pick::shade_byte(shades[i].r), color_pick::shade_byte(shades[i].g),
                                  color_pick::shade_byte(shades[i].b)};
          p.rect_filled(Rect::from_min_size({r.rect.min.x + 20 * float(i), r.rect.min.y}, {20, 18}), 0, colour_of(c));
        }
      });
      row.item([&] {
        const look::Response r = look::text_button(ui, kit, "Use it");
        hover_text(r, "Show this theme now.");
        // Replaces both colours in pending, overriding any pick made earlier this frame.
        if (r.clicked) pending = pasted;
      });
      row.item([&] {
        const look::Response r = look::text_button(ui, kit, "Save as profile##pasted");
        also_named(ui.ctx(), r, look::WidgetRole::Button, "Save pasted theme as profile");
        hover_text(r, "Keep it as a profile, named as typed above (or Shared theme).");
        if (r.clicked) {
          // A name that is empty or only whitespace falls back to "Shared theme".
          const bool named = !basics::trim_unicode_space(w.profile_name).empty();
          set_status(w, save_profile_as(store, named ? std::string_view(w.profile_name) : "Shared theme", pasted), now);
        }
      });
    }
  }
  // The status is never cleared, only hidden after kStatusSeconds. A repaint every 250 ms while it
  // shows makes it vanish on time even when there is no input.
  if (w.status && now - w.status->at < kStatusSeconds) {
    also_named(ui.ctx(), label(ui, w.status->text, FontId::proportional(12), palette::kGold), look::WidgetRole::Label,
               w.status->text);
    ui.ctx().request_repaint_after(std::chrono::milliseconds(250));
  }
}

}  // namespace

void theme_window(look::Area& ui, ThemeWindowState& w, std::optional<BackdropTheme>& pending, ThemeStore& store,
                  const look::LookKit& kit, const BackdropTheme& launcher_own) {
  // The colour rows go first. A later click this frame (swatch, reset, load, use) writes over
  // their backdrop or the whole pending theme.
  theme_color_rows(ui, w.backdrop_picker, w.dust_picker, kit, pending, store.current());
  add_space(8);
  hover_text(label(ui, "Ready-made backdrops", FontId::proportional(12), palette::kMuted),
             "Pick one to start from, then fine-tune it on the wheel.");
  ready_made_swatches(ui, pending, store);
  add_space(6);
  {
    const look::Response r = look::text_button(ui, kit, "Reset theme to default");
    hover_text(r, "The backdrop and the dust back to the launcher's own.");
    // Reset goes through pending like any other pick and is committed with the rest after the body
    // returns.
    if (r.clicked) pending = launcher_own;
  }
  divider(ui, kit, "profiles-divider");
  label(ui, "Profiles", FontId::proportional(16), palette::kGold);
  {
    CentredRow row(ui.ctx(), "profile-name-row", ImGui::GetStyle().ItemSpacing.x, 26);
    row.item([&] { look::framed_text_edit(kit, ui, w.profile_name, "Profile name", 220); });
    row.item([&] {
      const look::Response r = look::text_button(ui, kit, "Save as profile");
      hover_text(r, "Keep this backdrop and dust as a named profile (a profile with the same name is replaced).");
      if (r.clicked) {
        // Saves what is showing: the pending theme if this frame has one, else the current theme.
        // The name field is emptied after every attempt, whatever status comes back.
        set_status(w, save_profile_as(store, w.profile_name, pending ? *pending : store.current()), ui.ctx().time());
        w.profile_name.clear();
      }
    });
  }
  profile_rows(ui, w, pending, store, kit);
  // This label is drawn after the rows, so it also appears when this frame's delete removed the
  // last profile.
  if (store.profiles.empty()) label(ui, "No profiles yet.", FontId::proportional(12), palette::kMuted);
  divider(ui, kit, "share-divider");
  label(ui, "Share a theme", FontId::proportional(16), palette::kGold);
  share_rows(ui, w, pending, store, kit);
}

void theme_window_frame(look::Area& ui, ShellState& state) {
  look::UiContext& ctx = ui.ctx();
  const look::LookKit kit = look::clone_ui_art(state.look_kit);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const Rect S{{0, 0}, display};
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID body_key = ImGui::GetID("shell-theme-body-height");
  std::optional<float> remembered;
  // -1 means no height has been stored yet; any stored value has passed the clamp below, so it is
  // at least 20.
  if (const float b = store->GetFloat(body_key, -1); b >= 0) remembered = b;
  std::optional<ImVec2> stored;
  if (state.theme_window.position_set) stored = ImVec2{state.theme_window.x, state.theme_window.y};
  const ThemeWindowBox box = theme_window_box(S, remembered, state.theme_window.folded, stored,
                                              state.theme_button_rect,
                                              layout::sheet_var("launcher-top-bar", "drop-gap", 10));
  const float x = box.top_left.x, y = box.top_left.y, W = box.width, H = box.height;
  bool close = false;
  {
    ForegroundArea area("shell-theme-window", {x, y});
    const Rect WR = Rect::from_min_size({x, y}, {W, H});
    look::Painter p(ctx, ImGui::GetWindowDrawList(), WR.expand(2, 2));
    look::paint_ornate_frame(kit, p, WR, 0);
    look::Area in(ctx);
    // The window's extent, so the area is as big as the frame.
    ImGui::SetCursorScreenPos({x, y});
    ImGui::Dummy({W - 28, H - 28});

    // A 20-point close box centred 10 points inside the right inset, on the title's centre line at
    // y + 30.2.
    const Rect CB = Rect::from_center_size({x + W - kSideRight - 10, y + 30.2f}, {20, 20});
    const look::Response cb = sense_rect(in, CB, ImGui::GetID("shell-theme-close"), look::Sense::Click);
    ctx.record_widget({cb.id, look::WidgetRole::Button, "Close the theme window", CB, true, false, cb.hovered,
                       cb.clicked, 0});
    for (const auto& s : look::dark_panel_shape(kit, CB, look::kDimGold)) p.add(s);
    const Rect X = CB.shrink(5.5f);
    const Color32 xc = cb.hovered ? palette::kGold : palette::kMuted;
    p.line_segment(X.min, X.max, 2, xc);
    p.line_segment({X.min.x, X.max.y}, {X.max.x, X.min.y}, 2, xc);
    hover_text(cb, "Close the theme window (the theme stays).");
    if (cb.clicked) close = true;

    // The drag strip runs from the left inset to 4 points short of the close box, so dragging and
    // closing never share a point.
    const Rect strip{{x + kSideLeft, y + 17.2f}, {CB.min.x - 4, y + 43.2f}};
    const look::Response drag = sense_rect(in, strip, ImGui::GetID("shell-theme-drag"), look::Sense::ClickAndDrag);
    if (drag.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    auto title = look::layout_text(ctx, "Theme", look::FontId::proportional(17), palette::kGold);
    p.galley({x + 14.882927f, y + 30.2f - title->size.y / 2}, *title);

    if (!state.theme_window.folded) {
      look::steel_divider(kit, p, {{x + kSideLeft, y + 41.2f}, {x + W - kSideRight, y + 47.2f}});
      const Rect body{{x + kSideLeft, y + 47.2f}, {x + W - kSideRight, y + 47.2f + box.max_body}};
      float content = 0;
      {
        // The scroll region is cut to the window's rect, so a body taller than the frame scrolls
        // instead of spilling over.
        ChildRegion scroll("shell-theme-body", body.intersect(WR), true);
        look::Area b(ctx);
        const float top = ImGui::GetCursorScreenPos().y;
        // Closing resets the window state, so the first body frame after an open builds it again
        // from the current colours.
        if (!state.theme.window) state.theme.window = new_theme_window_state(state.theme);
        std::optional<BackdropTheme> pending;
        // pending starts empty each frame and is applied right after the body returns, so every
        // change in the body lands in one place.
        theme_window(b, *state.theme.window, pending, state.theme, kit, color_pick::kLauncherTheme);
        apply_pending_theme(state.theme, pending);
        // The content height is the cursor's drop across the body; the next frame's box is sized
        // from it.
        content = ImGui::GetCursorScreenPos().y - top;
      }
      // No write happens while any mouse button is held, so dragging a wheel does not write the
      // colour file on every frame.
      if (state.theme.unsaved && !ImGui::IsAnyMouseDown()) news::save_theme_colors(state.theme);
      // Clamped to 20..max_body: content of 530 with a max_body of 400 stores 400, and the body
      // scrolls.
      const float next = std::clamp(content, 20.0f, box.max_body);
      // Only a change of more than half a point is stored and repainted, so small measurement
      // jitter does not trigger a repaint every frame.
      if (std::abs(next - box.body) > 0.5f) {
        store->SetFloat(body_key, next);
        ctx.request_repaint();
      }
    }
    // The metal frame is drawn after the body, on top of it, when the kit has that texture.
    if (kit.wrought_metal) {
      look::Painter over(ctx, ImGui::GetWindowDrawList(), WR.expand(2, 2));
      over.mesh(look::nine_slice_mesh(kit.wrought_metal, WR, look::frame_slices(0), Color32::rgb(255, 255, 255)));
    }
    // Escape closes the window only while the mouse is over it and no text field wants input, so
    // Escape inside a text field leaves it open.
    if (WR.contains(ImGui::GetIO().MousePos) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
        !ImGui::GetIO().WantTextInput)
      close = true;

    // Moves by this frame's mouse delta from the current top-left and clamps to the screen. The
    // position is stored relative to S's origin, which is 0,0 here.
    if (drag.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
      const ImVec2 d = ImGui::GetIO().MouseDelta;
      const ImVec2 moved = clamp_window_top_left(S, {x + d.x, y + d.y}, W, H);
      state.theme_window.position_set = true;
      state.theme_window.x = moved.x - S.min.x;
      state.theme_window.y = moved.y - S.min.y;
      state.theme_dragging = true;
    } else if (state.theme_dragging && !drag.pressed) {
      state.theme_dragging = false;
      write_place(state);
    }
  }
  // Closing drops the window state so the next open starts fresh, and writes any unsaved colours
  // even if a mouse button is still held.
  if (close) {
    state.theme_window_open = false;
    state.theme.window.reset();
    if (state.theme.unsaved) news::save_theme_colors(state.theme);
  }
}

}  // namespace brusk::shell
