/*
 * Serves files compiled into the program from the table detail::kFiles, whose end is marked by an
 * entry with a null name. find and find_text hand out a file's bytes in place, and list gives
 * matching names. release gives the system back only the whole pages inside one table entry;
 * release_all does that for every entry.
 */
#include "assets/embedded.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace brusk::assets {

std::optional<std::span<const std::uint8_t>> find(std::string_view name) {
  // The first entry whose name equals `name` wins.
  for (const EmbeddedFile* f = detail::kFiles; f->name != nullptr; ++f) {
    if (name == f->name) return std::span<const std::uint8_t>(f->begin, static_cast<std::size_t>(f->end - f->begin));
  }
  return std::nullopt;
}

std::optional<std::string_view> find_text(std::string_view name) {
  auto bytes = find(name);
  if (!bytes) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

void release(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
  // One past the last byte, so `inside` needs the whole range within one file.
  const std::uintptr_t last = first + bytes.size();
  auto inside = [&](const EmbeddedFile& f) {
    return reinterpret_cast<std::uintptr_t>(f.begin) <= first && last <= reinterpret_cast<std::uintptr_t>(f.end);
  };
  const EmbeddedFile* f = detail::kFiles;
  while (f->name != nullptr && !inside(*f)) ++f;
  // Anything else may be heap or writable memory, whose pages would come
  // back as zeros.
  if (f->name == nullptr) return;
  // Read once; 4096 when the system reports no size.
  static const std::uintptr_t page = [] {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? std::uintptr_t(size) : std::uintptr_t(4096);
  }();
  // Only whole pages: the ends share theirs with neighbouring data.
  const std::uintptr_t from = (first + page - 1) / page * page;
  // From rounds up and to rounds down: first 5000, last 13000, page 4096 gives 8192 to 12288, one
  // page.
  const std::uintptr_t to = last / page * page;
  if (to <= from) return;
  // A hint: when it fails, the pages simply stay.
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void release_all() {
  for (const EmbeddedFile* f = detail::kFiles; f->name != nullptr; ++f)
    release(std::span<const std::uint8_t>(f->begin, static_cast<std::size_t>(f->end - f->begin)));
}

std::vector<std::string_view> list(std::string_view prefix) {
  std::vector<std::string_view> out;
  for (const EmbeddedFile* f = detail::kFiles; f->name != nullptr; ++f) {
    std::string_view n = f->name;
    if (n.starts_with(prefix)) out.push_back(n);
  }
  // Sorted here, whatever order the table holds.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace brusk::assets
