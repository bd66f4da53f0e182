#include "app/play_corner.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "account/sign_up.h"
#include "app/launcher_app.h"
#include "app/role_display.h"
#include "brusk-basics/civil.h"
#include "gatehouse/form.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;
using look::Color32;
using look::Rect;

// ---------------------------------------------------------------- decisions

CornerPlan plan_corner(const CornerFacts& f) {
  CornerPlan p;
  const bool start_busy = f.start == StartPhase::Starting || f.start == StartPhase::Running || f.start_under_way;

  if (f.close_confirm) p.bar = BarMode::CloseQuestion;
  else if (f.start == StartPhase::Starting) p.bar = BarMode::Starting;
  else if (f.start == StartPhase::Running) p.bar = BarMode::Running;
  else if (f.start == StartPhase::Failed) p.bar = BarMode::Failed;
  else if (f.notice) p.bar = BarMode::Notice;
  else if (f.preview_bar || f.progress_view) p.bar = BarMode::Progress;
  else if (f.launcher_too_old) p.bar = BarMode::TooOld;
  else if (f.update_prompt) p.bar = BarMode::UpdatePrompt;
  else if (f.error_status) p.bar = BarMode::ErrorStatus;
  else if (f.has_manager && !f.knows_game_folder && !f.has_offer && !f.job_running && !f.paused_job)
    p.bar = BarMode::NoService;
  else if (!f.signed_in) p.bar = BarMode::SignIn;
  else if (f.checking) p.bar = BarMode::Checking;
  else if (f.key_not_saved) p.bar = BarMode::KeyNotSaved;
  else if (f.status) p.bar = BarMode::Status;

  p.games = f.start == StartPhase::Starting;
  p.loading = p.bar == BarMode::Starting || p.bar == BarMode::Progress;
  p.toggle = p.bar == BarMode::Progress;

  // Install, update and repair wait while a game is under way or the close
  // question stands; a failed start is over and does not hold them back.
  const bool may_act = !start_busy && !f.close_confirm;
  if (f.preview_bar) {
    p.main = MainButton::Play;
    p.main_enabled = false;
  } else if (f.has_manager && !f.knows_game_folder) {
    // Without an offer there is nothing to install from.
    p.main = MainButton::Install;
    p.main_enabled = may_act && f.has_offer && !f.job_running && !f.paused_job;
  } else if (f.has_manager && f.repair_due) {
    p.main = MainButton::Repair;
    p.main_enabled = may_act;
  } else if (f.has_manager && f.update_prompt && !f.job_running && !f.paused_job) {
    p.main = MainButton::Update;
    p.main_enabled = may_act;
  } else if (f.checking) {
    p.main = MainButton::Checking;
    p.main_enabled = false;
  } else {
    p.main = MainButton::Play;
    // Every failure tells the player to press Play again, so a start that
    // failed and is over offers Play whenever an idle one would.
    p.main_enabled = f.can_play || (f.start == StartPhase::Failed && !f.start_under_way && f.can_play_again);
  }
  return p;
}

std::string_view main_button_label(MainButton b) {
  switch (b) {
    case MainButton::Install: return "Install";
    case MainButton::Update: return "Update";
    case MainButton::Repair: return "Repair";
    case MainButton::Checking: return "Checking...";
    case MainButton::Play: break;
  }
  return "PLAY";
}

std::string percent_text(float fraction) {
  if (!(fraction > 0)) fraction = 0;
  fraction = std::min(fraction, 1.0f);
  return fmt::format("{}%", static_cast<int>(std::lround(fraction * 100)));
}

std::string byte_pair_text(std::uint64_t done, std::uint64_t total) {
  const bool giga = total >= 1'000'000'000ULL;
  const double unit = giga ? 1e9 : 1e6;
  const char* name = giga ? "GB" : "MB";
  return fmt::format("{:.1f} {} of {:.1f} {}", double(done) / unit, name, double(total) / unit, name);
}

std::string progress_detail(const update::UpdateBarView& view) {
  if (view.total == 0 || view.label == "Getting ready") return {};
  if (view.downloading) return byte_pair_text(view.done, view.total);
  return fmt::format("{} of {} files", basics::group_thousands(view.done), basics::group_thousands(view.total));
}

std::string update_ready_text(std::string_view version) {
  if (version.empty()) return "A game update is ready.";
  return fmt::format("Version {} of the game is ready.", version);
}

std::string repair_hover_text(std::uint64_t missing) {
  if (missing == 1) return "1 game file is missing or damaged. Repair fetches it again.";
  return fmt::format("{} game files are missing or damaged. Repair fetches them again.",
                     basics::group_thousands(missing));
}

