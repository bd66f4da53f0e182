/*
 * Keeps a process-wide, lock-guarded registry of named layout texts and turns a screen name into a
 * Screen. The screen file is read, every element that uses a part is replaced by that part's
 * elements with prefixed ids, the tree is checked again and each named sheet is read. Readers are
 * plain functions from file name to text, so the registry, a fixed file list or a test reader can
 * all feed load_screen. ScreenCache sits on top: one entry per name, loaded again only when its
 * generation function returns a new value; the process cache pairs registry_reader with the
 * registry's generation.
 */
#include "brusk-layout/load.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include <fmt/format.h>

namespace brusk::layout {
namespace {

// The text is held by shared pointer so a reader can take it under the lock and copy the string
// out after releasing it.
struct RegistryEntry {
  std::string name;
  std::string origin;
  std::shared_ptr<const std::string> text;
};

struct Registry {
  std::mutex lock;
  std::vector<RegistryEntry> sources;
  std::uint64_t generation = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

struct CacheEntry {
  std::string name;
  std::optional<std::string> error;
  std::uint64_t generation = std::numeric_limits<std::uint64_t>::max();
  std::shared_ptr<const Screen> screen;
};

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// A name already registered keeps its first text and origin; a later source with the same name is
// skipped, also within one call.
void register_layout_sources(std::span<const LayoutSource> sources) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  for (const auto& source : sources) {
    const bool known = std::any_of(r.sources.begin(), r.sources.end(),
                                   [&](const RegistryEntry& e) { return e.name == source.name; });
    if (known) continue;
    r.sources.push_back({source.name, source.origin, std::make_shared<const std::string>(source.text)});
  }
}

// Only the shared pointer is taken under the lock; the copy handed to the caller is made after the
// lock is released.
std::expected<std::string, std::string> registry_reader(std::string_view name) {
  std::shared_ptr<const std::string> text;
  {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& entry : r.sources)
      if (entry.name == name) {
        text = entry.text;
        break;
      }
  }
  if (!text) return std::unexpected(fmt::format("{} is not in this build", name));
  return *text;
}

std::uint64_t layout_source_generation() {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  return r.generation;
}

// The pairs live in one shared vector that every copy of the returned function points at; the
// first pair with a matching name wins.
SourceReader fixed_reader(std::vector<std::pair<std::string, std::string>> files) {
  auto shared = std::make_shared<const std::vector<std::pair<std::string, std::string>>>(std::move(files));
  return [shared](std::string_view name) -> std::expected<std::string, std::string> {
    for (const auto& [file, text] : *shared)
      if (file == name) return text;
    return std::unexpected(fmt::format("{} is not in this build", name));
  };
}

// Part card is read from the file card.part; both a read error and a parse error are prefixed with
// that file name.
std::expected<ScreenFile, std::string> load_part(const SourceReader& reader, std::string_view part) {
  auto text = reader(fmt::format("{}.part", part));
  if (!text) return std::unexpected(fmt::format("{}.part: {}", part, text.error()));
  auto file = read_screen_text(*text);
  if (!file) return std::unexpected(fmt::format("{}.part: {}", part, file.error()));
  return file;
}

// Appends to list the elements that element stands for and adds each sheet its parts name; returns
// the first fault text, or nothing. depth counts nested parts and is 0 for a screen's own
// elements.
std::optional<std::string> expand_parts(const Element& element, int depth, const SourceReader& reader,
                                        std::vector<Element>& list, std::vector<std::string>& sheet_names) {
  if (!element.use) {
    list.push_back(element);
    return std::nullopt;
  }
  const std::string& part_name = *element.use;
  // Stops a part that uses itself, directly or through other parts, from recursing without end.
  if (depth >= kMaxPartDepth)
    return fmt::format("{}: parts sit more than {} deep (a part uses itself?)", element.id, kMaxPartDepth);
  auto part = load_part(reader, part_name);
  if (!part) return fmt::format("{}: part {}: {}", element.id, part_name, part.error());
  // read_screen_text has checked the part's tree, so exactly one element has no parent and root_at
  // is never the end.
  const auto root_at = std::find_if(part->element.begin(), part->element.end(), [](const Element& e) { return !e.parent; });
  const Element& root = *root_at;
  // Sheet names are kept once each, in the order first met.
  for (const auto& name : part->sheets)
    if (!contains(sheet_names, name)) sheet_names.push_back(name);

  // The using element takes the root's place: it keeps its own id and parent, and drops use and
  // with so it is not expanded twice.
  Element copy = element;
  copy.use.reset();
  copy.with.clear();
  // Root classes come first, then the element's classes the root lacks: root [card] with element
  // [card, wide] gives [card, wide].
  std::vector<std::string> classes = root.class_list;
  for (const auto& name : element.class_list)
    if (!contains(root.class_list, name)) classes.push_back(name);
  copy.class_list = std::move(classes);
  // Fields the element sets win; the root fills only those left empty, and a Panel kind counts as
  // unset.
  if (!copy.only) copy.only = root.only;
  if (!copy.bind) copy.bind = root.bind;
  if (!copy.custom) copy.custom = root.custom;
  if (copy.note.empty()) copy.note = root.note;
  if (copy.kind == ElementKind::Panel) copy.kind = root.kind;
  // A with entry keyed by the root's id patches the merged copy, after the root's values were
  // filled in.
  if (const auto patch = element.with.find(root.id); patch != element.with.end()) apply_patch(patch->second, copy);
  // A root that itself uses a part is expanded one level deeper with the root's own with table.
  if (root.use) {
    copy.use = root.use;
    copy.with = root.with;
    if (auto fault = expand_parts(copy, depth + 1, reader, list, sheet_names)) return fault;
  } else {
    list.push_back(std::move(copy));
  }

  // Inner ids are prefixed by the element's id, so element nav with inner item gives nav-item;
  // children of the part root are moved under the element itself.
  for (const auto& inner : part->element) {
    if (&inner == &root) continue;
    Element child = inner;
    child.id = fmt::format("{}-{}", element.id, inner.id);
    // Only the root lacks a parent, so every other inner element has one to dereference.
    child.parent = *inner.parent == root.id ? element.id : fmt::format("{}-{}", element.id, *inner.parent);
    if (const auto patch = element.with.find(inner.id); patch != element.with.end()) apply_patch(patch->second, child);
    // Each inner element may use a part in turn, one level deeper.
    if (auto fault = expand_parts(child, depth + 1, reader, list, sheet_names)) return fault;
  }
  return std::nullopt;
}

// Sheets named by parts are gathered while expanding, and the screen's own sheets are appended
// after them, so part sheets load first.
std::expected<Screen, std::string> load_screen(std::string_view name, const SourceReader& reader) {
  auto text = reader(fmt::format("{}.screen", name));
  if (!text) return std::unexpected(std::move(text.error()));
  auto file = read_screen_text(*text);
  if (!file) return std::unexpected(std::move(file.error()));
  std::vector<Element> list;
  std::vector<std::string> names;
  for (const auto& element : file->element)
    if (auto fault = expand_parts(element, 0, reader, list, names)) return std::unexpected(std::move(*fault));
  for (const auto& sheet : file->sheets)
    if (!contains(names, sheet)) names.push_back(sheet);

  Screen screen;
  screen.resolved.format = file->format;
  screen.resolved.id = file->id;
  screen.resolved.note = file->note;
  screen.resolved.design = file->design;
  screen.resolved.theme = file->theme;
  // Leftover use and with entries, such as a with on an element that uses no part, are cleared so
  // the resolved file carries none.
  for (auto& e : list) {
    e.use.reset();
    e.with.clear();
  }
  screen.resolved.element = std::move(list);
  screen.resolved.sheets = names;
  // Checked again because the prefixed ids of expanded parts can clash with ids already on the
  // screen.
  if (auto fault = check_screen_tree(screen.resolved))
    return std::unexpected(fmt::format("{} (after its parts were worked out)", *fault));

  // Sheets are read in the resolved order, and any sheet that fails fails the whole screen; a
  // sheet with no id takes its file's name.
  for (const auto& sheet_name : names) {
    auto sheet_text = reader(fmt::format("{}.sheet", sheet_name));
    if (!sheet_text) return std::unexpected(std::move(sheet_text.error()));
    auto sheet = read_sheet(*sheet_text);
    if (!sheet) return std::unexpected(fmt::format("{}.sheet: {}", sheet_name, sheet.error()));
    if (sheet->id.empty()) sheet->id = sheet_name;
    screen.sheets.push_back(std::move(*sheet));
  }
  // The file as read is kept beside the resolved one.
  screen.file = std::move(*file);
  return screen;
}

// Held behind a pointer so the header needs no mutex; the lock guards entries, while reader and
// generation are set once in the constructor.
struct ScreenCache::State {
  SourceReader reader;
  std::function<std::uint64_t()> generation;
  std::mutex lock;
  std::vector<CacheEntry> entries;
};

ScreenCache::ScreenCache(SourceReader reader, std::function<std::uint64_t()> generation)
    : state_(std::make_unique<State>()) {
  state_->reader = std::move(reader);
  state_->generation = std::move(generation);
}

ScreenCache::~ScreenCache() = default;

// Each call asks the generation first; an entry whose stored generation differs is loaded again
// while the cache lock is held.
std::expected<std::shared_ptr<const Screen>, std::string> ScreenCache::get(std::string_view name) {
  // The generation is read under the registry lock, before the cache lock
  // is taken: the cache lock is always the outer one.
  const std::uint64_t generation = state_->generation();
  std::lock_guard guard(state_->lock);
  auto& entries = state_->entries;
  auto entry = std::find_if(entries.begin(), entries.end(), [&](const CacheEntry& e) { return e.name == name; });
  if (entry == entries.end()) {
    // A new entry starts at the largest generation value, so it reads as stale and loads at once.
    entries.push_back(CacheEntry{std::string(name), std::nullopt, std::numeric_limits<std::uint64_t>::max(), nullptr});
    entry = entries.end() - 1;
  }
  if (entry->generation != generation) {
    // Set before loading, so a load that fails or throws is not tried again until the generation
    // changes.
    entry->generation = generation;
    try {
      auto screen = load_screen(name, state_->reader);
      // A failed reload records its error but keeps the last screen that loaded, and because the
      // screen is checked first, get goes on answering with it.
      if (screen) {
        entry->screen = std::make_shared<const Screen>(std::move(*screen));
        entry->error.reset();
      } else {
        entry->error = std::move(screen.error());
      }
    } catch (const std::exception&) {
      // A read that ended abnormally leaves the entry as it was; with neither
      // a screen nor an error it answers "did not read" below.
    }
  }
  if (entry->screen) return entry->screen;
  if (entry->error) return std::unexpected(*entry->error);
  return std::unexpected(fmt::format("{}.screen did not read", name));
}

// Refreshes the entry through get, then gives its stored error, which can be set while get still
// answers with an earlier screen.
std::optional<std::string> ScreenCache::error(std::string_view name) {
  (void)get(name);
  std::lock_guard guard(state_->lock);
  for (const auto& entry : state_->entries)
    if (entry.name == name) return entry.error;
  return std::nullopt;
}

namespace {
// Built on first use; it reads through the registry and reloads when the registry's generation
// moves.
ScreenCache& process_cache() {
  static ScreenCache cache(registry_reader, layout_source_generation);
  return cache;
}
}  // namespace

std::expected<std::shared_ptr<const Screen>, std::string> cached_screen(std::string_view name) {
  return process_cache().get(name);
}

std::optional<std::string> screen_error(std::string_view name) { return process_cache().error(name); }

std::map<std::string, float, std::less<>> merged_sheet_vars(std::span<const Sheet> sheets) {
  std::map<std::string, float, std::less<>> out;
  for (const auto& sheet : sheets)
    for (const auto& [name, value] : sheet.vars) out.insert_or_assign(name, value);
  return out;
}

}  // namespace brusk::layout
