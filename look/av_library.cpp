#include "look/av_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace brusk::look {

namespace {

#define BRUSK_AV_SONAME(name, major) ("lib" name ".so." + std::to_string(major))

void* open_one(const std::string& soname) { return dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL); }

template <typename F>
bool find(void* handle, const char* name, F& into) {
  void* f = handle ? dlsym(handle, name) : nullptr;
  into = reinterpret_cast<F>(f);
  return f != nullptr;
}

const AvLibrary* open_av_library() {
  const std::vector<PageRun> before = loaded_object_spans();
  // The versions these headers describe, so a different FFmpeg is never
  // called through them.
  void* avutil = open_one(BRUSK_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR));
  void* avcodec = open_one(BRUSK_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR));
  void* swscale = open_one(BRUSK_AV_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR));
  static AvLibrary lib;
  bool all = true;
  all &= find(avutil, "av_frame_alloc", lib.av_frame_alloc);
  all &= find(avutil, "av_frame_free", lib.av_frame_free);
  all &= find(avutil, "av_frame_unref", lib.av_frame_unref);
  all &= find(avutil, "av_free", lib.av_free);
  all &= find(avutil, "av_freep", lib.av_freep);
  all &= find(avutil, "av_malloc", lib.av_malloc);
  all &= find(avcodec, "av_packet_alloc", lib.av_packet_alloc);
  all &= find(avcodec, "av_packet_free", lib.av_packet_free);
  all &= find(avcodec, "av_packet_unref", lib.av_packet_unref);
  all &= find(avutil, "av_rescale_q", lib.av_rescale_q);
  all &= find(avcodec, "avcodec_find_decoder", lib.avcodec_find_decoder);
  all &= find(avcodec, "avcodec_alloc_context3", lib.avcodec_alloc_context3);
  all &= find(avcodec, "avcodec_flush_buffers", lib.avcodec_flush_buffers);
  all &= find(avcodec, "avcodec_free_context", lib.avcodec_free_context);
  all &= find(avcodec, "avcodec_open2", lib.avcodec_open2);
  all &= find(avcodec, "avcodec_parameters_to_context", lib.avcodec_parameters_to_context);
  all &= find(avcodec, "avcodec_receive_frame", lib.avcodec_receive_frame);
  all &= find(avcodec, "avcodec_send_packet", lib.avcodec_send_packet);
  all &= find(swscale, "sws_freeContext", lib.sws_freeContext);
  all &= find(swscale, "sws_getCachedContext", lib.sws_getCachedContext);
  all &= find(swscale, "sws_scale", lib.sws_scale);
  // The pages loading FFmpeg left resident, that nothing reads again, go back.
  give_back_loaded_pages(before);
  return all ? &lib : nullptr;
}

const AvFormatLibrary* open_av_format_library() {
  const std::vector<PageRun> before = loaded_object_spans();
  void* avformat = open_one(BRUSK_AV_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR));
  static AvFormatLibrary lib;
  bool all = true;
  all &= find(avformat, "av_find_best_stream", lib.av_find_best_stream);
  all &= find(avformat, "av_read_frame", lib.av_read_frame);
  all &= find(avformat, "av_seek_frame", lib.av_seek_frame);
  all &= find(avformat, "avformat_alloc_context", lib.avformat_alloc_context);
  all &= find(avformat, "avformat_close_input", lib.avformat_close_input);
  all &= find(avformat, "avformat_find_stream_info", lib.avformat_find_stream_info);
  all &= find(avformat, "avformat_open_input", lib.avformat_open_input);
  all &= find(avformat, "avio_alloc_context", lib.avio_alloc_context);
  all &= find(avformat, "avio_context_free", lib.avio_context_free);
  all &= find(avformat, "avio_feof", lib.avio_feof);
  give_back_loaded_pages(before);
  return all ? &lib : nullptr;
}

std::uintptr_t hex(std::string_view text) {
  std::uintptr_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v, 16);
  return v;
}

}  // namespace

