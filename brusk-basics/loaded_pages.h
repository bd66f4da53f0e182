#pragma once
// Giving back the pages a library's loading left resident. The loader reads
// a library's headers, symbol and relocation tables and runs its
// constructors, and one-off set-up code (FFmpeg's opening, the TLS
// settings' certificate parsing) runs through code never used again; those
// pages stay resident though nothing reads them. The pages of read-only
// private mappings that still hold the file's own bytes can go back to the
// system at no risk: a page that is used later is read in again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brusk::basics {

struct PageRun {
  std::uintptr_t begin = 0, end = 0;
};

// One line of /proc/self/maps ("begin-end perms offset dev inode [path]").
// Allocates nothing: it also serves code that measures the heap.
struct MapsLine {
  PageRun range;
  std::string_view perms;  // "r-xp" and the like
  bool file = false;       // mapped from a file (its path begins with '/')
  bool named = false;      // a path or a name such as "[heap]" or "[stack]"
};
std::optional<MapsLine> parse_maps_line(std::string_view line);

// The address spans (loadable segments) of every loaded object.
std::vector<PageRun> loaded_object_spans();
// The spans of the loaded objects that hold one of `addresses` (a function
// or a variable of each).
std::vector<PageRun> object_spans_holding(std::span<const void* const> addresses);
// The runs of pages that are present and hold the file's bytes, from one
// /proc/self/pagemap entry per page starting at `begin`. A page copied on
// write (relocated data) is left out: dropping it would lose what was written.
std::vector<PageRun> file_page_runs(std::uintptr_t begin, std::size_t page_size,
                                    std::span<const std::uint64_t> entries);
// The private read-only file mappings in /proc/self/maps text that meet one
// of `spans`. Writable and shared mappings are left out.
std::vector<PageRun> read_only_file_mappings(std::string_view maps, std::span<const PageRun> spans);
// Those pages, of the mappings meeting `spans`.
std::vector<PageRun> resident_file_pages(std::span<const PageRun> spans);
// Gives them back; the bytes given back.
std::size_t give_back_file_pages(std::span<const PageRun> spans);
// The same for the objects loaded since `before` was taken.
std::vector<PageRun> resident_loaded_file_pages(std::span<const PageRun> before);
std::size_t give_back_loaded_pages(std::span<const PageRun> before);

}  // namespace brusk::basics
