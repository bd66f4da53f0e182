// Any bytes as a server's answer: the head reader, the body framing and the
// body readers (capped into memory, and streamed as a download reads it)
// give an answer or an error, never a crash, and never more body bytes than
// the cap or the framing allow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "net/http.h"

namespace {

using namespace brusk::net;

// The answer's bytes as a stream, handed out in small reads.
class MemoryStream final : public NetStream {
 public:
  explicit MemoryStream(std::string_view bytes) : bytes_(bytes), socket_(std::make_unique<DeadlineSocket>(-1)) {}
  std::expected<std::size_t, IoError> read(std::span<char> buffer) override {
    const std::size_t n = std::min({buffer.size(), bytes_.size(), std::size_t{7}});
    std::copy_n(bytes_.data(), n, buffer.data());
    bytes_.remove_prefix(n);
    return n;
  }
  std::expected<std::size_t, IoError> write(std::span<const char> data) override { return data.size(); }
  std::expected<void, IoError> flush() override { return {}; }
  DeadlineSocket& socket() override { return *socket_; }

 private:
  std::string_view bytes_;
  std::unique_ptr<DeadlineSocket> socket_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kCap = 4096;
  {
    MemoryStream stream(bytes);
    BufferedReader reader(stream);
    auto head = read_answer_head(reader);
    if (head) {
      if (auto body = read_body_capped(head->headers, reader, kCap, Clock::now() + std::chrono::seconds(5))) {
        if (body->size() > kCap) std::abort();
      }
    }
  }
  {
    MemoryStream stream(bytes);
    BufferedReader reader(stream);
    auto head = read_answer_head(reader);
    if (!head) return 0;
    auto framing = body_framing(head->headers);
    if (!framing) return 0;
    BodyReader body(*framing, reader);
    std::vector<char> buffer(512);
    std::uint64_t total = 0;
    for (int reads = 0; reads < 100000; ++reads) {
      auto n = body.read(buffer);
      if (!n || *n == 0) break;
      if (*n > buffer.size()) std::abort();
      total += *n;
    }
    if (framing->kind == BodyFraming::Kind::Length && total > framing->length) std::abort();
  }
  return 0;
}
