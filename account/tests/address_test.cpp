/*
 * Table tests of the address rules. Each row gives a text and either the endpoint it should parse
 * to or the exact error message. The tests cover parse_service_address for https addresses and
 * new_account_client's choice between https and local plain HTTP.
 */
#include <gtest/gtest.h>

#include "account/account_api.h"

namespace brusk::account {
namespace {

TEST(ServiceAddress, HttpsAddressRules) {
  struct Case {
    std::string text;
    std::optional<ServiceEndpoint> want;
    std::string error;
  };
  const std::string bad_port = "the address has a bad port";
  const std::string bad_host = "the address has a bad host name";
  const std::string bad_path = "the address has a bad path";
  // Per these rows, the host is lower-cased while the path keeps its case, and trailing slashes
  // are dropped. A port may carry leading zeros or a "+", and a host may be at most 253
  // characters.
  const std::vector<Case> cases = {
      {"https://Svc.Host/Api/V1/", ServiceEndpoint{"svc.host", "/Api/V1", 443}, ""},
      {"https://host:8443", ServiceEndpoint{"host", "", 8443}, ""},
      {"https://host:0443", ServiceEndpoint{"host", "", 443}, ""},
      {"https://host:+443", ServiceEndpoint{"host", "", 443}, ""},
      {"https://host-", ServiceEndpoint{"host-", "", 443}, ""},
      {"https://a..b", ServiceEndpoint{"a..b", "", 443}, ""},
      {"https://host//", ServiceEndpoint{"host", "", 443}, ""},
      {"https://" + std::string(253, 'a'), ServiceEndpoint{std::string(253, 'a'), "", 443}, ""},
      {"https://" + std::string(254, 'a'), std::nullopt, bad_host},
      {"https://host:", std::nullopt, bad_port},
      {"https://host:0", std::nullopt, bad_port},
      {"https://host:65536", std::nullopt, bad_port},
      {"https://host:-1", std::nullopt, bad_port},
      {"https://host:80:90", std::nullopt, bad_host},
      {"https://[::1]:443", std::nullopt, bad_host},
      {"https://user@host", std::nullopt, bad_host},
      {"https://-host", std::nullopt, bad_host},
      {"https://", std::nullopt, bad_host},
      {"https://host/a b", std::nullopt, bad_path},
      {"https://host/a%20b", std::nullopt, bad_path},
      {"https://host/?q=1", std::nullopt, bad_path},
      {"HTTPS://host", std::nullopt, "the account service address must start with https://"},
  };
  for (const auto& c : cases) {
    auto got = parse_service_address(c.text);
    if (c.want) {
      ASSERT_TRUE(got) << c.text << ": " << got.error();
      EXPECT_EQ(*got, *c.want) << c.text;
    } else {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error(), c.error) << c.text;
    }
  }
}

// Plain HTTP is accepted only for a loopback host with an explicit port and no path. A bracketed
// IPv6 loopback is accepted here, although the https parser refuses brackets.
TEST(ServiceAddress, ClientChoiceAndLocalRules) {
  const std::string shape = "a developer service address is like http://127.0.0.1:8787";
  const std::string local_only = "plain HTTP is only for a service on this PC (127.0.0.1)";
  const std::string https = "the account service address must start with https://";
  for (const char* ok : {"http://127.0.0.1:8787/", "http://127.0.0.2:8787", "http://[::1]:8787", "https://svc.example/v1"})
    EXPECT_TRUE(new_account_client(ok, std::nullopt)) << ok;
  const std::pair<const char*, std::string> refused[] = {
      {"http://localhost:8787", shape},
      {"http://127.0.0.1", shape},
      {"http://127.0.0.1:8787/api", shape},
      {"http://10.0.0.5:8787", local_only},
      {"http://[::ffff:127.0.0.1]:8787", local_only},
      {"HTTP://127.0.0.1:8787", https},
      {"ftp://x", https},
  };
  for (const auto& [text, message] : refused) {
    auto got = new_account_client(text, std::nullopt);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error(), message) << text;
  }
  // The notice address of an HTTPS client is an https address too; a local
  // client keeps only a path.
  EXPECT_EQ(new_account_client("https://svc.example", "http://127.0.0.1/notice").error(), https);
  EXPECT_TRUE(new_account_client("http://127.0.0.1:8787", "notice.txt"));
}

}  // namespace
}  // namespace brusk::account
