#pragma once
// The stand-in's small HTTP/1.1 server: one thread per connection, plain or
// TLS, on 127.0.0.1. Each service adds its routes from a file of its own
// (`add_*_routes`), and tests script misbehaving answers through /control.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace brusk::stand_in {

struct Request {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;    // without the query
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;  // head and body exactly as received
  bool tls = false;

  const std::string* header(std::string_view name) const;  // case-insensitive
  std::optional<std::string> query_value(std::string_view key) const;
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

Response json_response(int status, std::string body);
Response error_word(int status, std::string_view word);

// A client connection: raw writes for answers that misbehave on purpose.
class Connection {
 public:
  Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Connection();
  bool write(std::string_view data);
  bool send(const Response& response);
  // Waits until the client closes (or `max_ms` pass).
  void wait_for_close(int max_ms);
  int fd() const { return fd_; }

 private:
  int fd_;
  SSL* ssl_;
};

// A route answers by writing to the connection itself and returning true, or
// returns false to pass the request on.
using Route = std::function<bool(const Request&, Connection&)>;

// One scripted answer, served instead of the routes to the next request.
struct Script {
  std::string raw;            // bytes sent as they are
  int delay_ms = 0;           // before the first byte
  int trickle_ms = 0;         // > 0: one byte, then this pause, and so on
  std::string then = "close";  // "close", or "hold": keep the connection open until the client closes
};

// Everything the services share, with its own lock.
struct Shared {
  std::mutex lock;
  std::vector<std::string> requests;  // raw requests, oldest first (control routes not kept)
  std::vector<Script> scripts;        // served first in, first out
};

class Server {
 public:
  Server();
  ~Server();
  void add_route(std::string prefix, Route route);
  // Listens on 127.0.0.1:port (0: a free port); gives the port.
  int listen_plain(int port);
  int listen_tls(int port, const std::string& cert_file, const std::string& key_file);
  void run();  // serves until the process ends
  Shared& shared() { return shared_; }

 private:
  void serve(int fd, bool tls);
  int open_listener(int port);
  std::vector<std::pair<std::string, Route>> routes_;
  std::vector<std::pair<int, bool>> listeners_;
  SSL_CTX* tls_ = nullptr;
  Shared shared_;
};

// Routes of each service, in files of their own.
void add_control_routes(Server& server);
void add_file_routes(Server& server);
void add_account_routes(Server& server, const std::vector<std::string>& demo_accounts);
// Signs world sign-in grants (account, start, service id) -> token; without
// one, grants are unsigned texts the launcher refuses.
using GrantSigner = std::function<std::optional<std::string>(const std::string& account, const std::string& start,
                                                             const std::string& service_id)>;
void sign_world_grants_with(GrantSigner signer);
// The news feed the service answers (what POST /control/news sets).
void set_service_news(std::string news_json);
// Keeps the sign-in keys in `file` (mode 0600, rewritten whole on every
// change) and takes the keys it already holds, so a player's saved key
// still signs in after the service restarts. False when the file exists
// and cannot be read.
bool keep_sign_in_keys(const std::string& file);

// Makes a test certificate authority and a server certificate for `host`
// in `folder` (ca.pem, server.pem, server.key); never committed anywhere.
bool make_test_authority(const std::string& folder, const std::string& host);

}  // namespace brusk::stand_in
