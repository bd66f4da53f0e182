/*
 * Checks the parsers without any network: the answer head reader, given raw bytes and whether the
 * connection ended; the strict and lenient JSON answer readers; the board reader and writer; and
 * the news feed reader and writer. Strict readers refuse unknown or missing keys, while lenient
 * ones skip unknown keys. In the answer readers, a known key given twice is refused. Writers emit
 * fields in a fixed order, and reading their output gives back an equal value.
 */
#include <gtest/gtest.h>

#include "account/answers.h"
#include "account/board.h"
#include "account/news_feed.h"
#include "account/transport.h"

namespace brusk::account {
namespace {

// ended tells the reader the connection closed, which is the only way to find the end of a body
// that has no usable Content-Length.
TEST(AnswerHead, Rules) {
  struct Case {
    std::string raw;
    bool ended;
    std::optional<std::pair<int, std::string>> want;
  };
  // Only HTTP/1.0 and 1.1 with one space before the status are read; a status with a leading + is
  // accepted, 65536 is not. Chunked and identity Transfer-Encoding are both refused. Header names
  // match in any case, but a space before the colon means the line is not a length, so the body
  // runs to the close. A longer body is trimmed to its length, a shorter one fails after close,
  // and the second of two lengths wins. A cut through é or a stray 0xFF fails; a line with no
  // colon is skipped.
  const std::vector<Case> cases = {
      {"HTTP/1.0 200 OK\r\n\r\nbody", true, std::pair{200, std::string("body")}},
      {"HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", false, std::pair{200, std::string("ok")}},
      {"HTTP/2 200\r\n\r\nx", true, std::nullopt},
      {"HTTP/1.1  200\r\n\r\nx", true, std::nullopt},
      {"HTTP/1.1 +201 X\r\n\r\n", true, std::pair{201, std::string()}},
      {"HTTP/1.1 65536 X\r\n\r\n", true, std::nullopt},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\nok", true, std::nullopt},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding: identity\r\n\r\nok", true, std::nullopt},
      {"HTTP/1.1 200 OK\r\ncontent-LENGTH: 5\r\n\r\nhello!", false, std::pair{200, std::string("hello")}},
      {"HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\nhello!", true, std::pair{200, std::string("hello!")}},
      {"HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\nhello!", false, std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789ab", false, std::pair{200, std::string("0123456789")}},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234567", true, std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nabc", false, std::pair{200, std::string("ab")}},
      {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nabc", true, std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n\xC3\xA9", false, std::nullopt},
      {"HTTP/1.1 200 OK\r\n\r\n\xFF", true, std::nullopt},
      {"HTTP/1.1 200 OK\r\n", true, std::nullopt},
      {"HTTP/1.1 200 OK\r\nno-colon\r\n\r\nx", true, std::pair{200, std::string("x")}},
  };
  for (const auto& c : cases) {
    auto got = parse_answer_head(c.raw, c.ended);
    if (!c.want) {
      EXPECT_FALSE(got) << c.raw;
      continue;
    }
    ASSERT_TRUE(got) << c.raw;
    EXPECT_EQ(got->status, c.want->first) << c.raw;
    EXPECT_EQ(got->body.view(), c.want->second) << c.raw;
  }
}

TEST(Answers, StrictAndLenientReaders) {
  // A start answer needs exactly these five keys; adding message or dropping returning is refused.
  const std::string start = R"({"pass":"p","session":"s","renew":"r","renew_every":60,"returning":""})";
  auto s = read_start_answer(start);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pass.view(), "p");
  EXPECT_EQ(s->renew_every, 60u);
  EXPECT_FALSE(s->link_refused);
  EXPECT_FALSE(read_start_answer(R"({"pass":"p","session":"s","renew":"r","renew_every":60,"returning":"","message":"x"})"));
  EXPECT_FALSE(read_start_answer(R"({"pass":"p","session":"s","renew":"r","renew_every":60})"));
  // renew_every must be a plain non-negative integer that fits in 64 bits: a fraction, an
  // exponent, a sign, 2^64, null or a string is refused.
  for (const char* n : {"60.0", "6e1", "-1", "18446744073709551616", "null", "\"60\""})
    EXPECT_FALSE(read_start_answer(std::string(R"({"pass":"p","session":"s","renew":"r","returning":"","renew_every":)") + n + "}")) << n;
  // The largest 64-bit value is accepted for expires_at, and "Pass", differing only in case, does
  // not make the answer unreadable; without expires_at the answer is refused.
  EXPECT_TRUE(read_access_pass_answer(R"({"pass":"p","expires_at":18446744073709551615,"Pass":1})"));
  EXPECT_FALSE(read_access_pass_answer(R"({"pass":"p"})"));
  // A pass answer must be a single value with one pass key; whitespace around it is allowed.
  EXPECT_FALSE(read_pass_answer(R"({"pass":"a","pass":"b"})"));
  EXPECT_FALSE(read_pass_answer(R"({"pass":"a"}{})"));
  EXPECT_FALSE(read_pass_answer(R"({"pass":"a"} x)"));
  EXPECT_TRUE(read_pass_answer(" {\"pass\":\"a\"}\n"));
  // lobby_code may be null, read as absent, but not a number.
  auto grant = read_world_grant_answer(R"({"grant":"g","lobby_code":null})");
  ASSERT_TRUE(grant);
  EXPECT_FALSE(grant->lobby_code);
  EXPECT_FALSE(read_world_grant_answer(R"({"grant":"g","lobby_code":5})"));
  // The sign-in reader skips unknown keys even when they hold nested values, and leaves
  // display_name empty when it is missing; verified must be a boolean, not null.
  auto sign_in = read_sign_in_answer(R"({"key":"k","verified":true,"extra":{"a":[1]},"unlocks":["a","b"]})");
  ASSERT_TRUE(sign_in);
  EXPECT_EQ(sign_in->unlocks, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(sign_in->display_name);
  EXPECT_FALSE(read_sign_in_answer(R"({"key":"k","verified":null})"));
  EXPECT_EQ(read_sign_up_answer(R"({"mail_sent":false})"), false);
  EXPECT_EQ(read_service_error(R"({"error":"busy"})"), "busy");
  // read_service_error is strict: an extra message key makes the body unreadable.
  EXPECT_FALSE(read_service_error(R"({"error":"busy","message":"x"})"));
  // A lenient answer drops an unknown key however often it stands; a known key
  // given twice makes it unreadable.
  EXPECT_TRUE(read_sign_in_answer(R"({"key":"k","extra":1,"verified":true,"extra":[2]})"));
  EXPECT_FALSE(read_sign_in_answer(R"({"key":"k","verified":true,"verified":true})"));
  EXPECT_FALSE(read_service_error(R"({"error":"busy","error":"busy"})"));
  // is_one_json_value needs exactly one complete value, with whitespace allowed around it.
  for (const char* v : {"{}", "null", "true", " [1] "}) EXPECT_TRUE(is_one_json_value(v)) << v;
  for (const char* v : {"", "{} {}", "nul"}) EXPECT_FALSE(is_one_json_value(v)) << v;
}

TEST(Board, ReadAndWrite) {
  // A board holding only v equal to 1 reads as the default Board.
  auto plain = parse_board(R"({"v":1})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, Board{});
  // A missing v is a JSON fault whose message locates it by line and column.
  EXPECT_EQ(parse_board("{}").error().kind, BoardError::Kind::Json);
  EXPECT_NE(parse_board("{}").error().message.find(" at line 1 column "), std::string::npos);
  // Any v other than 1 is a version fault that keeps the value seen.
  auto v2 = parse_board(R"({"v":2})");
  ASSERT_FALSE(v2);
  EXPECT_EQ(v2.error().kind, BoardError::Kind::Version);
  EXPECT_EQ(v2.error().value, 2u);
  // Any number of leading byte-order marks is skipped, three here; one after the value is refused.
  EXPECT_TRUE(parse_board("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF{\"v\":1}"));
  EXPECT_FALSE(parse_board("{\"v\":1}\xEF\xBB\xBF"));
  // A repeated top-level known key, or a value of the wrong type, is a JSON fault.
  EXPECT_EQ(parse_board(R"({"v":1,"sign_up_open":true,"sign_up_open":true})").error().kind, BoardError::Kind::Json);
  EXPECT_EQ(parse_board(R"({"v":1,"sign_up_open":"true"})").error().kind, BoardError::Kind::Json);
  // Keys outside the tables are skipped however often they stand; a repeated
  // switch name replaces the earlier entry; a field of `Switch` twice is a fault.
  auto repeats = parse_board(R"({"x":1,"v":1,"x":{},"switches":{"a":{"on":false,"y":1,"y":2},"a":{"on":true}}})");
  ASSERT_TRUE(repeats) << repeats.error().message;
  ASSERT_EQ(repeats->switches.size(), 1u);
  EXPECT_TRUE(repeats->switches.at("a").on);
  EXPECT_EQ(parse_board(R"({"v":1,"switches":{"a":{"on":false,"on":true}}})").error().kind, BoardError::Kind::Json);
  EXPECT_EQ(parse_board(R"({"v":1,"switches":{"a":{"staff_only":true}}})").error().kind, BoardError::Kind::Json);

  // Pads an unknown string key so the text is exactly kBoardMaxBytes long, the largest accepted;
  // one more space makes it TooLarge.
  std::string padded = R"({"v":1,"x":")";
  padded += std::string(kBoardMaxBytes - padded.size() - 2, 'a') + "\"}";
  ASSERT_EQ(padded.size(), kBoardMaxBytes);
  EXPECT_TRUE(parse_board(padded));
  EXPECT_EQ(parse_board(padded + " ").error().kind, BoardError::Kind::TooLarge);

  // Builds a board with n switches named s0, s1 and so on; 128 is accepted, 129 is
  // TooManySwitches.
  auto switches = [](int n) {
    std::string t = R"({"v":1,"switches":{)";
    for (int i = 0; i < n; ++i) t.append(i ? "," : "").append("\"s").append(std::to_string(i)).append("\":{\"on\":true}");
    return t + "}}";
  };
  EXPECT_TRUE(parse_board(switches(128)));
  EXPECT_EQ(parse_board(switches(129)).error().kind, BoardError::Kind::TooManySwitches);

  // Unknown keys with nested values are skipped, and missing switch fields and flags default to
  // false.
  auto board = parse_board(R"({"x":[1,{"y":2}],"v":1,"revision":7,"switches":{"b":{"on":true},"a":{"on":false,"staff_only":true}},"payments_open":true})");
  ASSERT_TRUE(board);
  // board_json writes every field in a fixed order, fills defaults such as changed_at 0, and lists
  // switches by name, a before b.
  EXPECT_EQ(board_json(*board),
            R"({"v":1,"revision":7,"changed_at":0,"switches":{"a":{"on":false,"staff_only":true},"b":{"on":true,"staff_only":false}},"sign_up_open":false,"payments_open":true,"download_open":false})");
  EXPECT_EQ(board_json(Board{}),
            R"({"v":1,"revision":0,"changed_at":0,"switches":{},"sign_up_open":false,"payments_open":false,"download_open":false})");
  // Reading the written text gives back an equal board.
  EXPECT_EQ(parse_board(board_json(*board)), board);
}

TEST(NewsFeed, ReadAndWrite) {
  // The item list mixes an object and a positional array; the array fills id, date, tag, title,
  // text, body, picture and link in that order, as the written form below shows.
  auto feed = parse_news_feed(R"({"other":{"deep":[1,2]},"items":[{"id":"a","title":"T","picture":null,"x":1},["b","d","t","U","w","long","p","l"]]})");
  ASSERT_TRUE(feed) << feed.error();
  ASSERT_EQ(feed->items.size(), 2u);
  EXPECT_EQ(feed->items[0].id, "a");
  EXPECT_FALSE(feed->items[0].picture);
  EXPECT_EQ(feed->items[1].link, "l");
  // body is written only when it is non-empty, while picture and link are written as null when
  // absent.
  EXPECT_EQ(news_feed_json(*feed),
            R"({"items":[{"id":"a","date":"","tag":"","title":"T","text":"","picture":null,"link":null},)"
            R"({"id":"b","date":"d","tag":"t","title":"U","text":"w","body":"long","picture":"p","link":"l"}]})");
  EXPECT_EQ(parse_news_feed(news_feed_json(*feed)), feed);
  // A top-level array is read as a list of items; a positional item of four fields, id through
  // title, is enough, while one field is not.
  auto positional = parse_news_feed(R"([[["a","","","T"]]])");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->items[0].title, "T");
  EXPECT_FALSE(parse_news_feed(R"([[["a"]]])"));
  // A known item field set to null is refused, as are trailing text and, unlike the board, a
  // leading byte-order mark.
  EXPECT_FALSE(parse_news_feed(R"({"items":[{"id":"a","title":"T","date":null}]})"));
  EXPECT_FALSE(parse_news_feed(R"({"items":[]} x)"));
  EXPECT_FALSE(parse_news_feed("\xEF\xBB\xBF{\"items\":[]}"));
  EXPECT_TRUE(parse_news_feed(R"({"items":[]})"));
  // Unknown keys are skipped however often they stand; `items`, or a known key
  // of an item, given twice is an error.
  EXPECT_TRUE(parse_news_feed(R"({"n":1,"items":[{"id":"a","x":1,"title":"T","x":2}],"n":2})"));
  EXPECT_FALSE(parse_news_feed(R"({"items":[],"items":[]})"));
  EXPECT_FALSE(parse_news_feed(R"({"items":[{"id":"a","title":"T","title":"U"}]})"));
  NewsFeed escaped{{NewsItem{"q\"\\/\x01\n", "", "", "\xC3\xA9", "", "", std::nullopt, std::nullopt}}};
  EXPECT_EQ(news_feed_json(escaped),
            "{\"items\":[{\"id\":\"q\\\"\\\\/\\u0001\\n\",\"date\":\"\",\"tag\":\"\",\"title\":\"\xC3\xA9\",\"text\":\"\",\"picture\":null,\"link\":null}]}");
}

}  // namespace
}  // namespace brusk::account
