/*
 * Implements the HTTP/1.1 wire layer. A buffered reader over a NetStream hands out lines and raw
 * bytes, and a body reader applies Content-Length, chunked or read-until-close framing on top of
 * it. Around these sit request writing, answer-head parsing and a capped body read. net_post ties
 * them together: it checks the address and headers, connects, writes the request, then reads the
 * head and the body through one BufferedReader, so the bytes it buffered past the head stay
 * available to the body. A BodyReader holds a reference to its BufferedReader, which must outlive
 * it.
 */
#include "net/http.h"

#include <cstring>

#include <fmt/format.h>

#include "net/text_rules.h"

namespace brusk::net {
namespace {

// The error for a stream that ends before the framing's promised bytes have arrived.
IoError cut_short() { return IoError{EPIPE, "the answer was cut short"}; }

// The explicit length of 3 is needed: a plain literal would stop at the NUL and search only for CR
// and LF.
bool has_line_break_or_nul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Reaching the deadline exactly already counts as past.
bool past(Clock::time_point deadline) { return Clock::now() >= deadline; }

}  // namespace

// ---- BufferedReader ---------------------------------------------------------------

std::expected<bool, IoError> BufferedReader::fill() {
  // Unread bytes remain, so nothing is read. Otherwise both indexes reset to zero so the whole
  // buffer is reused, and one stream read follows: true means new bytes, false means the stream
  // gave 0 and has ended.
  if (start_ < end_) return true;
  start_ = end_ = 0;
  auto n = stream_.read(buffer_);
  if (!n) return std::unexpected(n.error());
  end_ = *n;
  return *n > 0;
}

// The result lacks a final line feed when the stream ended or `max` was reached first; an empty
// result means the stream ended with nothing left. Example: buffered "ab\ncd" with max 10 gives
// "ab\n" and leaves "cd" buffered.
std::expected<std::string, IoError> BufferedReader::read_line(std::size_t max) {
  std::string line;
  while (line.size() < max) {
    auto more = fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    // Searching only `room` bytes keeps the line within `max`.
    std::size_t room = max - line.size();
    std::size_t avail = std::min(end_ - start_, room);
    const char* begin = buffer_.data() + start_;
    const void* lf = std::memchr(begin, '\n', avail);
    std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1 : avail;
    line.append(begin, take);
    start_ += take;
    if (lf) break;
  }
  return line;
}

// Returns 0 for an empty `out` and at the end of the stream, and at most one stream read per call.
std::expected<std::size_t, IoError> BufferedReader::read(std::span<char> out) {
  if (out.empty()) return 0;
  // Only taken with the buffer empty, so no buffered bytes are skipped.
  if (start_ == end_ && out.size() >= buffer_.size()) return stream_.read(out);  // large reads skip the copy
  auto more = fill();
  if (!more) return std::unexpected(more.error());
  if (!*more) return 0;
  std::size_t take = std::min(out.size(), end_ - start_);
  std::memcpy(out.data(), buffer_.data() + start_, take);
  start_ += take;
  return take;
}

// ---- BodyReader ---------------------------------------------------------------------

BodyReader::BodyReader(BodyFraming framing, BufferedReader& reader)
    : framing_(framing), left_(framing.kind == BodyFraming::Kind::Length ? framing.length : 0), reader_(reader) {}

// After `finished_` is set every call returns 0. Each call returns at most `out.size()` bytes.
std::expected<std::size_t, IoError> BodyReader::read(std::span<char> out) {
  if (out.empty() || finished_) return 0;
  switch (framing_.kind) {
    case BodyFraming::Kind::Length: {
      // `left_` counts the body bytes still owed; zero means the body is complete.
      if (left_ == 0) {
        finished_ = true;
        return 0;
      }
      // Clamping to `left_` keeps bytes beyond the body unread; the min is taken in 64 bits before
      // narrowing, so a huge length cannot truncate.
      auto n = reader_.read(out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_))));
      if (!n) return n;
      // The stream ending while bytes are still owed is an error, not the end of the body.
      if (*n == 0) return std::unexpected(cut_short());
      left_ -= *n;
      return n;
    }
    // The body ends when the stream does; a read error passes through without finishing.
    case BodyFraming::Kind::UntilClose: {
      auto n = reader_.read(out);
      if (n && *n == 0) finished_ = true;
      return n;
    }
    // Here `left_` at zero means a chunk-size line comes next, both at the start and after each
    // chunk.
    case BodyFraming::Kind::Chunked: {
      if (left_ == 0) {
        // Extensions after ';' are dropped. Example: "1a;x=y\r\n" leaves "1a", which reads as
        // 1*16+10 = 26.
        auto line = reader_.read_line(1024);
        if (!line) return std::unexpected(line.error());
        std::string_view text = *line;
        if (auto semi = text.find(';'); semi != std::string_view::npos) text = text.substr(0, semi);
        text = trim_ascii(text);
        // Bad bytes would read as replacement characters: never digits.
        if (!is_valid_utf8(text)) return std::unexpected(IoError{EINVAL, "a bad chunk size"});
        if (text.starts_with('+')) text.remove_prefix(1);
        // At most 16 hex digits, so the size fits in 64 bits without overflow.
        if (text.empty() || text.size() > 16) return std::unexpected(IoError{EINVAL, "a bad chunk size"});
        std::uint64_t size = 0;
        for (char c : text) {
          int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
          if (d < 0) return std::unexpected(IoError{EINVAL, "a bad chunk size"});
          size = size * 16 + static_cast<std::uint64_t>(d);
        }
        // A zero-size chunk ends the body; no lines after it are read.
        if (size == 0) {
          finished_ = true;
          return 0;
        }
        left_ = size;
      }
      // A chunk larger than `out` is handed out over several calls.
      auto n = reader_.read(out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_))));
      if (!n) return n;
      if (*n == 0) return std::unexpected(cut_short());
      left_ -= *n;
      // The two bytes closing the chunk are taken here, possibly over several reads, so the next
      // call starts at a size line.
      if (left_ == 0) {
        char crlf[2];
        std::size_t got = 0;
        while (got < 2) {
          auto m = reader_.read({crlf + got, 2 - got});
          if (!m) return std::unexpected(m.error());
          if (*m == 0) return std::unexpected(cut_short());
          got += *m;
        }
      }
      return n;
    }
  }
  return 0;
}

