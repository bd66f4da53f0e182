#pragma once
// The HTTP/1.1 layer of the general client: one request per connection, no
// compression, no keep-alive; everything read from a server is bounded in
// size and time.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/connect.h"

namespace brusk::net {

using Header = std::pair<std::string, std::string>;

struct AnswerHead {
  std::uint16_t status = 0;
  std::vector<Header> headers;  // in the server's order, trimmed
};

struct BodyFraming {
  enum class Kind : std::uint8_t { Length, Chunked, UntilClose } kind = Kind::UntilClose;
  std::uint64_t length = 0;
};

// The 8192-byte read buffer over a stream; the head reader and then the body
// reader take their bytes from it.
class BufferedReader {
 public:
  explicit BufferedReader(NetStream& stream) : stream_(stream), buffer_(8192) {}
  // Bytes up to and including the next line feed, at most `max` bytes.
  std::expected<std::string, IoError> read_line(std::size_t max);
  std::expected<std::size_t, IoError> read(std::span<char> out);
  NetStream& stream() { return stream_; }

 private:
  std::expected<bool, IoError> fill();
  NetStream& stream_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

class BodyReader {
 public:
  BodyReader(BodyFraming framing, BufferedReader& reader);
  // 0 bytes: the body is over.
  std::expected<std::size_t, IoError> read(std::span<char> out);

 private:
  BodyFraming framing_;
  std::uint64_t left_ = 0;
  bool finished_ = false;
  BufferedReader& reader_;
};

struct OutgoingBody {
  std::string_view content_type;
  std::span<const char> bytes;
};

// Extra header names and values holding CR, LF or NUL are refused by the
// request operations before anything is sent.
bool header_is_safe(const Header& header);

std::expected<void, IoError> write_request(NetStream& stream, std::string_view method,
                                           std::string_view host_value, std::string_view path,
                                           std::span<const Header> extra,
                                           std::optional<OutgoingBody> body);

std::expected<AnswerHead, NetError> read_answer_head(BufferedReader& reader);
std::expected<BodyFraming, NetError> body_framing(std::span<const Header> headers);
std::expected<std::string, NetError> read_body_capped(std::span<const Header> headers,
                                                      BufferedReader& reader, std::size_t cap,
                                                      Clock::time_point deadline);

struct NetAnswer {
  std::uint16_t status = 0;
  std::string body;  // at most 4096 bytes
};

// One POST with the body; every status comes back as a NetAnswer when its
// body could be read.
std::expected<NetAnswer, NetError> net_post(NetClient& client, std::string_view address,
                                            std::string_view content_type,
                                            std::span<const char> body,
                                            std::span<const Header> extra_headers,
                                            std::chrono::seconds time_limit);

}  // namespace brusk::net
