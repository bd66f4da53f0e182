/*
 * Opens FFmpeg's shared libraries at run time with dlopen and fills two static tables of function
 * pointers through dlsym: one for avutil, avcodec and swscale, and one for avformat. Each public
 * getter opens its set at most once under std::call_once and returns null if any function was not
 * found. The avformat set is opened only after the first set succeeded. Around each load, the
 * spans of loaded objects are recorded before and handed to give_back_loaded_pages after.
 */
#include "look/av_library.h"

#include "brusk-basics/loaded_pages.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace brusk::look {

namespace {

// Builds the versioned name from the header's major version: "avutil" with major 58 gives
// "libavutil.so.58".
#define BRUSK_AV_SONAME(name, major) ("lib" name ".so." + std::to_string(major))

// RTLD_NOW resolves every symbol at load, so a missing dependency fails here with null rather than
// at a later call; RTLD_LOCAL keeps the symbols reachable only through this handle.
void* open_one(const std::string& soname) { return dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL); }

template <typename F>
bool find(void* handle, const char* name, F& into) {
  void* f = handle ? dlsym(handle, name) : nullptr;
  into = reinterpret_cast<F>(f);
  return f != nullptr;
}

const AvLibrary* open_av_library() {
  const std::vector<basics::PageRun> before = basics::loaded_object_spans();
  // The versions these headers describe, so a different FFmpeg is never
  // called through them.
  void* avutil = open_one(BRUSK_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR));
  void* avcodec = open_one(BRUSK_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR));
  void* swscale = open_one(BRUSK_AV_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR));
  static AvLibrary lib;
  // The code uses &= rather than && so every lookup runs even after a failure, leaving each field
  // either found or null.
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
  basics::give_back_loaded_pages(before);
  return all ? &lib : nullptr;
}

const AvFormatLibrary* open_av_format_library() {
  const std::vector<basics::PageRun> before = basics::loaded_object_spans();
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
  basics::give_back_loaded_pages(before);
  return all ? &lib : nullptr;
}

}  // namespace

const AvLibrary* av_library() {
  static std::once_flag once;
  static const AvLibrary* lib = nullptr;
  // Concurrent first callers wait until loading ends, and the result is kept even when it is null,
  // so a failed load is never retried.
  std::call_once(once, [] { lib = open_av_library(); });
  return lib;
}

const AvFormatLibrary* av_format_library() {
  // Returns null without touching its once_flag when the first set failed, so avformat is never
  // opened on its own.
  if (!av_library()) return nullptr;  // its own libraries come first
  static std::once_flag once;
  static const AvFormatLibrary* lib = nullptr;
  std::call_once(once, [] { lib = open_av_format_library(); });
  return lib;
}

}  // namespace brusk::look