// ---- writing ----------------------------------------------------------------------------

bool header_is_safe(const Header& header) {
  return !has_line_break_or_nul(header.first) && !has_line_break_or_nul(header.second);
}

// The head is built in one string and written whole, then the body, then a flush. Extra headers
// are written as given; net_post checks header_is_safe on them beforehand. Example: POST to host
// "h.com", path "/x" starts "POST /x HTTP/1.1\r\nHost: h.com\r\n".
std::expected<void, IoError> write_request(NetStream& stream, std::string_view method,
                                           std::string_view host_value, std::string_view path,
                                           std::span<const Header> extra,
                                           std::optional<OutgoingBody> body) {
  std::string head;
  head.reserve(256);
  fmt::format_to(std::back_inserter(head), "{} {} HTTP/1.1\r\nHost: {}\r\n", method, path, host_value);
  // Identity encoding means the body needs no decoding; closing the connection lets an unframed
  // body end at close.
  head += "User-Agent: KalumBruskThandrelsLauncher/0.2.0\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
  for (const auto& [name, value] : extra) fmt::format_to(std::back_inserter(head), "{}: {}\r\n", name, value);
  if (body)
    fmt::format_to(std::back_inserter(head), "Content-Type: {}\r\nContent-Length: {}\r\n", body->content_type,
                   body->bytes.size());
  head += "\r\n";
  if (auto w = stream.write_all(head); !w) return w;
  // An empty body still sends "Content-Length: 0" but writes no body bytes.
  if (body && !body->bytes.empty())
    if (auto w = stream.write_all(body->bytes); !w) return w;
  return stream.flush();
}

// ---- reading ------------------------------------------------------------------------------

std::expected<AnswerHead, NetError> read_answer_head(BufferedReader& reader) {
  // Each line may take the remaining allowance plus one byte, so a head over the limit shows as
  // total > kMaxHead. Example: after 16000 bytes the next line may take 385; getting all 385 makes
  // 16385, which is refused.
  constexpr std::size_t kMaxHead = 16384;
  std::vector<std::string> lines;
  std::size_t total = 0;
  for (;;) {
    auto line = reader.read_line(kMaxHead + 1 - total);
    if (!line) return std::unexpected(NetError::no_answer());
    // An empty line means the stream ended before the blank line that closes the head.
    if (line->empty()) return std::unexpected(NetError::no_answer());
    total += line->size();
    if (total > kMaxHead || lines.size() > 100)
      return std::unexpected(NetError::not_understood("the answer's head is too long"));
    if (line->back() != '\n') {
      // Only a head cut by the end of the stream gets here (the size rule
      // above caught the long ones).
      return std::unexpected(NetError::no_answer());
    }
    // Bytes that are not valid UTF-8 are refused before any parsing.
    if (!is_valid_utf8(*line)) return std::unexpected(NetError::not_understood("the answer's head is not text"));
    while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
    // A line that is empty once CR and LF are stripped is the blank line ending the head.
    if (line->empty()) break;
    lines.push_back(std::move(*line));
  }
  // A head that starts with its blank line has no status line.
  if (lines.empty()) return std::unexpected(NetError::no_answer());
  if (lines.size() > 100) return std::unexpected(NetError::not_understood("the answer's head is too long"));

  AnswerHead head;
  // "HTTP/1.1 404 Not Found" gives version "HTTP/1.1" and code "404"; the reason phrase is
  // ignored.
  std::string_view status_line = lines.front();
  auto sp1 = status_line.find(' ');
  if (sp1 == std::string_view::npos) return std::unexpected(NetError::not_understood("no status"));
  std::string_view version = status_line.substr(0, sp1);
  std::string_view rest = status_line.substr(sp1 + 1);
  std::string_view code = rest.substr(0, rest.find(' '));
  if (version.size() < 7 || !version.starts_with("HTTP/1.")) return std::unexpected(NetError::not_understood("no status"));
  auto value = parse_decimal_u64(code);
  // Any code up to 65535 is accepted, so the cast never truncates.
  if (!value || *value > 65535) return std::unexpected(NetError::not_understood("no status"));
  head.status = static_cast<std::uint16_t>(*value);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    auto colon = l.find(':');
    if (colon == std::string_view::npos) return std::unexpected(NetError::not_understood("a bad header"));
    // Split at the first colon only, so values may hold colons; repeated headers are all kept in
    // order.
    head.headers.emplace_back(std::string(trim_ascii(l.substr(0, colon))), std::string(trim_ascii(l.substr(colon + 1))));
  }
  return head;
}