std::vector<CornerPart> fit_corner_parts(const std::vector<CornerPart>& wanted, float room, float gap, float extra) {
  std::vector<CornerPart> kept;
  float used = 0;
  for (const auto& part : wanted) {
    const float need = part.height + extra + (kept.empty() ? 0 : gap);
    if (used + need > room + 0.01f) continue;
    used += need;
    kept.push_back(part);
  }
  return kept;
}

std::vector<look::Spark> ember_sparks(Rect bar, float fill, double time) {
  std::vector<look::Spark> sparks;
  if (!bar.is_positive()) return sparks;
  fill = std::clamp(fill, 0.0f, 1.0f);
  const float x = bar.min.x + bar.width() * fill;
  const float h = bar.height();
  constexpr int kCount = 6;
  for (int i = 0; i < kCount; ++i) {
    // Each ember rises and fades over its own period, offset from the others.
    const double period = 0.9 + 0.17 * i;
    const double phase = std::fmod(time / period + i * 0.37, 1.0);
    const float t = static_cast<float>(phase);
    const float drift = std::sin(static_cast<float>(time) * 2.3f + i * 1.7f) * h * 0.6f;
    look::Spark s;
    s.x = x - h * 0.4f + drift * t;
    s.y = bar.center().y - t * h * 2.2f;
    s.size = h * (1.4f - 0.8f * t);
    s.r = 1.0f;
    s.g = 0.55f + 0.3f * (1 - t);
    s.b = 0.2f;
    s.strength = (1 - t) * (fill > 0 ? 0.9f : 0.4f);
    sparks.push_back(s);
  }
  return sparks;
}

// ---------------------------------------------------------------- facts

namespace {

bool key_not_saved(AppState& app) {
  auto* form = app.sign_in.form.get();
  return form && form->backend && app.held_sign_in_key && form->backend->form_key_not_saved();
}

std::optional<update::UpdateBarView> shown_bar(const AppState& app) {
  if (app.preview_bar) return app.preview_bar;
  if (app.manage) return app.manage->update_progress_view();
  return std::nullopt;
}

}  // namespace

CornerFacts corner_facts(AppState& app) {
  CornerFacts f;
  if (is_starting(app.start)) f.start = StartPhase::Starting;
  else if (is_running(app.start)) f.start = StartPhase::Running;
  else if (is_failed(app.start)) f.start = StartPhase::Failed;
  f.start_under_way = app.start_events.has_value();
  f.close_confirm = app.close_confirm;
  f.notice = app.notice.has_value();
  f.preview_bar = app.preview_bar.has_value();
  f.signed_in = app.signed_in();
  f.key_not_saved = key_not_saved(app);
  PlayFacts play = app.play_facts();
  f.can_play = can_play(play);
  play.start_idle = true;
  f.can_play_again = can_play(play);
  if (const update::ManageState* m = app.manage.get()) {
    f.has_manager = true;
    f.knows_game_folder = m->game_folder.has_value();
    f.job_running = m->job_running();
    f.job_is_check = f.job_running && m->job == update::UpdateJob::Check;
    f.paused_job = m->paused_job.has_value();
    f.progress_view = m->update_progress_view().has_value();
    f.has_offer = m->offer.has_value();
    f.no_feed = m->feed_address.empty();
    const update::ProgressNotice notice = m->manage_progress_notice();
    f.launcher_too_old = notice.too_old.has_value();
    f.update_prompt = notice.update_prompt;
    f.repair_due = m->files_need_repair().first;
    f.checking = m->check_started_recently();
    f.error_status = m->status.has_value() && m->status_is_error;
    f.status = m->status.has_value();
  }
  return f;
}

// ---------------------------------------------------------------- texts