std::vector<PageRun> file_page_runs(std::uintptr_t begin, std::size_t page_size,
                                    std::span<const std::uint64_t> entries) {
  constexpr std::uint64_t kPresent = 1ull << 63, kFilePage = 1ull << 61;
  std::vector<PageRun> runs;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A page copied on write (relocated data) is anonymous.
    if ((entries[i] & (kPresent | kFilePage)) != (kPresent | kFilePage)) continue;
    const std::uintptr_t at = begin + i * page_size;
    if (!runs.empty() && runs.back().end == at) runs.back().end = at + page_size;
    else runs.push_back({at, at + page_size});
  }
  return runs;
}

std::vector<PageRun> read_only_file_mappings(std::string_view maps, std::span<const PageRun> spans) {
  std::vector<PageRun> out;
  while (!maps.empty()) {
    const auto nl = maps.find('\n');
    std::string_view line = maps.substr(0, nl);
    maps = nl == std::string_view::npos ? std::string_view{} : maps.substr(nl + 1);
    // begin-end perms offset dev inode path
    const auto dash = line.find('-'), sp = line.find(' ');
    if (dash == std::string_view::npos || sp == std::string_view::npos || dash > sp || line.size() < sp + 5) continue;
    const std::string_view perms = line.substr(sp + 1, 4);
    // Only read-only private mappings: no thread can write to a page
    // between its check and its release.
    if (perms[1] != '-' || perms[3] != 'p') continue;
    const auto slash = line.find(" /");
    if (slash == std::string_view::npos) continue;  // not a file
    const PageRun m{hex(line.substr(0, dash)), hex(line.substr(dash + 1, sp - dash - 1))};
    if (m.end <= m.begin) continue;
    if (std::any_of(spans.begin(), spans.end(), [&](const PageRun& s) { return m.begin < s.end && s.begin < m.end; }))
      out.push_back(m);
  }
  return out;
}

std::vector<PageRun> loaded_object_spans() {
  std::vector<PageRun> spans;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& out = *static_cast<std::vector<PageRun>*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || ph.p_memsz == 0) continue;
          const std::uintptr_t b = info->dlpi_addr + ph.p_vaddr;
          out.push_back({b, b + ph.p_memsz});
        }
        return 0;
      },
      &spans);
  return spans;
}

std::vector<PageRun> resident_loaded_file_pages(std::span<const PageRun> before) {
  std::vector<PageRun> fresh;
  for (const PageRun& s : loaded_object_spans())
    if (std::none_of(before.begin(), before.end(), [&](const PageRun& b) { return b.begin == s.begin && b.end == s.end; }))
      fresh.push_back(s);
  if (fresh.empty()) return {};
  std::ifstream maps_file("/proc/self/maps");
  const std::string maps((std::istreambuf_iterator<char>(maps_file)), std::istreambuf_iterator<char>());
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return {};
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  std::vector<PageRun> runs;
  std::vector<std::uint64_t> entries;
  for (const PageRun& m : read_only_file_mappings(maps, fresh)) {
    entries.resize((m.end - m.begin) / page);
    const std::size_t bytes = entries.size() * sizeof(std::uint64_t);
    if (::pread(pagemap, entries.data(), bytes, off_t(m.begin / page * sizeof(std::uint64_t))) != ssize_t(bytes))
      continue;
    for (const PageRun& r : file_page_runs(m.begin, page, entries)) runs.push_back(r);
  }
  ::close(pagemap);
  return runs;
}

std::size_t give_back_loaded_pages(std::span<const PageRun> before) {
  std::size_t given = 0;
  for (const PageRun& r : resident_loaded_file_pages(before))
    if (::madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0) given += r.end - r.begin;
  return given;
}

const AvLibrary* av_library() {
  static std::once_flag once;
  static const AvLibrary* lib = nullptr;
  std::call_once(once, [] { lib = open_av_library(); });
  return lib;
}

const AvFormatLibrary* av_format_library() {
  if (!av_library()) return nullptr;  // its own libraries come first
  static std::once_flag once;
  static const AvFormatLibrary* lib = nullptr;
  std::call_once(once, [] { lib = open_av_format_library(); });
  return lib;
}

}  // namespace brusk::look
