/*
 * Builds two tables of layout sources from the embedded asset texts and registers each with the
 * layout loader at most once. The name lists fix the order. embedded_layout_sources looks up each
 * name under "layout/". Each table accessor builds its table on first call and keeps it in a
 * function-local static, and the ensure functions pass that kept table to register_layout_sources
 * under std::call_once.
 */
#include "layout/tables.h"

#include <mutex>
#include <string>
#include <vector>

#include "assets/embedded.h"

namespace brusk::layout {
namespace {

// Kept in registration order: 32 names. The bottom-bar, play-corner and stone.theme files appear
// in both lists.
constexpr std::string_view kLauncherNames[] = {
    "launcher-frame.screen",       "launcher-frame.sheet",        "launcher-top-bar.screen",
    "launcher-top-bar.sheet",      "launcher-brusk-net.screen",   "launcher-brusk-net.sheet",
    "launcher-home.screen",        "launcher-home.sheet",         "launcher-post.screen",
    "launcher-post.sheet",         "launcher-page.sheet",         "launcher-patch-notes.screen",
    "launcher-meet-zarnet.screen", "launcher-meet-zarnet.sheet",  "launcher-mini-games.screen",
    "launcher-mini-games.sheet",   "launcher-leaderboard.screen", "launcher-trading-post.screen",
    "launcher-trading-post.sheet", "launcher-chat.screen",        "launcher-chat.sheet",
    "launcher-settings.screen",    "launcher-settings.sheet",     "launcher-popups.screen",
    "launcher-popups.sheet",       "launcher-gatehouse.screen",   "launcher-gatehouse.sheet",
    "bottom-bar.screen",           "bottom-bar.sheet",            "play-corner.screen",
    "play-corner.sheet",           "stone.theme",
};

// charcoal.theme appears only here, last; the embedded test expects it at index 5.
constexpr std::string_view kAppNames[] = {
    "bottom-bar.screen", "bottom-bar.sheet", "play-corner.screen", "play-corner.sheet", "stone.theme", "charcoal.theme",
};

}  // namespace

std::vector<LayoutSource> embedded_layout_sources(std::span<const std::string_view> names) {
  std::vector<LayoutSource> out;
  // Names whose text is not found are dropped, so out can be shorter than names and later entries
  // move up.
  out.reserve(names.size());
  for (const auto name : names) {
    const auto text = assets::find_text(std::string("layout/") + std::string(name));
    // Every name is embedded from assets/layout; a missing one would show up
    // as "not in this build" at lookup time.
    if (!text) continue;
    out.push_back({std::string(name), std::string(*text), {}});
  }
  return out;
}

std::span<const std::string_view> launcher_layout_names() { return kLauncherNames; }
std::span<const std::string_view> app_layout_names() { return kAppNames; }

std::span<const LayoutSource> launcher_layout_table() {
  // Built on the first call. The language makes this static initialisation thread-safe, and the
  // table lives until exit, so the returned span stays valid.
  static const std::vector<LayoutSource> table = embedded_layout_sources(kLauncherNames);
  return table;
}

std::span<const LayoutSource> app_layout_table() {
  static const std::vector<LayoutSource> table = embedded_layout_sources(kAppNames);
  return table;
}

void ensure_launcher_layouts() {
  static std::once_flag once;
  // A caller that arrives while another thread runs the lambda waits for it to finish; if
  // registration throws, call_once leaves the flag unset and a later call tries again.
  std::call_once(once, [] { register_layout_sources(launcher_layout_table()); });
}

void ensure_app_layouts() {
  static std::once_flag once;
  std::call_once(once, [] { register_layout_sources(app_layout_table()); });
}

}  // namespace brusk::layout