std::vector<SaysLine> says_lines(const AppState& app, BarMode mode) {
  std::vector<SaysLine> out;
  auto status_line = [&] {
    if (!app.manage) return;
    if (auto s = app.manage->manage_status_notice()) out.push_back({s->text, 12, Color32::rgb(s->rgb[0], s->rgb[1], s->rgb[2]), {}});
  };
  switch (mode) {
    case BarMode::Quiet: break;
    case BarMode::CloseQuestion: out.push_back({std::string(kCloseQuestion), 16, palette::kGold, {}}); break;
    case BarMode::Starting:
      if (const auto* s = std::get_if<start_state::Starting>(&app.start)) {
        out.push_back({s->stage, 16, palette::kGold, {}});
        if (!s->detail.empty()) out.push_back({s->detail, 12, palette::kMuted, {}});
      }
      break;
    case BarMode::Running:
      out.push_back({std::string(kGameRunning), 16, palette::kGold, {}});
      if (const auto* r = std::get_if<start_state::Running>(&app.start); r && r->status_line) {
        out.push_back({*r->status_line, 12, palette::kParchment, {}});
      }
      break;
    case BarMode::Failed:
      if (const auto* f = std::get_if<start_state::Failed>(&app.start)) {
        out.push_back({std::string(f->title), 16, palette::kAlarmRed, std::string(kTryAgain)});
        out.push_back({f->message, 12, palette::kParchment, {}});
      }
      break;
    case BarMode::Notice:
      if (app.notice) out.push_back({*app.notice, 12, palette::kParchment, {}});
      break;
    case BarMode::Progress:
      if (auto view = shown_bar(app)) {
        out.push_back({view->label, 16, palette::kGold, {}});
        std::string detail = progress_detail(*view);
        if (view->paused) detail = detail.empty() ? "Paused." : fmt::format("Paused: {}", detail);
        if (!detail.empty()) out.push_back({detail, 12, palette::kMuted, {}});
      }
      break;
    case BarMode::TooOld:
    case BarMode::UpdatePrompt:
      status_line();
      if (app.manage) {
        const update::ProgressNotice n = app.manage->manage_progress_notice();
        if (n.too_old) out.push_back({n.too_old->text, 12, palette::kAlarmRed, {}});
        if (n.update_prompt) {
          out.push_back({update_ready_text(n.offered_version), 16, palette::kGold, {}});
          if (n.notice_text && !n.notice_text->empty()) out.push_back({*n.notice_text, 12, palette::kParchment, {}});
        }
      }
      break;
    case BarMode::ErrorStatus:
    case BarMode::Status: status_line(); break;
    case BarMode::SignIn: out.push_back({std::string(kSignInToPlay), 14, palette::kParchment, {}}); break;
    case BarMode::NoService:
      out.push_back({std::string(app.manage && app.manage->feed_address.empty() ? update::kNoFeed : kNoDownloadService),
                     12, palette::kAlarmRed, {}});
      break;
    case BarMode::Checking: out.push_back({std::string(kCheckingFiles), 14, palette::kMuted, {}}); break;
    case BarMode::KeyNotSaved: out.push_back({std::string(kKeyNotSavedNotice), 12, palette::kMuted, {}}); break;
  }
  return out;
}

// ---------------------------------------------------------------- actions

void apply_corner_action(AppState& app, CornerAction action) {
  update::ManageState* m = app.manage.get();
  switch (action) {
    case CornerAction::KeepPlaying: app.close_confirm = false; break;
    case CornerAction::CloseGame:
      app.closing = true;
      app.close_confirm = false;
      // The start thread ends the game and reports; the window closes once
      // the start has ended. With no start running there is nothing to wait for.
      if (app.cancel) {
        app.cancel->store(true);
      } else if (app.window) {
        app.window->close(0);
      }
      break;
    case CornerAction::StopGame:
    case CornerAction::CancelStart:
      if (app.cancel) app.cancel->store(true);
      break;
    case CornerAction::MiniGames: app.open_mini_games = true; break;
    case CornerAction::Play: app.play_pressed = true; break;
    case CornerAction::Install:
      if (m) m->start_install();
      break;
    case CornerAction::UpdateNow:
      if (m) m->start_update_job(update::UpdateJob::Install);
      break;
    case CornerAction::Later:
      if (m) m->put_update_off();
      break;
    case CornerAction::Repair:
      if (m) m->start_update_job(update::UpdateJob::CheckFiles);
      break;
    case CornerAction::Pause:
      if (m) m->pause_update_job();
      break;
    case CornerAction::Resume:
      if (m) m->resume_update_job();
      break;
    case CornerAction::DismissNotice: app.notice.reset(); break;
    case CornerAction::SignIn: app.show_sign_in(); break;
    case CornerAction::CreateAccount: app.reopen_sign_in(); break;
  }
}

// ---------------------------------------------------------------- drawing

