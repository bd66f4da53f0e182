// The play corner's decisions: what the bar says and which button shows,
// from the facts alone, and the texts, the fitting of its parts and the
// embers of its loading bar, all plain functions that the drawing asks.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/play_corner.h"
#include "brusk-basics/civil.h"

namespace brusk::app {

using look::Rect;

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

}  // namespace brusk::app
