// Any bytes as an account service answer: the whole answer's head and body
// split (also as an answer cut at the cap), each body reader, the features board and the news feed give a
// record or nothing, never a crash; a board or a feed that reads writes back
// to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "account/answers.h"
#include "account/board.h"
#include "account/news_feed.h"
#include "account/transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::account;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)parse_answer_head(body, true);
  (void)parse_answer_head(body, false);
  // The same bytes as the first bytes of an answer past the cap: a cut
  // reply's body is a part of what came.
  if (auto cut = parse_cut_answer(body)) {
    const auto b = cut->body.view();
    if (body.find(std::string_view(b.data(), b.size())) == std::string_view::npos) std::abort();
  }
  (void)read_start_answer(body);
  (void)read_access_pass_answer(body);
  (void)read_world_grant_answer(body);
  (void)read_pass_answer(body);
  (void)read_sign_in_answer(body);
  (void)read_sign_up_answer(body);
  (void)read_service_error(body);
  (void)is_one_json_value(body);
  if (auto board = parse_board(body)) {
    auto again = parse_board(board_json(*board));
    if (!again || board_json(*again) != board_json(*board)) std::abort();
  }
  if (auto feed = parse_news_feed(body)) {
    auto again = parse_news_feed(news_feed_json(*feed));
    if (!again || news_feed_json(*again) != news_feed_json(*feed)) std::abort();
  }
  return 0;
}