namespace {

Rect rect_of(const layout::LayoutRect& r) { return Rect{{r.left, r.top}, {r.right, r.bottom}}; }

float corner_var(std::string_view key, float fallback) { return layout::play_corner_var(key).value_or(fallback); }
float bar_var(std::string_view key, float fallback) { return layout::sheet_var("bottom-bar", key).value_or(fallback); }

struct Answer {
  std::string label;
  CornerAction action;
  std::string hover;
};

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

// The everyday button's width: its label plus its padding.
float text_button_width(const look::UiContext& ctx, std::string_view label) {
  return look::layout_text(ctx, label, look::FontId::proportional(12), palette::kGold)->size.x + 23;
}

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
      const float h = look::layout_text(ctx, piece.empty() ? " " : piece, font, line.colour)->size.y;
      if (total + h > box.height() && !rows.empty()) break;
      rows.push_back({std::move(piece), h, &line});
      total += h;
    }
    total += 2;
  }
  look::Painter painter = ui.painter().with_clip_rect(box);
  float y = std::max(box.min.y, box.center().y - total / 2);
  const SaysLine* last = nullptr;
  for (const auto& row : rows) {
    if (last && last != row.line) y += 2;
    last = row.line;
    const Rect r = painter.text({box.min.x, y}, row.text, look::FontId::proportional(row.line->size), row.line->colour);
    if (!row.line->hover.empty()) {
      ImGui::SetCursorScreenPos(r.min);
      const look::Response h = ui.allocate(r.size(), look::Sense::Hover, ui.make_id(row.text));
      shell::hover_text(h, row.line->hover);
    }
    y += row.height;
  }
}

void paint_progress(look::Area& ui, const look::LookKit& kit, Rect bar, float fill, float stage_end) {
  if (!bar.is_positive()) return;
  look::Painter p = ui.painter();
  fill = std::clamp(fill, 0.0f, 1.0f);
  stage_end = std::clamp(stage_end, fill, 1.0f);
  const float radius = bar.height() / 2;
  p.rect_filled(bar, radius, palette::kNearBlack);
  if (stage_end > fill) {
    // What the current stage still has to cover, faintly.
    const Rect stage{{bar.min.x + bar.width() * fill, bar.min.y}, {bar.min.x + bar.width() * stage_end, bar.max.y}};
    p.rect_filled(stage, radius, Color32::premultiplied(40, 31, 15, 160));
  }
  if (fill > 0) {
    const Rect done{bar.min, {bar.min.x + std::max(bar.width() * fill, bar.height()), bar.max.y}};
    p.rect_filled(done, radius, palette::kGold);
  }
  p.rect_stroke(bar, radius, 1, palette::kBronze);
  look::paint_sparkles(kit.ember, p, ember_sparks(bar, fill, ui.ctx().time()));
}

