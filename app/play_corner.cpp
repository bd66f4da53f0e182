// The play corner drawn: the bottom bar's lines, answers and loading bar,
// and the corner's buttons stacked from the foot as room allows; presses
// become actions on the state.
#include "app/play_corner.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "account/sign_up.h"
#include "app/launcher_app.h"
#include "app/role_display.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;
using look::Color32;
using look::Rect;

namespace {

// Turns the layout's left, top, right and bottom edges into the min and max corners of a
// look::Rect.
Rect rect_of(const layout::LayoutRect& r) { return Rect{{r.left, r.top}, {r.right, r.bottom}}; }

// Each helper reads a number from its sheet, and the fallback applies when the sheet gives none.
// corner_var reads through play_corner_var, and bar_var reads the "bottom-bar" sheet.
float corner_var(std::string_view key, float fallback) { return layout::play_corner_var(key).value_or(fallback); }
float bar_var(std::string_view key, float fallback) { return layout::sheet_var("bottom-bar", key).value_or(fallback); }

// One button in the bar: its label, the action queued when it is clicked, and its hover text.
struct Answer {
  std::string label;
  CornerAction action;
  std::string hover;
};

// Modes not listed here get no buttons, and draw_play_corner then flags "answers" off in the bar's
// layout inputs.
std::vector<Answer> answers_for(BarMode mode) {
  switch (mode) {
    case BarMode::CloseQuestion: return {{"Keep playing", CornerAction::KeepPlaying, {}}, {"Close the game", CornerAction::CloseGame, {}}};
    case BarMode::Starting: return {{"Cancel start", CornerAction::CancelStart, {}}};
    // Only the close question closes the launcher with the game.
    case BarMode::Running: return {{"Close the game", CornerAction::StopGame, {}}};
    case BarMode::Notice: return {{"OK", CornerAction::DismissNotice, {}}};
    case BarMode::UpdatePrompt: return {{"Update now", CornerAction::UpdateNow, {}}, {"Later", CornerAction::Later, {}}};
    case BarMode::SignIn:
      return {{"Sign in", CornerAction::SignIn, "Sign in with your Brusk.net account."},
              {"Create account", CornerAction::CreateAccount, std::string(account::sign_up_intro_text())}};
    default: return {};
  }
}

// Wraps each line to the box width and measures every piece, so the block can be centred
// vertically. Within one line, the pieces after one that would overflow the box are dropped, but a
// later line's pieces are still tried. The first row is kept even when it alone is taller than the
// box, and the clip rect then cuts it.
void paint_says(look::Area& ui, Rect box, const std::vector<SaysLine>& lines) {
  if (!box.is_positive() || lines.empty()) return;
  look::UiContext& ctx = ui.ctx();
  struct Row {
    std::string text;
    float height;
    const SaysLine* line;
  };
  std::vector<Row> rows;
  float total = 0;
  for (const auto& line : lines) {
    const look::FontId font = look::FontId::proportional(line.size);
    for (auto& piece : shell::wrap_text(ctx, line.text, font, box.width())) {
      // An empty piece is measured as a space, so a blank wrapped line still takes a line's
      // height.
      const float h = look::layout_text(ctx, piece.empty() ? " " : piece, font, line.colour)->size.y;
      if (total + h > box.height() && !rows.empty()) break;
      rows.push_back({std::move(piece), h, &line});
      total += h;
    }
    // The 2-pixel gap after each source line is counted here so that the total matches the gaps
    // inserted while drawing.
    total += 2;
  }
  look::Painter painter = ui.painter().with_clip_rect(box);
  // Centred on the box but never starting above its top. For example, a box from 100 to 160
  // (centre 130) with a total of 40 starts at y 110.
  float y = std::max(box.min.y, box.center().y - total / 2);
  const SaysLine* last = nullptr;
  for (const auto& row : rows) {
    // The gap goes in only where a row starts a different SaysLine from the row before it.
    if (last && last != row.line) y += 2;
    last = row.line;
    const Rect r = painter.text({box.min.x, y}, row.text, look::FontId::proportional(row.line->size), row.line->colour);
    // A hover-only widget is allocated over the drawn text, with an ID taken from the row's text,
    // so the line's hover text can show.
    if (!row.line->hover.empty()) {
      ImGui::SetCursorScreenPos(r.min);
      const look::Response h = ui.allocate(r.size(), look::Sense::Hover, ui.make_id(row.text));
      shell::hover_text(h, row.line->hover);
    }
    y += row.height;
  }
}

// Paints the track, a faint span from fill to stage_end, the gold done part, a bronze outline and
// embers at the leading edge. For example, width 200, fill 0.3 and stage_end 0.5 give a faint span
// from x+60 to x+100.
void paint_progress(look::Area& ui, const look::LookKit& kit, Rect bar, float fill, float stage_end) {
  if (!bar.is_positive()) return;
  look::Painter p = ui.painter();
  fill = std::clamp(fill, 0.0f, 1.0f);
  // stage_end is clamped to at least fill, so the faint span never reaches back over the done
  // part.
  stage_end = std::clamp(stage_end, fill, 1.0f);
  const float radius = bar.height() / 2;
  p.rect_filled(bar, radius, palette::kNearBlack);
  if (stage_end > fill) {
    // What the current stage still has to cover, faintly.
    const Rect stage{{bar.min.x + bar.width() * fill, bar.min.y}, {bar.min.x + bar.width() * stage_end, bar.max.y}};
    p.rect_filled(stage, radius, Color32::premultiplied(40, 31, 15, 160));
  }
  if (fill > 0) {
    // The done part is at least as wide as the bar is high, so a tiny fill still shows a whole
    // rounded cap. With height 10, width 200 and fill 0.01, the width goes from 2 to 10.
    const Rect done{bar.min, {bar.min.x + std::max(bar.width() * fill, bar.height()), bar.max.y}};
    p.rect_filled(done, radius, palette::kGold);
  }
  p.rect_stroke(bar, radius, 1, palette::kBronze);
  look::paint_sparkles(kit.ember, p, ember_sparks(bar, fill, ui.ctx().time()));
}

// Pause or Resume beside the bar. `why_not` set: it cannot be pressed now,
// and its hover text says why.
bool pause_toggle(look::Area& ui, Rect box, bool paused, std::string_view why_not) {
  if (!box.is_positive()) return false;
  look::UiContext& ctx = ui.ctx();
  const std::string_view name = paused ? "Resume" : "Pause";
  ImGui::SetCursorScreenPos(box.min);
  const ImGuiID id = ui.make_id("play-corner-toggle");
  // The area's enabled state is narrowed only around the allocation and then restored, so the
  // widgets that follow keep the state they had.
  const bool was = ui.enabled();
  const bool enabled = was && why_not.empty();
  ui.set_enabled(enabled);
  const look::Response r = ui.allocate(box.size(), look::Sense::Click, id);
  ui.set_enabled(was);
  // The widget record reports a click only while the toggle is enabled, matching the value
  // returned below.
  ctx.record_widget({id, look::WidgetRole::Button, std::string(name), r.rect, enabled, false, r.hovered,
                     r.clicked && enabled, 0});
  look::Painter p = ui.painter();
  p.rect_filled(box, 3, palette::kDarkBrown);
  const bool lit = r.hovered && enabled;
  p.rect_stroke(box, 3, 1, lit ? palette::kGold : enabled ? palette::kBronze : palette::kMuted);
  const Color32 colour = lit ? palette::kGold : enabled ? palette::kParchment : palette::kMuted;
  if (paused) look::paint_play_icon(p, box.shrink(3), colour);
  else look::paint_pause_icon(p, box.shrink(3), colour);
  // The hover names the action while the toggle can be pressed, and otherwise gives the reason.
  shell::hover_text(ctx, r, enabled ? name : why_not);
  return r.clicked && enabled;
}

// Why the running job's Pause cannot be pressed now; empty when it can.
std::string_view why_no_pause(const AppState& app) {
  // Nothing blocks Pause in the preview or when there is no manager.
  if (app.preview_bar || !app.manage) return {};
  switch (app.manage->pause_state()) {
    case update::PauseState::PastStopping:
      // The message depends on whether the job is updating the launcher.
      return app.manage->job == update::UpdateJob::UpdateLauncher ? update::kLauncherPauseTooLate
                                                                   : update::kPauseTooLate;
    case update::PauseState::Stopping: return update::kPausing;
    default: return {};
  }
}

// Gives an empty string when no display role is set, and then the corner gets no role part.
std::string role_letters(const AppState& app) {
  switch (current_role_display(app.role_display).value_or(pass::DisplayRole::None)) {
    case pass::DisplayRole::Dev: return "DEV";
    case pass::DisplayRole::Gm: return "GM";
    case pass::DisplayRole::None: break;
  }
  return {};
}

}  // namespace

