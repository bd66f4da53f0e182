// The account service: all 21 operations under /v1/ (after any base path),
// answering with the service's JSON and its error words. State lives in
// memory for the life of the process, except the sign-in keys when a file
// keeps them (--keep-keys).
//   --demo-account email:password[:name] makes a verified account at start.
//   /notice answers the signed service notice text (as last set by
//   POST /control/notice).
//   /control/features and /control/news set the board and the news answers.
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"
#include "brusk-pass/text.h"
#include "tools/stand-in/role_display.h"
#include "tools/stand-in/server.h"

namespace brusk::stand_in {
namespace {

using nlohmann::json;

// Fills `bytes` random bytes from OpenSSL and returns them as text through hex_lower. Every key,
// code, token and pass suffix in this service comes from here: 32 bytes unless the caller asks for
// 16.
std::string random_hex(std::size_t bytes = 32) {
  std::vector<std::uint8_t> b(bytes);
  RAND_bytes(b.data(), static_cast<int>(b.size()));
  return basics::hex_lower(b);
}

// One account, filed in AccountState::accounts under its e-mail, which `email` repeats. `password`
// is compared as plain text at sign-in, and `unlocks` holds each id once, in the order it was
// first sent.
struct AccountRecord {
  std::string email;
  std::string password;
  bool verified = false;
  std::string display_name;
  std::string icon;
  std::vector<std::string> unlocks;
};

// A play session opened by session/start. Later calls must bring both its token (the map key) and
// this `renew` value. `email` is empty for the steam stores.
struct PassSession {
  std::string renew;
  std::string email;
};

// The state every account route shares, reached through state(). The handlers take `lock` before
// they touch the maps.
struct AccountState {
  std::mutex lock;
  std::map<std::string, AccountRecord> accounts;  // by e-mail
  std::map<std::string, std::string> keys;        // sign-in key -> e-mail
  std::map<std::string, std::string> codes;       // mail or reset code -> e-mail
  std::map<std::string, PassSession> sessions;    // session token -> session
  // The answer to /v1/features until POST /control/features replaces it. It is sent exactly as
  // stored.
  std::string features = R"({"v":1,"revision":1,"changed_at":0,"switches":{},"sign_up_open":true,"payments_open":false,"download_open":true})";
  std::string news = R"({"items":[{"id":"stand-in","date":"","tag":"Test","title":"Stand-in news","text":"Served by the stand-in.","picture":null,"link":null}]})";
  std::string notice = "stand-in notice";
  // Empty until sign_world_grants_with sets it. While it is empty, world-login/grant answers an
  // unsigned placeholder.
  GrantSigner grant_signer;
  std::string keys_file;  // where the sign-in keys are kept, "" in memory only
};

// Made on first use and kept for the life of the process, so every route and every setter below
// reaches the same state.
AccountState& state() {
  static AccountState* s = new AccountState;  // never destroyed: serving threads may outlive main
  return *s;
}

// Returns the string at `key`, or "" when the key is missing or holds a non-string. A number or
// null therefore reads the same as an absent field, and callers treat "" as "not given".
std::string text_of(const json& doc, const char* key) {
  auto it = doc.find(key);
  return (it != doc.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// The account's name in grants: letters, digits, '-', '.' and '_' only.
std::string account_name(const std::string& email) {
  std::string name;
  for (char c : email.substr(0, email.find('@')))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') name.push_back(c);
  return name.empty() ? std::string("player") : name.substr(0, 64);
}

// Writes the sign-in keys whole, "key e-mail" a line, readable by the user
// only; the lock is held.
void save_keys(const AccountState& st) {
  // Without --keep-keys the keys live only in memory and nothing is written.
  if (st.keys_file.empty()) return;
  std::string text;
  for (const auto& [key, email] : st.keys) text += key + " " + email + "\n";
  const std::string temporary = st.keys_file + ".new";
  ::unlink(temporary.c_str());
  // Unlinking first lets O_EXCL create a fresh file instead of reusing one found at that path;
  // mode 0600 limits it to the user.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(temporary.c_str(), st.keys_file.c_str()) != 0) ::unlink(temporary.c_str());
}

json pass_answer() { return json{{"pass", "stand-in-pass." + random_hex(16)}}; }

// Handles one operation named by the path after "/v1/". Each branch matches an op string, checks
// its proof and answers JSON or an error word. An op that no branch names ends in 404.
Response account_op(const std::string& op, const Request& req) {
  if (op == "account/role-display") {
    // The sign-in key comes as the bearer.
    const std::string* auth = req.header("authorization");
    std::string email;
    {
      std::lock_guard guard(state().lock);
      if (auth && auth->starts_with("Bearer ")) {
        if (auto it = state().keys.find(auth->substr(7)); it != state().keys.end()) email = it->second;
      }
    }
    // The lock has already been released here; only the e-mail found under it is passed on.
    if (email.empty()) return error_word(401, "bad-proof");
    return role_display_answer(email, req.body);
  }
  // Every other op needs a JSON body. A body that does not parse is answered 400, even for
  // features and news, which otherwise ignore the body.
  auto doc = json::parse(req.body, nullptr, false);
  if (doc.is_discarded()) return error_word(400, "bad-request");
  if (op == "features") return json_response(200, state().features);
  if (op == "news") return json_response(200, state().news);
  // From here the body must be an object. The lock is held until the handler returns, so each op
  // below reads and changes the maps in one step.
  if (!doc.is_object()) return error_word(400, "bad-request");
  auto& st = state();
  std::lock_guard guard(st.lock);
  // Finds the account of the sign-in key given in the body's "key", or nullptr when that key is
  // unknown.
  auto by_key = [&]() -> AccountRecord* {
    auto it = st.keys.find(text_of(doc, "key"));
    if (it == st.keys.end()) return nullptr;
    return &st.accounts[it->second];
  };
  // The session named by "session", returned only when "renew" matches it as well; a wrong renew
  // counts as no session.
  auto session = [&]() -> PassSession* {
    auto it = st.sessions.find(text_of(doc, "session"));
    if (it == st.sessions.end() || it->second.renew != text_of(doc, "renew")) return nullptr;
    return &it->second;
  };

  if (op == "account/sign-up") {
    std::string email = text_of(doc, "email");
    // A password shorter than 10 characters is refused. An e-mail already taken answers 409 with
    // the same error word.
    if (email.empty() || text_of(doc, "password").size() < 10) return error_word(400, "bad-request");
    if (st.accounts.contains(email)) return error_word(409, "bad-request");
    AccountRecord rec{email, text_of(doc, "password"), false, text_of(doc, "display_name"), {}, {}};
    st.accounts[email] = rec;
    // The new account starts unverified, with a fresh code filed for it; the mail is only reported
    // as sent.
    st.codes[random_hex()] = email;
    return json_response(200, R"({"mail_sent":true})");
  }
  if (op == "account/sign-in") {
    auto it = st.accounts.find(text_of(doc, "email"));
    if (it == st.accounts.end() || it->second.password != text_of(doc, "password")) return error_word(401, "bad-proof");
    // Each sign-in adds a new key and keeps the older ones, so one account may hold many. With
    // --keep-keys the list is saved at once.
    std::string key = random_hex();
    st.keys[key] = it->first;
    save_keys(st);
    const AccountRecord& a = it->second;
    json answer{{"key", key}, {"verified", a.verified}};
    // An empty name or icon goes out as JSON null rather than "".
    answer["display_name"] = a.display_name.empty() ? json(nullptr) : json(a.display_name);
    answer["icon"] = a.icon.empty() ? json(nullptr) : json(a.icon);
    answer["unlocks"] = a.unlocks;
    return json_response(200, answer.dump());
  }
  if (op == "account/sign-out-all") {
    AccountRecord* a = by_key();
    if (!a) return error_word(401, "bad-proof");
    // Every key of this account is removed, the one in this request included, so later requests
    // with any of them answer 401.
    std::erase_if(st.keys, [&](const auto& kv) { return kv.second == a->email; });
    save_keys(st);
    return json_response(200, "{}");
  }
  if (op == "account/reset" || op == "account/verify/ask") {
    // The answer is {} whether or not the e-mail has an account; a code is filed only for a known
    // account.
    if (st.accounts.contains(text_of(doc, "email"))) st.codes[random_hex()] = text_of(doc, "email");
    return json_response(200, "{}");
  }
  if (op == "account/verify") {
    // A code works once: it is erased after it marks its account verified.
    auto it = st.codes.find(text_of(doc, "code"));
    if (it == st.codes.end()) return error_word(400, "bad-proof");
    st.accounts[it->second].verified = true;
    st.codes.erase(it);
    return json_response(200, "{}");
  }
  if (op == "account/reset/set") {
    auto it = st.codes.find(text_of(doc, "code"));
    if (it == st.codes.end()) return error_word(400, "bad-proof");
    // As with verify, the code is erased once it has been used.
    st.accounts[it->second].password = text_of(doc, "password");
    st.codes.erase(it);
    return json_response(200, "{}");
  }
  if (op == "account/social-pass" || op == "account/trade-pass") {
    if (!by_key()) return error_word(401, "bad-proof");
    return json_response(200, pass_answer().dump());
  }
  if (op == "account/icon") {
    AccountRecord* a = by_key();
    if (!a) return error_word(401, "bad-proof");
    a->icon = text_of(doc, "icon");
    return json_response(200, "{}");
  }
  if (op == "account/unlocks") {
    AccountRecord* a = by_key();
    // Each string id is added once. Ids already held and non-string entries are skipped. A missing
    // or non-array "ids" answers 401, the same as a bad key.
    if (!a || !doc.contains("ids") || !doc["ids"].is_array()) return error_word(401, "bad-proof");
    for (const auto& id : doc["ids"])
      if (id.is_string() && std::find(a->unlocks.begin(), a->unlocks.end(), id.get<std::string>()) == a->unlocks.end())
        a->unlocks.push_back(id.get<std::string>());
    return json_response(200, "{}");
  }
  if (op == "session/start") {
    std::string store = text_of(doc, "store");
    std::string email;
    // "account" sessions are tied to the e-mail of the sign-in key in "proof". "steam" and
    // "steam-returning" open without a proof and with an empty e-mail. Any other store answers
    // 400.
    if (store == "account") {
      auto it = st.keys.find(text_of(doc, "proof"));
      if (it == st.keys.end()) return error_word(401, "bad-proof");
      email = it->second;
    } else if (store != "steam" && store != "steam-returning") {
      return error_word(400, "not-supported");
    }
    std::string token = random_hex(16), renew = random_hex(16);
    // The renew value is what the later session calls and the grant headers must repeat.
    st.sessions[token] = PassSession{renew, email};
    json answer{{"pass", "stand-in-play-pass." + random_hex(16)}, {"session", token}, {"renew", renew},
                {"renew_every", 60}, {"returning", ""}};
    return json_response(200, answer.dump());
  }
  if (op == "session/renew" || op == "lobby" || op == "trade") {
    // renew, lobby and trade only check the session and answer a fresh pass; the session itself
    // stays as it is.
    if (!session()) return error_word(401, "session-ended");
    return json_response(200, pass_answer().dump());
  }
  if (op == "session/access") {
    if (!session()) return error_word(403, "session-ended");
    json answer = pass_answer();
    // The access pass is stamped to expire 300 seconds from now, in Unix seconds.
    answer["expires_at"] = static_cast<std::uint64_t>(std::time(nullptr)) + 300;
    return json_response(200, answer.dump());
  }
  if (op == "session/end") {
    // Ending an unknown session still answers {}.
    st.sessions.erase(text_of(doc, "session"));
    return json_response(200, "{}");
  }
  if (op == "world-login/grant") {
    const std::string* session_header = req.header("x-brusk-session");
    const std::string* renew_header = req.header("x-brusk-renew");
    if (!session_header || !renew_header) return error_word(401, "session-ended");
    // Without a signer, the grant is an unsigned placeholder and the session headers are only
    // checked for presence.
    if (!st.grant_signer)
      return json_response(200, json{{"grant", "stand-in-grant." + random_hex(16)}, {"lobby_code", nullptr}}.dump());
    // A signed grant only for a session this service opened.
    const auto token = pass::base64url_decode(*session_header);
    const auto renew = pass::base64url_decode(*renew_header);
    if (!token || !renew) return error_word(401, "session-ended");
    auto it = st.sessions.find(std::string(token->begin(), token->end()));
    if (it == st.sessions.end() || it->second.renew != std::string(renew->begin(), renew->end()))
      return error_word(401, "session-ended");
    const std::string start = text_of(doc, "start"), service_id = text_of(doc, "service_id");
    if (start.empty() || service_id.empty()) return error_word(400, "not-supported");
    auto grant = st.grant_signer(account_name(it->second.email), start, service_id);
    // A signer that fails answers 500 "internal".
    if (!grant) return error_word(500, "internal");
    return json_response(200, json{{"grant", *grant}, {"lobby_code", nullptr}}.dump());
  }
  return error_word(404, "bad-request");
}

}  // namespace

// Replaces the /v1/news answer under the lock, the same as POST /control/news.
void set_service_news(std::string news_json) {
  std::lock_guard guard(state().lock);
  state().news = std::move(news_json);
}

// Points save_keys at `file` and loads any keys already kept there. Returns false only when
// something other than a regular file is at the path (lstat, so a symlink counts) or the file
// cannot be opened.
bool keep_sign_in_keys(const std::string& file) {
  auto& st = state();
  std::lock_guard guard(st.lock);
  st.keys_file = file;
  struct stat info {};
  // A missing file is not an error; the first save creates it.
  if (::lstat(file.c_str(), &info) != 0) return true;  // none kept yet
  if (!S_ISREG(info.st_mode)) return false;
  std::ifstream in(file);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 >= line.size()) continue;
    st.keys[line.substr(0, space)] = line.substr(space + 1);
  }
  return true;
}

// Sets the signer that world-login/grant uses; until then grants are placeholders.
void sign_world_grants_with(GrantSigner signer) {
  std::lock_guard guard(state().lock);
  state().grant_signer = std::move(signer);
}

void add_account_routes(Server& server, const std::vector<std::string>& demo_accounts) {
  for (const auto& spec : demo_accounts) {
    auto c1 = spec.find(':');
    if (c1 == std::string::npos) continue;
    auto c2 = spec.find(':', c1 + 1);
    AccountRecord rec{spec.substr(0, c1), spec.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1), true,
                      c2 == std::string::npos ? "" : spec.substr(c2 + 1), {}, {}};
    state().accounts[rec.email] = rec;
  }
  server.add_route("/control/", [](const Request& req, Connection& conn) {
    auto& st = state();
    std::lock_guard guard(st.lock);
    // Any method sets these values, and each body is stored as it came.
    if (req.path == "/control/features") st.features = req.body;
    else if (req.path == "/control/news") st.news = req.body;
    else if (req.path == "/control/notice") st.notice = req.body;
    else return false;
    conn.send(json_response(200, "{}"));
    return true;
  });
  server.add_route("/", [](const Request& req, Connection& conn) {
    // Any GET whose path ends in "/notice" gets the notice as plain text, whatever base path comes
    // before it.
    if (req.path.ends_with("/notice") && req.method == "GET") {
      std::string text;
      {
        std::lock_guard guard(state().lock);
        text = state().notice;
      }
      conn.send(Response{200, "text/plain", {}, text});
      return true;
    }
    // The op is everything after the first "/v1/": "/api/v1/account/sign-in" gives
    // "account/sign-in". Only POST reaches account_op.
    auto v1 = req.path.find("/v1/");
    if (v1 == std::string::npos || (req.method != "POST")) return false;
    conn.send(account_op(req.path.substr(v1 + 4), req));
    return true;
  });
}

}  // namespace brusk::stand_in
