/*
 * Finds the resident, unmodified file-backed pages of loaded objects and hands them back to the
 * kernel. dl_iterate_phdr gives each object's loadable segments; /proc/self/maps text is cut to
 * private read-only file mappings that overlap them; for each such mapping the /proc/self/pagemap
 * entries are read and merged into runs of present file pages; those runs get
 * madvise(MADV_DONTNEED). A snapshot of loaded_object_spans taken earlier lets the *_loaded_*
 * calls limit this to objects whose spans are new.
 */
#include "brusk-basics/loaded_pages.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace brusk::basics {

namespace {

// Text that from_chars cannot parse leaves the value at 0.
std::uintptr_t hex(std::string_view text) {
  std::uintptr_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v, 16);
  return v;
}

// Every loaded object's segments, with the object's load address.
struct ObjectSpan {
  std::uintptr_t base = 0;
  PageRun span;
};

// Keeps each PT_LOAD segment with non-zero memory size, from load address plus virtual address to
// that plus memsz; these ends need not fall on page bounds. The callback returns 0 so iteration
// goes on over every object.
std::vector<ObjectSpan> object_spans() {
  std::vector<ObjectSpan> spans;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& out = *static_cast<std::vector<ObjectSpan>*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || ph.p_memsz == 0) continue;
          const std::uintptr_t b = info->dlpi_addr + ph.p_vaddr;
          out.push_back({info->dlpi_addr, {b, b + ph.p_memsz}});
        }
        return 0;
      },
      &spans);
  return spans;
}

}  // namespace

std::vector<PageRun> file_page_runs(std::uintptr_t begin, std::size_t page_size,
                                    std::span<const std::uint64_t> entries) {
  // In the kernel's pagemap format bit 63 marks a present page and bit 61 a file page or shared
  // anonymous page.
  constexpr std::uint64_t kPresent = 1ull << 63, kFilePage = 1ull << 61;
  std::vector<PageRun> runs;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A page copied on write (relocated data) is anonymous.
    if ((entries[i] & (kPresent | kFilePage)) != (kPresent | kFilePage)) continue;
    const std::uintptr_t at = begin + i * page_size;
    // Neighbouring pages are merged. Example: begin 0x10000, page size 0x1000, qualifying entries
    // 0, 1 and 3 give runs [0x10000, 0x12000) and [0x13000, 0x14000).
    if (!runs.empty() && runs.back().end == at) runs.back().end = at + page_size;
    else runs.push_back({at, at + page_size});
  }
  return runs;
}

// Needs a dash before the first space and at least four permission bytes after it. Example:
// "7f00-7f10 r-xp 0 08:01 12 /lib/x.so" gives range 0x7f00 to 0x7f10, perms "r-xp", file and named
// true.
std::optional<MapsLine> parse_maps_line(std::string_view line) {
  const auto dash = line.find('-'), sp = line.find(' ');
  if (dash == std::string_view::npos || sp == std::string_view::npos || dash > sp || line.size() < sp + 5)
    return std::nullopt;
  MapsLine m;
  m.range = {hex(line.substr(0, dash)), hex(line.substr(dash + 1, sp - dash - 1))};
  m.perms = line.substr(sp + 1, 4);
  const std::string_view rest = line.substr(sp + 5);
  // A file is detected by " /" anywhere after the permissions.
  m.file = rest.find(" /") != std::string_view::npos;
  m.named = m.file || rest.find('[') != std::string_view::npos;
  return m;
}

std::vector<PageRun> read_only_file_mappings(std::string_view maps, std::span<const PageRun> spans) {
  std::vector<PageRun> out;
  while (!maps.empty()) {
    const auto nl = maps.find('\n');
    const std::optional<MapsLine> line = parse_maps_line(maps.substr(0, nl));
    maps = nl == std::string_view::npos ? std::string_view{} : maps.substr(nl + 1);
    // Only read-only private mappings of files: no thread can write to a
    // page between its check and its release.
    if (!line || !line->file || line->perms[1] != '-' || line->perms[3] != 'p') continue;
    const PageRun m = line->range;
    if (m.end <= m.begin) continue;
    // Half-open overlap: a mapping that only touches a span's end is not kept.
    if (std::any_of(spans.begin(), spans.end(), [&](const PageRun& s) { return m.begin < s.end && s.begin < m.end; }))
      out.push_back(m);
  }
  return out;
}

std::vector<PageRun> loaded_object_spans() {
  std::vector<PageRun> spans;
  for (const ObjectSpan& o : object_spans()) spans.push_back(o.span);
  return spans;
}

// Two passes: first the load address of each object that holds an address, then every segment of
// those objects. An address in no object adds nothing; several addresses in one object still give
// each segment once.
std::vector<PageRun> object_spans_holding(std::span<const void* const> addresses) {
  const std::vector<ObjectSpan> all = object_spans();
  std::vector<std::uintptr_t> bases;
  for (const void* address : addresses) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const ObjectSpan& o : all)
      if (o.span.begin <= at && at < o.span.end) bases.push_back(o.base);
  }
  std::vector<PageRun> out;
  for (const ObjectSpan& o : all)
    if (std::find(bases.begin(), bases.end(), o.base) != bases.end()) out.push_back(o.span);
  return out;
}

std::vector<PageRun> resident_file_pages(std::span<const PageRun> spans) {
  // With no spans neither /proc file is opened.
  if (spans.empty()) return {};
  std::ifstream maps_file("/proc/self/maps");
  const std::string maps((std::istreambuf_iterator<char>(maps_file)), std::istreambuf_iterator<char>());
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  // An unreadable pagemap gives no runs; an unreadable maps file gives no mappings.
  if (pagemap < 0) return {};
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  std::vector<PageRun> runs;
  std::vector<std::uint64_t> entries;
  for (const PageRun& m : read_only_file_mappings(maps, spans)) {
    // Maps ranges are page-aligned, so this is the page count.
    entries.resize((m.end - m.begin) / page);
    const std::size_t bytes = entries.size() * sizeof(std::uint64_t);
    // Each page has one 8-byte entry at its virtual page number times 8; a short read skips that
    // mapping.
    if (::pread(pagemap, entries.data(), bytes, off_t(m.begin / page * sizeof(std::uint64_t))) != ssize_t(bytes))
      continue;
    for (const PageRun& r : file_page_runs(m.begin, page, entries)) runs.push_back(r);
  }
  ::close(pagemap);
  return runs;
}

// Counts only the bytes of runs that madvise accepted.
std::size_t give_back_file_pages(std::span<const PageRun> spans) {
  std::size_t given = 0;
  for (const PageRun& r : resident_file_pages(spans))
    if (::madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0) given += r.end - r.begin;
  return given;
}

namespace {

// A span counts as new when no span in `before` has the same begin and end.
std::vector<PageRun> loaded_since(std::span<const PageRun> before) {
  std::vector<PageRun> fresh;
  for (const PageRun& s : loaded_object_spans())
    if (std::none_of(before.begin(), before.end(), [&](const PageRun& b) { return b.begin == s.begin && b.end == s.end; }))
      fresh.push_back(s);
  return fresh;
}

}  // namespace

std::vector<PageRun> resident_loaded_file_pages(std::span<const PageRun> before) {
  return resident_file_pages(loaded_since(before));
}

std::size_t give_back_loaded_pages(std::span<const PageRun> before) {
  return give_back_file_pages(loaded_since(before));
}

}  // namespace brusk::basics