void draw_play_corner(AppState& app, look::Area& ui) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Negative available sizes are clamped to zero, so the area never has inverted edges.
  const Rect area{origin, {origin.x + std::max(avail.x, 0.0f), origin.y + std::max(avail.y, 0.0f)}};
  const CornerFacts facts = corner_facts(app);
  const CornerPlan plan = plan_corner(facts);
  std::vector<CornerAction> actions;

  // The bar and the corner's column.
  const std::vector<Answer> answers = answers_for(plan.bar);
  layout::LayoutInputs bar_in;
  // Each flag tells the sheet to leave out an element that is absent this frame.
  if (!plan.loading) layout::inputs_flag(bar_in, "loading");
  if (!plan.toggle) layout::inputs_flag(bar_in, "toggle");
  if (answers.empty()) layout::inputs_flag(bar_in, "answers");
  Rect says, answers_box, number, progress, toggle, corner;
  if (auto laid = layout::lay_out_app_sheet("bottom-bar", {area.min.x, area.min.y, area.max.x, area.max.y}, bar_in)) {
    says = rect_of(layout::element_rect(*laid, "says"));
    answers_box = rect_of(layout::element_rect(*laid, "answers"));
    number = rect_of(layout::element_rect(*laid, "number"));
    progress = rect_of(layout::element_rect(*laid, "progress"));
    toggle = rect_of(layout::element_rect(*laid, "toggle"));
    corner = rect_of(layout::element_rect(*laid, "corner"));
  } else {
    // When the sheet does not lay out, only the corner and says boxes are set, and the other rects
    // keep their defaults. For example, with an area from 0 to 1000 wide and the default values,
    // the corner spans 718 to 1000 and says spans 12 to 698.
    const float corner_w = bar_var("corner-w", 282), pad = bar_var("bar-pad", 12);
    corner = {{area.max.x - corner_w, area.min.y}, area.max};
    says = {{area.min.x + pad, area.min.y}, {corner.min.x - bar_var("corner-gap", 8) - pad, area.max.y}};
  }

  // What the bar says, its answers and the loading group.
  paint_says(ui, says, says_lines(app, plan.bar));
  if (answers_box.is_positive() && !answers.empty()) {
    const float gap = bar_var("answer-gap", 8);
    // The buttons are right-aligned by their total width plus the gaps between them. Buttons 100
    // and 120 wide with a gap of 8 give 228, so in a box from 500 to 900 they start at 672.
    float width = gap * float(answers.size() - 1);
    for (const auto& a : answers) width += look::text_button_width(ctx, a.label);
    float x = std::max(answers_box.min.x, answers_box.max.x - width);
    const float y = answers_box.center().y - 13;
    for (const auto& a : answers) {
      ImGui::SetCursorScreenPos({x, y});
      const look::Response r = look::text_button(ui, app.look, a.label);
      shell::hover_text(r, a.hover);
      if (r.clicked) actions.push_back(a.action);
      // The next button starts after the width this one actually drew, plus the gap.
      x += r.rect.width() + gap;
    }
  }
  if (plan.loading) {
    float fill = 0, stage_end = 0;
    bool paused = false;
    // While the bar is Starting, fill comes from the start's percent capped at 100, so 46 gives
    // 0.46. stage_end equals fill here, so no faint span shows.
    if (const auto* s = std::get_if<start_state::Starting>(&app.start); s && plan.bar == BarMode::Starting) {
      fill = std::min<float>(s->percent, 100) / 100.0f;
      stage_end = fill;
    } else if (auto view = shown_bar(app)) {
      fill = view->fill;
      stage_end = view->stage_end;
      paused = view->paused;
    }
    if (number.is_positive()) {
      look::Painter p = ui.painter();
      look::paint_text_centered(p, number.center().x, number.center().y, percent_text(fill),
                                look::FontId::proportional(bar_var("number-size", 12)), palette::kParchment);
    }
    paint_progress(ui, app.look, progress, fill, stage_end);
    // The action follows the state the toggle showed, so pressing it while paused queues Resume.
    if (plan.toggle && pause_toggle(ui, toggle, paused, why_no_pause(app))) {
      actions.push_back(paused ? CornerAction::Resume : CornerAction::Pause);
    }
  }

  // The corner from the foot up.
  const std::optional<shell::ServerStatus> server = app.server_status_poller();
  const std::string role = role_letters(app);
  // A part's height comes from last frame's drawn height when one is stored, else from the sheet's
  // "<id>-h", else from the fallback.
  auto height_of = [&](const std::string& id, float fallback) {
    if (auto found = app.play_corner_memory.heights.find(id); found != app.play_corner_memory.heights.end())
      return found->second;
    return corner_var(id + "-h", fallback);
  };
  std::vector<CornerPart> wanted;
  // The hero button stands at least 82 high.
  const CornerPart play_part{"play", std::max(height_of("play", 64), 82.0f)};
  // The push order is the priority fit_corner_parts keeps. With room 120, unit 4 and extra 2:
  // games takes 36, play would need 88 and is dropped, the server line takes 24, and the role
  // takes 26.
  if (plan.games) wanted.push_back({"games", height_of("games", 34)});
  wanted.push_back(play_part);
  if (server) wanted.push_back({"server-line", height_of("server-line", 18)});
  if (!role.empty()) wanted.push_back({"role", height_of("role", 20)});
  const float unit = corner_var("unit", 4), extra = corner_var("extra", 2);
  const std::vector<CornerPart> parts = fit_corner_parts(wanted, corner.height(), unit, extra);

  layout::LayoutInputs corner_in;
  // Parts that were not kept are flagged off, and kept ones pass their height. "test" and
  // "test-window" are never among these parts, so they are always flagged.
  for (const char* id : {"server-line", "play", "games", "test", "role", "test-window"}) {
    const auto it = std::find_if(parts.begin(), parts.end(), [&](const CornerPart& p) { return p.id == id; });
    if (it == parts.end()) layout::inputs_flag(corner_in, id);
    else layout::inputs_number(corner_in, std::string(id) + "-h", it->height);
  }
  std::map<std::string, Rect, std::less<>> slots;
  auto laid_corner =
      layout::lay_out_app_sheet("play-corner", {corner.min.x, corner.min.y, corner.max.x, corner.max.y}, corner_in);
  // top follows the highest slot edge, starting from the corner's foot.
  float top = corner.max.y;
  for (const auto& part : parts) {
    Rect slot;
    // The sheet's rect is used when it placed this part. Otherwise the whole stack is rebuilt from
    // the foot with each slot's height plus extra and unit between slots. With the foot at 600, a
    // server line of 18 and extra 2, the server line spans 580 to 600 and the play slot starts
    // below 576.
    if (laid_corner && laid_corner->find(part.id)) {
      slot = rect_of(layout::element_rect(*laid_corner, part.id));
    } else {
      // Stacked by hand in the fixed order, from the foot.
      float y = corner.max.y;
      for (const char* id : {"server-line", "play", "games", "role"}) {
        const auto it = std::find_if(parts.begin(), parts.end(), [&](const CornerPart& p) { return p.id == id; });
        if (it == parts.end()) continue;
        const Rect r{{corner.min.x, y - it->height - extra}, {corner.max.x, y}};
        if (it->id == part.id) slot = r;
        y = r.min.y - unit;
      }
    }
    slots[part.id] = slot;
    top = std::min(top, slot.min.y);
  }

  std::map<std::string, float, std::less<>> drawn;
  if (auto it = slots.find("server-line"); it != slots.end() && server) {
    const Rect slot = it->second;
    look::PreparedStatusLine line = look::prepare_status_line(ctx, server->text, server->state, 1.0f);
    const Color32 colour = server->state == 1 ? palette::kAlarmRed : palette::kMuted;
    // The prepared galley is replaced with a 12-point Alegreya text in the chosen colour.
    line.galley = look::layout_text(ctx, server->text, look::FontId::alegreya(12), colour);
    look::Painter p = ui.painter();
    const Rect r = look::paint_status_line(line, p, slot.min.x + 6, slot.center().y);
    // At least 1 is stored, so a drawn line is never recorded as zero height.
    drawn["server-line"] = std::max(r.height(), 1.0f);
  }
  if (auto it = slots.find("play"); it != slots.end()) {
    const Rect slot = it->second;
    const std::string label(main_button_label(plan.main));
    const float width = std::max(slot.width(), 250.0f);
    // The button is at least 250 wide, and the x offset is half of the slot's width beyond 250, or
    // zero for narrower slots.
    ImGui::SetCursorScreenPos({slot.min.x + std::max(0.0f, (slot.width() - 250) / 2), slot.min.y});
    const bool before = ui.enabled();
    ui.set_enabled(before && plan.main_enabled);
    look::Response r = look::hero_button(ui, app.look, label + "##play-corner", width - 32);
    ui.set_enabled(before);
    // The click is cleared as well as the button being disabled, so a disabled press never becomes
    // an action.
    if (!plan.main_enabled) r.clicked = false;
    drawn["play"] = r.rect.height();
    switch (plan.main) {
      case MainButton::Install:
        // Without an offer, the hover gives the manager's own reason or the no-feed or no-service
        // text. With an offer but signed out, it says that Play waits for sign-in.
        if (!facts.has_offer) {
          shell::hover_text(r, app.manage ? no_offer_text(*app.manage)
                                          : std::string(facts.no_feed ? update::kNoFeed : kNoDownloadService));
        }
        else if (!facts.signed_in) shell::hover_text(r, kInstallSignedOut);
        if (r.clicked) actions.push_back(CornerAction::Install);
        break;
      case MainButton::Update:
        if (r.clicked) actions.push_back(CornerAction::UpdateNow);
        break;
      case MainButton::Repair:
        if (app.manage) shell::hover_text(r, repair_hover_text(app.manage->files_need_repair().second));
        if (r.clicked) actions.push_back(CornerAction::Repair);
        break;
      case MainButton::Checking: shell::hover_text(r, kCheckingFiles); break;
      case MainButton::Play:
        // Try again is shown only when a failed start can be replayed. Otherwise the hover gives
        // the key-not-saved note when that applies.
        if (facts.start == StartPhase::Failed && plan.main_enabled) shell::hover_text(r, kTryAgain);
        else if (facts.key_not_saved) shell::hover_text(r, kKeyNotSavedNotice);
        if (r.clicked) actions.push_back(CornerAction::Play);
        break;
    }
  }
  if (auto it = slots.find("games"); it != slots.end()) {
    const Rect slot = it->second;
    const std::string_view label = "Play a mini-game while you wait";
    const float w = look::text_button_width(ctx, label);
    // Centred by the label's measured button width, and placed at the slot's left when the slot is
    // narrower.
    ImGui::SetCursorScreenPos({slot.min.x + std::max(0.0f, (slot.width() - w) / 2), slot.min.y});
    const look::Response r = look::text_button(ui, app.look, label);
    drawn["games"] = r.rect.height();
    if (r.clicked) actions.push_back(CornerAction::MiniGames);
  }
  if (auto it = slots.find("role"); it != slots.end() && !role.empty()) {
    const Rect slot = it->second;
    ImGui::SetCursorScreenPos({slot.min.x + 4, slot.min.y});
    const look::Response r = look::gold_badge(ui, role, look::FontId::proportional(corner_var("role-size", 11)));
    drawn["role"] = r.rect.height();
  }

  // The key-not-saved note above the stack while the bar is folded away,
  // when all of it fits.
  if (facts.key_not_saved && plan.bar != BarMode::KeyNotSaved) {
    // The note shows only when its wrapped lines, plus one unit of gap above any parts, fit
    // between top and the corner's top. top then rises, so the measured height includes the note.
    // For example, 3 lines of 14 with a unit of 4 need 46.
    const look::FontId font = look::FontId::proportional(corner_var("note-size", 11));
    const auto lines = shell::wrap_text(ctx, kKeyNotSavedNotice, font, corner.width());
    const float line_h = look::layout_text(ctx, "Ag", font, palette::kMuted)->size.y;
    const float need = line_h * float(lines.size()) + (parts.empty() ? 0 : unit);
    if (top - need >= corner.min.y - 0.01f) {
      look::Painter p = ui.painter();
      float y = top - need;
      for (const auto& l : lines) {
        p.text({corner.min.x, y}, l, font, palette::kMuted);
        y += line_h;
      }
      top -= need;
    }
  }

  // Heights that differ from what was laid out need one more frame.
  for (const auto& [id, h] : drawn) {
    // An id not stored yet starts at zero, so a part's first draw always stores its height and
    // asks for a repaint. After that, a change of more than 0.5 does the same, so height_of lays
    // out the real height next frame.
    auto& kept = app.play_corner_memory.heights[id];
    if (std::abs(kept - h) > 0.5f) {
      kept = h;
      ctx.request_repaint();
    }
  }
  // The height from the corner's foot up to top, never negative.
  app.play_corner_measured = std::max(0.0f, corner.max.y - top);

  // Actions are applied only after everything is drawn, so the whole frame follows one plan.
  for (CornerAction a : actions) apply_corner_action(app, a);

  // Repaints continuously while starting, every 50 ms while loading so the embers move, and
  // otherwise after one second.
  if (plan.bar == BarMode::Starting) ctx.request_ambient_repaint();
  else if (plan.loading) ctx.request_ambient_repaint(std::chrono::milliseconds(50));
  else ctx.request_repaint_after(std::chrono::seconds(1));
}

}  // namespace brusk::app