// Transfer-Encoding is checked first and wins over Content-Length, but only the first such header
// counts; without "chunked" in it, Content-Length decides. The first Content-Length is used, and
// neither header means the body runs until close.
std::expected<BodyFraming, NetError> body_framing(std::span<const Header> headers) {
  for (const auto& [name, value] : headers) {
    if (ascii_iequals(name, "transfer-encoding")) {
      if (ascii_lower(value).find("chunked") != std::string::npos) return BodyFraming{BodyFraming::Kind::Chunked, 0};
      break;
    }
  }
  for (const auto& [name, value] : headers) {
    if (ascii_iequals(name, "content-length")) {
      auto n = parse_decimal_u64(value);
      if (!n) return std::unexpected(NetError::not_understood("a bad length"));
      return BodyFraming{BodyFraming::Kind::Length, *n};
    }
  }
  return BodyFraming{BodyFraming::Kind::UntilClose, 0};
}

std::expected<std::string, NetError> read_body_capped(std::span<const Header> headers,
                                                      BufferedReader& reader, std::size_t cap,
                                                      Clock::time_point deadline) {
  auto framing = body_framing(headers);
  if (!framing) return std::unexpected(framing.error());
  // A declared length over the cap is refused before any body byte is read.
  if (framing->kind == BodyFraming::Kind::Length && framing->length > cap)
    return std::unexpected(NetError::too_large());
  BodyReader body(*framing, reader);
  std::string out;
  char chunk[8192];
  for (;;) {
    // The deadline is checked between reads, not during one.
    if (past(deadline)) return std::unexpected(NetError::no_answer());
    auto n = body.read(chunk);
    if (!n) return std::unexpected(NetError::no_answer());
    if (*n == 0) return out;
    out.append(chunk, *n);
    // `out` may pass the cap by up to one piece before it is refused, so a returned body never
    // exceeds `cap`.
    if (out.size() > cap) return std::unexpected(NetError::too_large());
  }
}

std::expected<NetAnswer, NetError> net_post(NetClient& client, std::string_view address_text,
                                            std::string_view content_type,
                                            std::span<const char> body,
                                            std::span<const Header> extra_headers,
                                            std::chrono::seconds time_limit) {
  // One deadline, fixed here, covers connecting, writing and reading.
  auto deadline = Clock::now() + time_limit;
  auto address = parse_net_address(address_text, client.allow_local_http);
  if (!address) return std::unexpected(NetError::not_allowed(address.error()));
  for (const auto& h : extra_headers)
    if (!header_is_safe(h)) return std::unexpected(NetError::not_allowed("a header with a line break"));
  // Connecting gets the earlier of the overall deadline and the client's connect limit.
  auto connect_deadline = std::min(deadline, Clock::now() + client.connect_limit);
  auto stream = net_request(client, *address, connect_deadline);
  if (!stream) return std::unexpected(stream.error());
  (*stream)->set_deadline(deadline);
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return std::unexpected(NetError::no_answer());
  (*stream)->set_stall_limit(std::chrono::duration_cast<std::chrono::nanoseconds>(left));
  if (!write_request(**stream, "POST", host_value(*address), address->path, extra_headers,
                     OutgoingBody{content_type, body}))
    return std::unexpected(NetError::no_answer());
  BufferedReader reader(**stream);
  auto head = read_answer_head(reader);
  // Any failure after the deadline is reported as no answer.
  if (!head) return std::unexpected(past(deadline) ? NetError::no_answer() : head.error());
  auto bytes = read_body_capped(head->headers, reader, 4096, deadline);
  if (bytes) return NetAnswer{head->status, std::move(*bytes)};
  // For 2xx and 409 a body that could not be read still yields an answer with an empty body.
  if ((head->status >= 200 && head->status <= 299) || head->status == 409) return NetAnswer{head->status, {}};
  return std::unexpected(past(deadline) ? NetError::no_answer() : bytes.error());
}

}  // namespace brusk::net
