/*
 * Fetches over HTTP through the connection layer. net_send sends one request and follows
 * redirects, each hop on a new connection, and returns the open stream and reader for the caller
 * to read the body. net_get_bytes puts a single deadline on the whole exchange and reads a capped
 * body. net_download fills a file to an expected size, resuming from the bytes already there with
 * a Range request, checking the server's answer, and reporting progress as data is written.
 */
#include "net/fetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/text_rules.h"

namespace brusk::net {
namespace {

using basics::IoError;

// 1 MiB: how much new file data net_download lets pile up before it asks the kernel to start
// writing it back.
constexpr std::uint64_t kWritebackStep = 1ull << 20;

// Only these statuses are followed as redirects; every other status, 304 included, goes back to
// the caller.
bool is_redirect(std::uint16_t s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// Returns the first header whose name matches without regard to case; the pointer stays valid only
// while `headers` does.
const std::string* find_header(std::span<const Header> headers, std::string_view name) {
  for (const auto& h : headers)
    if (ascii_iequals(h.first, name)) return &h.second;
  return nullptr;
}

// Any stat failure, a missing file included, reads as length 0, so the download starts from
// nothing.
std::uint64_t file_length(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// A file that is already gone counts as deleted.
std::expected<void, NetError> delete_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(save_failed(IoError::last()));
  return {};
}

// "bytes <start>-<anything>/<total or *>"
struct ContentRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> total;
};
std::optional<ContentRange> parse_content_range(std::string_view value) {
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  auto dash = value.find('-');
  auto slash = value.rfind('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  auto start = parse_decimal_u64(value.substr(0, dash));
  if (!start) return std::nullopt;
  std::string_view total = value.substr(slash + 1);
  ContentRange r{*start, std::nullopt};
  if (total != "*") {
    auto t = parse_decimal_u64(total);
    if (!t) return std::nullopt;
    r.total = *t;
  }
  return r;
}

// Owns one descriptor and closes it when destroyed. close() lets the file be shut before it is
// unlinked, and a negative descriptor is never closed.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

std::vector<char> new_copy_buffer() { return std::vector<char>(kCopyBufferSize, 0); }

NetError save_failed(const IoError& error) { return NetError::save_failed(error.message()); }

// At most six requests are sent: the first one and up to five redirects. A sixth redirect ends
// with "too many redirects". A redirect's own body is never read; its stream is dropped when the
// next hop begins.
std::expected<OpenAnswer, NetError> net_send(NetClient& client, std::string_view address_text,
                                             std::span<const Header> extra_headers,
                                             std::optional<std::span<const char>> body,
                                             Clock::time_point deadline, CancelFlag cancel) {
  const auto cancelled = [&] { return cancel != nullptr && cancel->load(); };
  auto address = parse_net_address(address_text, client.allow_local_http);
  if (!address) return std::unexpected(NetError::not_allowed(address.error()));
  for (const auto& h : extra_headers)
    if (!header_is_safe(h)) return std::unexpected(NetError::not_allowed("a header with a line break"));
  NetAddress current = std::move(*address);
  for (int hop = 0; hop < 6; ++hop) {
    // Each connect may use no more than connect_limit, and never goes past the overall deadline.
    auto connect_deadline = std::min(deadline, Clock::now() + client.connect_limit);
    auto stream = net_request(client, current, connect_deadline, cancel);
    if (!stream) return std::unexpected(stream.error());
    (*stream)->set_deadline(deadline);
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::unexpected(NetError::no_answer());
    (*stream)->set_stall_limit(std::chrono::duration_cast<std::chrono::nanoseconds>(left));
    std::optional<OutgoingBody> out;
    // A body is sent as octet-stream, but the method stays GET.
    if (body) out = OutgoingBody{"application/octet-stream", *body};
    if (!write_request(**stream, "GET", host_value(current), current.path, extra_headers, out))
      return std::unexpected(cancelled() ? NetError::cancelled() : NetError::no_answer());
    auto reader = std::make_unique<BufferedReader>(**stream);
    auto head = read_answer_head(*reader);
    if (!head && cancelled()) return std::unexpected(NetError::cancelled());
    // A failure after the deadline counts as no answer; before the deadline, the head's own error
    // is passed on.
    if (!head) return std::unexpected(Clock::now() >= deadline ? NetError::no_answer() : head.error());
    if (deadline - Clock::now() <= Clock::duration::zero()) return std::unexpected(NetError::no_answer());
    if (!is_redirect(head->status))
      return OpenAnswer{head->status, std::move(head->headers), std::move(*stream), std::move(reader)};
    const std::string* location = find_header(head->headers, "location");
    if (!location) return std::unexpected(NetError::not_understood("a redirect without an address"));
    // Relative locations resolve against the current address and are checked against the same
    // local-HTTP rule as the first one.
    auto next = resolve_redirect(*location, current, client.allow_local_http);
    if (!next) return std::unexpected(NetError::not_allowed(next.error()));
    current = std::move(*next);
  }
  return std::unexpected(NetError::not_allowed("too many redirects"));
}

// One deadline covers the redirects and the body read, with no cancel flag. Any status except 200
// is an error.
std::expected<std::string, NetError> net_get_bytes(NetClient& client, std::string_view address,
                                                   std::size_t cap, std::chrono::nanoseconds time_limit) {
  auto deadline = Clock::now() + time_limit;
  auto answer = net_send(client, address, {}, std::nullopt, deadline);
  if (!answer) return std::unexpected(answer.error());
  if (answer->status != 200) return std::unexpected(NetError::bad_status(answer->status));
  return read_body_capped(answer->headers, *answer->reader, cap, deadline);
}

std::expected<void, NetError> net_download(NetClient& client, const DownloadRequest& request,
                                           const std::filesystem::path& path,
                                           const std::atomic<bool>& cancel, const Progress& progress) {
  const std::uint64_t size = request.expected_size;
  // At most two passes. A pass that deletes an oversized file, or that gets 416, starts again from
  // an empty file; if the second pass does this too, the loop ends at the final error.
  for (int pass = 0; pass < 2; ++pass) {
    std::uint64_t have = file_length(path);
    if (have > size) {
      if (auto d = delete_file(path); !d) return d;
      continue;
    }
    // A file that is already complete returns without any network use.
    if (have == size) return {};
    std::vector<Header> headers;
    if (have > 0) headers.emplace_back("Range", "bytes=" + std::to_string(have) + "-");
    // The head must arrive within one connect limit plus one stall limit. After that, the deadline
    // is dropped and only the stall limit governs the body.
    auto head_deadline = Clock::now() + client.connect_limit + client.stall_limit;
    auto answer = net_send(client, request.address, headers, std::nullopt, head_deadline, &cancel);
    if (!answer) return std::unexpected(answer.error());
    answer->stream->set_deadline(std::nullopt);
    answer->stream->set_stall_limit(client.stall_limit);

    std::uint64_t offset = 0;
    // A 416 on the first pass closes the stream and deletes the file, so the retry asks for the
    // whole file.
    if (answer->status == 416) {
      if (pass == 1) return std::unexpected(NetError::bad_status(416));
      answer.value().stream.reset();
      if (auto d = delete_file(path); !d) return d;
      continue;
    } else if (answer->status == 200) {
      offset = 0;
    } else if (answer->status == 206) {
      const std::string* value = find_header(answer->headers, "content-range");
      auto range = value ? parse_content_range(*value) : std::nullopt;
      if (!range) return std::unexpected(NetError::not_understood("a bad range"));
      // The part must start exactly at the bytes already held, and a stated total must equal the
      // expected size.
      if (range->start != have || (range->total && *range->total != size))
        return std::unexpected(NetError::not_understood("the server sent another part"));
      offset = have;
    } else {
      return std::unexpected(NetError::bad_status(answer->status));
    }

    auto framing = body_framing(answer->headers);
    if (!framing) return std::unexpected(framing.error());
    // The subtraction form avoids overflow. With size 1000, offset 600 and length 500, 600 > 500
    // gives too_large before anything is written.
    if (framing->kind == BodyFraming::Kind::Length && (framing->length > size || offset > size - framing->length))
      return std::unexpected(NetError::too_large());

    // Appends when resuming and truncates otherwise. O_NOFOLLOW refuses a symbolic link as the
    // file itself.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (offset > 0 ? O_APPEND : O_TRUNC);
    FileCloser file(::open(path.c_str(), flags, 0644));
    if (file.get() < 0) return std::unexpected(save_failed(IoError::last()));
    if (progress) progress(offset, size);
    // For bodies that are not chunked, each receive waits at most 250 ms, so the loop checks the
    // cancel flag often. The real stall is measured against last_data.
    if (framing->kind != BodyFraming::Kind::Chunked)
      answer->stream->set_stall_limit(std::min<std::chrono::nanoseconds>(client.stall_limit, std::chrono::milliseconds(250)));

    BodyReader body(*framing, *answer->reader);
    auto buffer = new_copy_buffer();
    auto last_data = Clock::now();
    std::uint64_t written_back = offset;
    for (;;) {
      if (cancel.load()) return std::unexpected(NetError::cancelled());
      auto n = body.read(buffer);
      if (!n && cancel.load()) return std::unexpected(NetError::cancelled());
      if (!n) {
        int code = n.error().code;
        // Time-outs are not fatal on their own. The loop retries until stall_limit has passed
        // since the last data.
        if (code == ETIMEDOUT || code == EAGAIN) {
          if (Clock::now() - last_data >= client.stall_limit) return std::unexpected(NetError::stalled());
          continue;
        }
        return std::unexpected(NetError::no_answer());
      }
      // At the end of the body the data is flushed to disk, and the download succeeds only when
      // exactly `size` bytes are held.
      if (*n == 0) {
        if (::fsync(file.get()) != 0) return std::unexpected(save_failed(IoError::last()));
        if (offset == size) return {};
        return std::unexpected(NetError::no_answer());
      }
      // offset never exceeds size, so size - offset cannot wrap. Bytes beyond the expected size
      // delete the partial file.
      if (*n > size - offset) {
        file.close();
        ::unlink(path.c_str());
        return std::unexpected(NetError::too_large());
      }
      std::size_t written = 0;
      // Short writes are continued and EINTR is retried; a write that takes no bytes becomes EIO.
      while (written < *n) {
        ssize_t w = ::write(file.get(), buffer.data() + written, *n - written);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return std::unexpected(save_failed(w == 0 ? IoError{EIO, "a write took no bytes"} : IoError::last()));
        written += static_cast<std::size_t>(w);
      }
      offset += *n;
      // Start writing back what has piled up, so the flush at the end has
      // little left to wait for.
      if (offset - written_back >= kWritebackStep) {
        ::sync_file_range(file.get(), static_cast<off_t>(written_back), static_cast<off_t>(offset - written_back),
                          SYNC_FILE_RANGE_WRITE);
        written_back = offset;
      }
      if (progress) progress(offset, size);
      last_data = Clock::now();
    }
  }
  // Reached only when both passes had to start over.
  return std::unexpected(NetError::not_understood("the download could not be resumed"));
}

}  // namespace brusk::net
