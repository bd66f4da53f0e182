#pragma once
// FFmpeg, opened on first use (by a clip's decoder thread) instead of at
// start: the program then starts without loading it and the hundred or so
// libraries it brings, and a page without clips never pays for them. The
// decoder and the picture converter come first; the demuxer (libavformat,
// which alone brings some forty libraries of network, disc and tracker
// formats) only for a clip our own MP4 reader turns down.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace brusk::look {

// The decoder's and converter's functions, under their own names.
struct AvLibrary {
  decltype(&::av_frame_alloc) av_frame_alloc;
  decltype(&::av_frame_free) av_frame_free;
  decltype(&::av_frame_unref) av_frame_unref;
  decltype(&::av_free) av_free;
  decltype(&::av_freep) av_freep;
  decltype(&::av_malloc) av_malloc;
  decltype(&::av_packet_alloc) av_packet_alloc;
  decltype(&::av_packet_free) av_packet_free;
  decltype(&::av_packet_unref) av_packet_unref;
  decltype(&::av_rescale_q) av_rescale_q;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers;
  decltype(&::avcodec_free_context) avcodec_free_context;
  decltype(&::avcodec_open2) avcodec_open2;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame;
  decltype(&::avcodec_send_packet) avcodec_send_packet;
  decltype(&::sws_freeContext) sws_freeContext;
  decltype(&::sws_getCachedContext) sws_getCachedContext;
  decltype(&::sws_scale) sws_scale;
};

// The demuxer's functions.
struct AvFormatLibrary {
  decltype(&::av_find_best_stream) av_find_best_stream;
  decltype(&::av_read_frame) av_read_frame;
  decltype(&::av_seek_frame) av_seek_frame;
  decltype(&::avformat_alloc_context) avformat_alloc_context;
  decltype(&::avformat_close_input) avformat_close_input;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info;
  decltype(&::avformat_open_input) avformat_open_input;
  decltype(&::avio_alloc_context) avio_alloc_context;
  decltype(&::avio_context_free) avio_context_free;
  decltype(&::avio_feof) avio_feof;
};


// The opened library; null when it could not be opened or lacks one of the
// functions (clips then show their still pictures). Opened once.
const AvLibrary* av_library();
// The demuxer, opened once on first call (after av_library() gave the
// rest); null when it could not be opened or lacks one of the functions.
const AvFormatLibrary* av_format_library();

}  // namespace brusk::look
