#include "layout/lookup.h"

#include <string>
#include <unordered_map>

#include "brusk-layout/memo.h"
#include "layout/tables.h"

namespace brusk::layout {
namespace {

std::optional<float> read_var(std::string_view screen_id, std::string_view key) {
  auto screen = cached_screen(screen_id);
  if (!screen) return std::nullopt;
  // The last sheet that has the key wins, as in the merged map.
  const auto& sheets = (*screen)->sheets;
  for (auto sheet = sheets.rbegin(); sheet != sheets.rend(); ++sheet)
    if (const auto found = sheet->vars.find(key); found != sheet->vars.end()) return found->second;
  return std::nullopt;
}

// Numbers already read, per thread, by screen and key. Pages ask for a few
// hundred a frame; each read through the screen cache took its lock and
// copied its shared screen. A number changes only with the screen, that is
// with the sources' generation, which the memo is kept for.
struct VarName {
  std::string screen, key;
};
struct VarNameView {
  std::string_view screen, key;
};
struct VarNameHash {
  using is_transparent = void;
  std::size_t operator()(const VarNameView& n) const {
    const std::size_t a = std::hash<std::string_view>{}(n.screen), b = std::hash<std::string_view>{}(n.key);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  }
  std::size_t operator()(const VarName& n) const { return (*this)(VarNameView{n.screen, n.key}); }
};
struct VarNameEqual {
  using is_transparent = void;
  static VarNameView view(const VarName& n) { return {n.screen, n.key}; }
  static VarNameView view(const VarNameView& n) { return n; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    const VarNameView x = view(a), y = view(b);
    return x.screen == y.screen && x.key == y.key;
  }
};
struct VarMemo {
  std::uint64_t generation = 0;
  std::unordered_map<VarName, std::optional<float>, VarNameHash, VarNameEqual> vars;
};

std::optional<float> var_of(std::string_view screen_id, std::string_view key) {
  thread_local VarMemo memo;
  const std::uint64_t generation = layout_source_generation();
  if (generation != memo.generation) {
    memo.vars.clear();
    memo.generation = generation;
  }
  if (const auto found = memo.vars.find(VarNameView{screen_id, key}); found != memo.vars.end()) return found->second;
  const std::optional<float> value = read_var(screen_id, key);
  // A screen that did not read is asked again next time: it may be
  // registered later.
  if (value || cached_screen(screen_id)) memo.vars.emplace(VarName{std::string(screen_id), std::string(key)}, value);
  return value;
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
