// The server status line: which addresses count as remote, the poller's
// texts and timing with a fake service, its one named thread and how fast it
// stops, and one round against the stand-in through the real client.
#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/server_status.h"
#include "brusk-basics/process_flags.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RemoteServiceAddress, OnlySecureAddressesOfAnotherHost) {
  struct Case {
    std::string_view address;
    bool remote;
  };
  const Case cases[] = {
      {"https://accounts.example.com", true},
      {"https://accounts.example.com:8443/base/", true},
      {"https://a", true},
      {"https://LOCALHOST:8443/v1", false},
      {"https://LocalHost", false},
      {"https://localhost/", false},
      {"https://localhostx", true},  // only a nine-byte host is compared
      {"https://127.0.0.1", false},
      {"https://127.0.0.1:443/path", false},
      {"https://127.0.0.10", true},
      {"https://127.0.0.1.example", true},
      {"https://", false},  // empty host
      {"https://:443", false},
      {"https:///path", false},
      {"https:/", false},  // shorter than the scheme
      {"http://accounts.example.com", false},
      {"HTTPS://accounts.example.com", false},
      {"", false},
  };
  // A remote address comes back exactly as given, never rewritten.
  for (const auto& c : cases) {
    const auto got = remote_service_address(c.address);
    EXPECT_EQ(got.has_value(), c.remote) << c.address;
    if (got) {
      EXPECT_EQ(*got, c.address);
    }
  }
}

TEST(ServerStatus, StatusAddressFollowsAnyBasePath) {
  // The path v1/status goes after the base with one slash, whether or not the base ends in a
  // slash.
  EXPECT_EQ(service_status_address("https://a.example"), "https://a.example/v1/status");
  EXPECT_EQ(service_status_address("https://a.example/base/"), "https://a.example/base/v1/status");
}

// A service the test answers for: each question waits while `held` is set.
struct FakeService {
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  bool answer = true;
  std::vector<std::string> addresses;
  std::set<std::thread::id> threads;
  std::set<std::string> thread_names;

  // Each call records its address, thread and thread name and wakes any waiter. It then blocks
  // until held is cleared and returns the answer as it stands after waking. The lambda keeps this,
  // so the service must outlive the poller; each test declares the service first so the poller
  // goes first.
  StatusFetch fetch() {
    return [this](const std::string& address) {
      std::unique_lock guard(lock);
      addresses.push_back(address);
      threads.insert(std::this_thread::get_id());
      char name[16] = {};
      ::pthread_getname_np(::pthread_self(), name, sizeof name);
      thread_names.insert(name);
      changed.notify_all();
      changed.wait(guard, [&] { return !held; });
      return answer;
    };
  }
  // Changes hold and answer together and wakes both a held question and wait_for_calls.
  void set(bool hold, bool answers) {
    std::lock_guard guard(lock);
    held = hold;
    answer = answers;
    changed.notify_all();
  }
  std::size_t calls() {
    std::lock_guard guard(lock);
    return addresses.size();
  }
  // Gives up after 5 real seconds and returns false instead of hanging the test.
  bool wait_for_calls(std::size_t n) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 5s, [&] { return addresses.size() >= n; });
  }
};

constexpr std::string_view kRemote = "https://status.example/base";

// Polls at the fixed `now` until the line reads `text` (or 5 real seconds pass).
std::optional<shell::ServerStatus> poll_until(ServerStatusPoller& poller, Clock::time_point now, std::string_view text) {
  // Returns the last line even when the text never matched, so callers still check it.
  std::optional<shell::ServerStatus> line;
  for (auto end = Clock::now() + 5s; Clock::now() < end; std::this_thread::sleep_for(2ms)) {
    line = poll_server_status(poller, kRemote, now);
    if (line && line->text == text) break;
  }
  return line;
}

TEST(ServerStatusPoller, LineFollowsTheLatestAnswerWithoutWaiting) {
  FakeService service;
  service.set(true, true);
  ServerStatusPoller poller(service.fetch());
  // The now values are made-up time points, so the minute spacing is checked without real waiting;
  // only the fetch runs in real time.
  const auto t0 = Clock::time_point(1000s);
  EXPECT_EQ(poller.service_status(), 0);

  // The question hangs; the interface still gets its line at once.
  const auto before = Clock::now();
  auto line = poll_server_status(poller, kRemote, t0);
  EXPECT_LT(Clock::now() - before, 100ms);
  ASSERT_TRUE(line);
  // State 2 goes with "Checking the servers", 0 with up and 1 with not answering. service_status
  // reads 0 before any answer, 1 after an up answer and 2 after a silent one.
  EXPECT_EQ(line->text, "Checking the servers");
  EXPECT_EQ(line->state, 2);
  ASSERT_TRUE(service.wait_for_calls(1));
  // One second later there is no second question, and the line still shows the pending check.
  line = poll_server_status(poller, kRemote, t0 + 1s);
  EXPECT_EQ(line->text, "Checking the servers");

  service.set(false, true);
  line = poll_until(poller, t0 + 2s, "Servers are up");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "Servers are up");
  EXPECT_EQ(line->state, 0);
  EXPECT_EQ(poller.service_status(), 1);

  // A minute later the service is silent: alarm.
  service.set(false, false);
  line = poll_until(poller, t0 + 60s, "Servers are not answering");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "Servers are not answering");
  EXPECT_EQ(line->state, 1);
  EXPECT_EQ(poller.service_status(), 2);

  // And back up at the next minute.
  service.set(false, true);
  line = poll_until(poller, t0 + 120s, "Servers are up");
  EXPECT_EQ(line->state, 0);
  // Questions went out at t0, t0+60s and t0+120s; the poll at t0+2s asked nothing.
  EXPECT_EQ(service.calls(), 3u);
}