bool pause_toggle(look::Area& ui, Rect box, bool paused) {
  if (!box.is_positive()) return false;
  look::UiContext& ctx = ui.ctx();
  const std::string_view name = paused ? "Resume" : "Pause";
  ImGui::SetCursorScreenPos(box.min);
  const ImGuiID id = ui.make_id("play-corner-toggle");
  const look::Response r = ui.allocate(box.size(), look::Sense::Click, id);
  ctx.record_widget({id, look::WidgetRole::Button, std::string(name), r.rect, ui.enabled(), false, r.hovered,
                     r.clicked, 0});
  look::Painter p = ui.painter();
  p.rect_filled(box, 3, palette::kDarkBrown);
  p.rect_stroke(box, 3, 1, r.hovered ? palette::kGold : palette::kBronze);
  const Color32 colour = r.hovered ? palette::kGold : palette::kParchment;
  if (paused) look::paint_play_icon(p, box.shrink(3), colour);
  else look::paint_pause_icon(p, box.shrink(3), colour);
  shell::hover_text(r, name);
  return r.clicked;
}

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
  const Rect area{origin, {origin.x + std::max(avail.x, 0.0f), origin.y + std::max(avail.y, 0.0f)}};
  const CornerFacts facts = corner_facts(app);
  const CornerPlan plan = plan_corner(facts);
  std::vector<CornerAction> actions;

  // The bar and the corner's column.
  const std::vector<Answer> answers = answers_for(plan.bar);
  layout::LayoutInputs bar_in;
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
    const float corner_w = bar_var("corner-w", 282), pad = bar_var("bar-pad", 12);
    corner = {{area.max.x - corner_w, area.min.y}, area.max};
    says = {{area.min.x + pad, area.min.y}, {corner.min.x - bar_var("corner-gap", 8) - pad, area.max.y}};
  }

  // What the bar says, its answers and the loading group.
  paint_says(ui, says, says_lines(app, plan.bar));
  if (answers_box.is_positive() && !answers.empty()) {
    const float gap = bar_var("answer-gap", 8);
    float width = gap * float(answers.size() - 1);
    for (const auto& a : answers) width += text_button_width(ctx, a.label);
    float x = std::max(answers_box.min.x, answers_box.max.x - width);
    const float y = answers_box.center().y - 13;
    for (const auto& a : answers) {
      ImGui::SetCursorScreenPos({x, y});
      const look::Response r = look::text_button(ui, app.look, a.label);
      shell::hover_text(r, a.hover);
      if (r.clicked) actions.push_back(a.action);
      x += r.rect.width() + gap;
    }
  }
  if (plan.loading) {
    float fill = 0, stage_end = 0;
    bool paused = false;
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
    if (plan.toggle && pause_toggle(ui, toggle, paused)) {
      actions.push_back(paused ? CornerAction::Resume : CornerAction::Pause);
    }
  }

  // The corner from the foot up.
  const std::optional<shell::ServerStatus> server = app.server_status_poller();
  const std::string role = role_letters(app);
  auto height_of = [&](const std::string& id, float fallback) {
    if (auto found = app.play_corner_memory.heights.find(id); found != app.play_corner_memory.heights.end())
      return found->second;
    return corner_var(id + "-h", fallback);
  };
  std::vector<CornerPart> wanted;
  // The hero button stands at least 82 high.
  const CornerPart play_part{"play", std::max(height_of("play", 64), 82.0f)};
  if (plan.games) wanted.push_back({"games", height_of("games", 34)});
  wanted.push_back(play_part);
  if (server) wanted.push_back({"server-line", height_of("server-line", 18)});
  if (!role.empty()) wanted.push_back({"role", height_of("role", 20)});
  const float unit = corner_var("unit", 4), extra = corner_var("extra", 2);
  const std::vector<CornerPart> parts = fit_corner_parts(wanted, corner.height(), unit, extra);

  layout::LayoutInputs corner_in;
  for (const char* id : {"server-line", "play", "games", "test", "role", "test-window"}) {
    const auto it = std::find_if(parts.begin(), parts.end(), [&](const CornerPart& p) { return p.id == id; });
    if (it == parts.end()) layout::inputs_flag(corner_in, id);
    else layout::inputs_number(corner_in, std::string(id) + "-h", it->height);
  }
  std::map<std::string, Rect, std::less<>> slots;
  auto laid_corner =
      layout::lay_out_app_sheet("play-corner", {corner.min.x, corner.min.y, corner.max.x, corner.max.y}, corner_in);
  float top = corner.max.y;
  for (const auto& part : parts) {
    Rect slot;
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
    line.galley = look::layout_text(ctx, server->text, look::FontId::alegreya(12), colour);
    look::Painter p = ui.painter();
    const Rect r = look::paint_status_line(line, p, slot.min.x + 6, slot.center().y);
    drawn["server-line"] = std::max(r.height(), 1.0f);
  }
  if (auto it = slots.find("play"); it != slots.end()) {
    const Rect slot = it->second;
    const std::string label(main_button_label(plan.main));
    const float width = std::max(slot.width(), 250.0f);
    ImGui::SetCursorScreenPos({slot.min.x + std::max(0.0f, (slot.width() - 250) / 2), slot.min.y});
    const bool before = ui.enabled();
    ui.set_enabled(before && plan.main_enabled);
    look::Response r = look::hero_button(ui, app.look, label + "##play-corner", width - 32);
    ui.set_enabled(before);
    if (!plan.main_enabled) r.clicked = false;
    drawn["play"] = r.rect.height();
    switch (plan.main) {
      case MainButton::Install:
        if (!facts.has_offer) shell::hover_text(r, facts.no_feed ? update::kNoFeed : kNoDownloadService);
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
        if (facts.start == StartPhase::Failed && plan.main_enabled) shell::hover_text(r, kTryAgain);
        else if (facts.key_not_saved) shell::hover_text(r, kKeyNotSavedNotice);
        if (r.clicked) actions.push_back(CornerAction::Play);
        break;
    }
  }
  if (auto it = slots.find("games"); it != slots.end()) {
    const Rect slot = it->second;
    const std::string_view label = "Play a mini-game while you wait";
    const float w = text_button_width(ctx, label);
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
    auto& kept = app.play_corner_memory.heights[id];
    if (std::abs(kept - h) > 0.5f) {
      kept = h;
      ctx.request_repaint();
    }
  }
  app.play_corner_measured = std::max(0.0f, corner.max.y - top);

  for (CornerAction a : actions) apply_corner_action(app, a);

  if (plan.bar == BarMode::Starting) ctx.request_ambient_repaint();
  else if (plan.loading) ctx.request_ambient_repaint(std::chrono::milliseconds(50));
  else ctx.request_repaint_after(std::chrono::seconds(1));
}

}  // namespace brusk::app
