#pragma once
// The GET side of the general client: redirects, small fetches into memory,
// and downloads to disk that resume a partial file.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "brusk-basics/io_error.h"
#include "net/http.h"

namespace brusk::net {

struct OpenAnswer {
  std::uint16_t status = 0;
  std::vector<Header> headers;
  std::unique_ptr<NetStream> stream;
  std::unique_ptr<BufferedReader> reader;  // positioned at the first body byte
};

// A GET that follows up to five redirects; the deadline covers every hop.
// A set cancel flag ends it with Cancelled at any stage (lookup, connect,
// TLS, head); the returned stream keeps looking at the flag.
std::expected<OpenAnswer, NetError> net_send(NetClient& client, std::string_view address,
                                             std::span<const Header> extra_headers,
                                             std::optional<std::span<const char>> body,
                                             Clock::time_point deadline, CancelFlag cancel = nullptr);

// The body of a 200 answer, at most `cap` bytes, within the time limit.
std::expected<std::string, NetError> net_get_bytes(NetClient& client, std::string_view address,
                                                   std::size_t cap, std::chrono::nanoseconds time_limit);

struct DownloadRequest {
  std::string address;
  std::uint64_t expected_size = 0;
};
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Downloads into `path`, resuming from its length with a Range request. The
// partial file stays after a cancel, a stall or a cut answer. A cancel ends
// the download within a quarter second at every stage.
std::expected<void, NetError> net_download(NetClient& client, const DownloadRequest& request,
                                           const std::filesystem::path& path,
                                           const std::atomic<bool>& cancel, const Progress& progress);

inline constexpr std::size_t kCopyBufferSize = 65536;
std::vector<char> new_copy_buffer();
NetError save_failed(const basics::IoError& error);

}  // namespace brusk::net