TEST(ServerStatusPoller, AsksOnceAMinuteOnOneNamedThread) {
  FakeService service;
  ServerStatusPoller poller(service.fetch());
  const auto t0 = Clock::time_point(5000s);

  poll_server_status(poller, kRemote, t0);
  ASSERT_TRUE(service.wait_for_calls(1));
  EXPECT_EQ(poller.last_question, t0);
  // Within the minute each poll moves last_look but not last_question.
  for (auto at : {t0 + 1s, t0 + 30s, t0 + 59s}) {
    poll_server_status(poller, kRemote, at);
    EXPECT_EQ(poller.last_question, t0);
    EXPECT_EQ(poller.last_look, at);
  }
  poll_server_status(poller, kRemote, t0 + 60s);
  EXPECT_EQ(poller.last_question, t0 + 60s);
  ASSERT_TRUE(service.wait_for_calls(2));
  // t0+100s is only 40 s after the last question, so nothing is asked; t0+121s is 61 s after it
  // and asks a third time.
  poll_server_status(poller, kRemote, t0 + 100s);
  poll_server_status(poller, kRemote, t0 + 121s);
  ASSERT_TRUE(service.wait_for_calls(3));
  // The pause gives any extra question time to appear in the records before they are compared.
  std::this_thread::sleep_for(30ms);

  std::lock_guard guard(service.lock);
  EXPECT_EQ(service.addresses, std::vector<std::string>(3, "https://status.example/base/v1/status"));
  ASSERT_EQ(service.threads.size(), 1u);
  // All three questions ran on one worker thread, not the test's own, named launcher-server.
  EXPECT_NE(*service.threads.begin(), std::this_thread::get_id());
  EXPECT_EQ(service.thread_names, std::set<std::string>{"launcher-server"});
}

TEST(ServerStatusPoller, StopsPromptlyWhenDropped) {
  FakeService service;
  auto poller = std::make_unique<ServerStatusPoller>(service.fetch());
  const auto t0 = Clock::time_point(100s);
  ASSERT_TRUE(poll_until(*poller, t0, "Servers are up"));
  EXPECT_TRUE(poller->thread_running());
  const auto before = Clock::now();
  // The thread is idle between questions, yet dropping the poller must end it in under half a
  // second, long before the next question would be due.
  poller.reset();
  EXPECT_LT(Clock::now() - before, 500ms);
}

TEST(ServerStatusPoller, NotRemoteGivesNoLineAndStartsNothing) {
  for (std::string_view address : {"http://127.0.0.1:8080", "https://localhost:8443", "https://127.0.0.1", ""}) {
    FakeService service;
    ServerStatusPoller poller(service.fetch());
    for (auto at : {0s, 60s, 120s}) EXPECT_FALSE(poll_server_status(poller, address, Clock::time_point(at))) << address;
    EXPECT_FALSE(poller.thread_running());
    EXPECT_FALSE(poller.results);
    EXPECT_FALSE(poller.last_question);
    EXPECT_EQ(service.calls(), 0u);
    EXPECT_EQ(poller.service_status(), 0);
  }
}

TEST(ServerStatusPoller, NoLineWhileTheNetworkIsBlocked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // set_network_blocked changes the whole process, so it runs in a death-test child, and the
  // threadsafe style starts that child afresh. The child exits with 0 only if the poll gave no
  // line, started no thread and asked nothing.
  EXPECT_EXIT(
      {
        basics::set_network_blocked();
        FakeService service;
        ServerStatusPoller poller(service.fetch());
        const bool none = !poll_server_status(poller, kRemote, Clock::time_point(1s));
        std::exit(none && !poller.thread_running() && service.calls() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ServerStatusStandIn, RealFetchAgainstTheStandIn) {
  stand_in::StandInProcess stand(BRUSK_STAND_IN, {});
  ASSERT_TRUE(stand.running());
  // StandInProcess answers plain http on a loopback port, which the poller would never ask itself,
  // so fetch_service_status is called on it directly.
  const std::string base = "http://127.0.0.1:" + std::to_string(stand.http_port);
  const std::string status = service_status_address(base);

  EXPECT_TRUE(fetch_service_status(status));
  // One fetch is counted as exactly one status request.
  EXPECT_EQ(stand.body_of("GET", "/control/service-status/hits"), R"({"count":1})");

  stand.request("POST", "/control/service-status?mode=down");
  EXPECT_FALSE(fetch_service_status(status));

  stand.request("POST", "/control/service-status?mode=stall");
  const auto before = Clock::now();
  // While the service stalls, a 300 ms limit gives false well inside 3 s.
  EXPECT_FALSE(fetch_service_status(status, 300ms));
  EXPECT_LT(Clock::now() - before, 3s);

  // A 200 with a body past the cap is still an answer; the rest is not read.
  stand.request("POST", "/control/script",
                R"({"raw": "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n)" +
                    std::string(5000, 'x') + R"("})");
  EXPECT_TRUE(fetch_service_status(status));

  // The whole road: the poller's thread asking the stand-in.
  stand.request("POST", "/control/service-status?mode=up");
  std::mutex lock;
  std::vector<std::string> asked;
  // The poller is given the remote kRemote address. Its fetch records the address it was handed
  // and then asks the local status address in its place, so a single recorded address means one
  // question reached the local service.
  ServerStatusPoller poller([&](const std::string& address) {
    {
      std::lock_guard guard(lock);
      asked.push_back(address);
    }
    return fetch_service_status(status);
  });
  const auto line = poll_until(poller, Clock::time_point(10s), "Servers are up");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "Servers are up");
  std::lock_guard guard(lock);
  EXPECT_EQ(asked, std::vector<std::string>{"https://status.example/base/v1/status"});
}

}  // namespace
}  // namespace brusk::app
