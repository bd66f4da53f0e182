/*
 * Tests parse_net_address against a table of accepted and refused addresses, then resolve_redirect
 * and host_value. Every refused case names the exact error text, so rewording a message or
 * reordering the checks that choose between messages makes cases fail.
 */
#include <gtest/gtest.h>

#include "net/address.h"

namespace brusk::net {
namespace {

// A null `error` means the text must be accepted, and then `host`, `path` and `port` are compared;
// refused cases leave them at their defaults.
struct Case {
  const char* text;
  bool allow_local;
  const char* error;  // nullptr: accepted
  const char* host = "";
  const char* path = "";
  std::uint16_t port = 0;
};

TEST(NetAddress, RulesInOrder) {
  const std::string long_ok = "https://h.example/" + std::string(300 - 18, 'a');
  const Case cases[] = {
      {"https://example.com", false, nullptr, "example.com", "/", 443},
      {"https://Ex.COM:8443/a/b?q=1&r=2", false, nullptr, "ex.com", "/a/b?q=1&r=2", 8443},
      {"https://h.com:+443/", false, nullptr, "h.com", "/", 443},
      {"https://1-2.ab", false, nullptr, "1-2.ab", "/", 443},
      {"http://127.0.0.1:8080/x", true, nullptr, "127.0.0.1", "/x", 8080},
      {"http://127.0.0.1:8080/x", false, "the address must start with https://"},
      {"http://localhost:8080/x", true, "the address must start with https://"},
      {"HTTPS://example.com", false, "the address must start with https://"},
      {"https://h.com:0", false, "the address has a bad port"},
      {"https://h.com:65536", false, "the address has a bad port"},
      {"https://h.com:", false, "the address has a bad port"},
      {"https://h.com:-1", false, "the address has a bad port"},
      {"https://a:80:90", false, "the address needs a host name"},
      {"https://u@h.com", false, "the address may not carry a name, password or number address"},
      {"https://[::1]:443", false, "the address may not carry a name, password or number address"},
      {"https://h.com/a@b", false, "the address has a bad path"},
      {"https://127.0.0.1", false, "the address needs a host name"},
      {"https://12345", false, "the address needs a host name"},
      {"https://", false, "the address needs a host name"},
      {"https://-h.com", false, "the address needs a host name"},
      {"https://h.com.", false, "the address needs a host name"},
      {"https://a..b", false, "the address needs a host name"},
      {"https://a_b.com", false, "the address needs a host name"},
      {"https://h.com/a b", false, "the address is too long or has spaces"},
      {"https://h.com/a\xC2\xA0" "b", false, "the address is too long or has spaces"},
      {"https://h.com/a#b", false, "the address has a bad path"},
      {"https://h.com/\xC3\xA9", false, "the address has a bad path"},
      {long_ok.c_str(), false, nullptr, "h.example", long_ok.c_str() + 17, 443},
  };
  for (const auto& c : cases) {
    auto got = parse_net_address(c.text, c.allow_local);
    if (c.error) {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error(), c.error) << c.text;
    } else {
      // The message is built only when the assertion fails, so `got.error()` is read only when
      // there is an error.
      ASSERT_TRUE(got) << c.text << ": " << got.error();
      EXPECT_EQ(got->host, c.host);
      EXPECT_EQ(got->path, c.path);
      EXPECT_EQ(got->port, c.port);
    }
  }
  auto too_long = parse_net_address(long_ok + "a", false);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "the address is too long or has spaces");
}

// A path-absolute redirect keeps the current host and port; protocol-relative and relative ones
// are refused. Going from the address built with true to http is refused even with allow_local,
// while the other way is allowed.
TEST(NetAddress, Redirects) {
  NetAddress current{"svc.example", "/a", 8443, true};
  auto same = resolve_redirect("/b?x=1", current, false);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, (NetAddress{"svc.example", "/b?x=1", 8443, true}));
  EXPECT_EQ(resolve_redirect("/b c", current, false).error(), "the address has a bad path");
  EXPECT_EQ(resolve_redirect("//other.example/x", current, false).error(), "the address must start with https://");
  EXPECT_EQ(resolve_redirect("x/y", current, false).error(), "the address must start with https://");
  EXPECT_EQ(resolve_redirect("http://127.0.0.1:9/x", current, true).error(), "a redirect from https to http");
  NetAddress plain{"127.0.0.1", "/", 9000, false};
  EXPECT_TRUE(resolve_redirect("https://other.example/", plain, true));
  // The port shows in the Host value only when it is not 443.
  EXPECT_EQ(host_value(current), "svc.example:8443");
  EXPECT_EQ(host_value(NetAddress{"h.com", "/", 443, true}), "h.com");
}

}  // namespace
}  // namespace brusk::net
