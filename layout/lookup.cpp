#include "layout/lookup.h"

#include "brusk-layout/memo.h"
#include "layout/tables.h"

namespace brusk::layout {
namespace {

std::optional<float> var_of(std::string_view screen_id, std::string_view key) {
  auto screen = cached_screen(screen_id);
  if (!screen) return std::nullopt;
  // The last sheet that has the key wins, as in the merged map.
  const auto& sheets = (*screen)->sheets;
  for (auto sheet = sheets.rbegin(); sheet != sheets.rend(); ++sheet)
    if (const auto found = sheet->vars.find(key); found != sheet->vars.end()) return found->second;
  return std::nullopt;
}

// Through the memo of recent solves: a page asks for the same layout frame
// after frame.
std::shared_ptr<const LaidOut> solve_cached(std::string_view screen_id, const LayoutRect& rect,
                                            const LayoutInputs& inputs) {
  auto screen = cached_screen(screen_id);
  if (!screen) return nullptr;
  const Room room{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  return remembered_solve(*screen, room, inputs);
}

}  // namespace

float sheet_var(std::string_view screen_id, std::string_view key, float fallback) {
  ensure_launcher_layouts();
  return var_of(screen_id, key).value_or(fallback);
}

std::optional<float> sheet_var(std::string_view screen_id, std::string_view key) {
  ensure_launcher_layouts();
  return var_of(screen_id, key);
}

std::shared_ptr<const LaidOut> lay_out_sheet(std::string_view screen_id, const LayoutRect& rect, const LayoutInputs& inputs) {
  ensure_launcher_layouts();
  return solve_cached(screen_id, rect, inputs);
}

LayoutRect element_rect(const LaidOut& laid_out, std::string_view id) {
  const LaidOutEntry* e = laid_out.find(id);
  if (!e) return {};
  return {e->x, e->y, e->x + e->width, e->y + e->height};
}

std::optional<float> play_corner_var(std::string_view key) {
  ensure_app_layouts();
  return var_of("play-corner", key);
}

std::shared_ptr<const LaidOut> lay_out_app_sheet(std::string_view screen_id, const LayoutRect& rect, const LayoutInputs& inputs) {
  ensure_app_layouts();
  return solve_cached(screen_id, rect, inputs);
}

}  // namespace brusk::layout
