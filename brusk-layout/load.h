#pragma once
// Layout sources: the process-wide registry of layout files, the loading of
// a screen with its parts and sheets, and the process-wide screen cache.
//
// Locks: the cache lock is held while a screen is read and the registry lock
// is taken inside it, briefly, for each file; never the other order.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-layout/screen.h"
#include "brusk-layout/sheet.h"

namespace brusk::layout {

struct LayoutSource {
  std::string name;  // id followed by ".screen", ".sheet", ".part" or ".theme"
  std::string text;
  std::string origin;  // empty for embedded files
};

// Turns a file name into its text, or an error text.
using SourceReader = std::function<std::expected<std::string, std::string>(std::string_view name)>;

struct Screen {
  ScreenFile file;      // as read
  ScreenFile resolved;  // parts worked out, all sheet names in load order
  std::vector<Sheet> sheets;
};

void register_layout_sources(std::span<const LayoutSource> sources);
std::expected<std::string, std::string> registry_reader(std::string_view name);
std::uint64_t layout_source_generation();

// A reader over a fixed set of (file name, text) pairs, for windows that
// carry their own files.
SourceReader fixed_reader(std::vector<std::pair<std::string, std::string>> files);

std::expected<Screen, std::string> load_screen(std::string_view name, const SourceReader& reader);
std::expected<ScreenFile, std::string> load_part(const SourceReader& reader, std::string_view part);
std::optional<std::string> expand_parts(const Element& element, int depth, const SourceReader& reader,
                                        std::vector<Element>& list, std::vector<std::string>& sheet_names);

// Parts may nest this deep.
inline constexpr int kMaxPartDepth = 8;

// A cache of loaded screens, one entry per name, read again only when the
// source generation changes. The process-wide cache reads through
// registry_reader; windows and tests may keep caches of their own.
class ScreenCache {
 public:
  ScreenCache(SourceReader reader, std::function<std::uint64_t()> generation);
  ~ScreenCache();
  ScreenCache(const ScreenCache&) = delete;
  ScreenCache& operator=(const ScreenCache&) = delete;

  std::expected<std::shared_ptr<const Screen>, std::string> get(std::string_view name);
  std::optional<std::string> error(std::string_view name);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::expected<std::shared_ptr<const Screen>, std::string> cached_screen(std::string_view name);
std::optional<std::string> screen_error(std::string_view name);

// One name-ordered map of the sheets' [var] numbers; a later sheet wins.
std::map<std::string, float, std::less<>> merged_sheet_vars(std::span<const Sheet> sheets);

}  // namespace brusk::layout
