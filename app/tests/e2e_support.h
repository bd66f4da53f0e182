#pragma once
// What the end-to-end Play tests share: signing keys made here (never
// committed), game packages that carry the fake game's programs and a
// signed start plan, a real window driven frame by frame, and a look at
// /proc for the processes a start left behind.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include "tools/fake-game/plan.h"

#include "app/app_window.h"
#include "app/game_start.h"
#include "app/launcher_app.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/user_folder.h"
#include "brusk-basics/sha256.h"
#include "brusk-start/signed_plan.h"
#include "format/plan.h"
#include "look/window.h"
#include "package/keys.h"
#include "platform/job.h"
#include "start/plan.h"
#include "brusk-basics/testing/free_port.h"

namespace brusk::app::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void put(const fs::path& p, std::string_view bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint16_t free_port() { return basics::testing::free_loopback_port(); }

// ---------------------------------------------------------------- keys

// An Ed25519 start-plan signer.
struct PlanSigner {
  std::array<std::uint8_t, 32> priv{};
  start::SignerKey pub{};
  PlanSigner() {
    RAND_bytes(priv.data(), priv.size());
    EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, priv.data(), priv.size());
    std::size_t len = pub.size();
    EVP_PKEY_get_raw_public_key(k, pub.data(), &len);
    EVP_PKEY_free(k);
  }
  std::string sign(std::string_view body) const { return start::sign_start_plan(priv, body).value(); }
  std::string public_hex() const { return basics::hex_lower(std::span<const std::uint8_t>(pub.data(), pub.size())); }
};

// An RSA-3072 key that signs package lists and update notices.
class PackageSigner {
 public:
  PackageSigner() : pkey_(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(3072))) {
    if (pkey_ == nullptr) throw std::runtime_error("RSA key generation failed");
  }
  ~PackageSigner() { EVP_PKEY_free(pkey_); }
  PackageSigner(const PackageSigner&) = delete;
  PackageSigner& operator=(const PackageSigner&) = delete;

  package::TrustedKey trusted() const { return {param(OSSL_PKEY_PARAM_RSA_N), param(OSSL_PKEY_PARAM_RSA_E)}; }
  std::string signature_file(std::string_view bytes) const {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::size_t len = 0;
    EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, pkey_);
    EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::vector<std::uint8_t> sig(len);
    EVP_DigestSign(md, sig.data(), &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(md);
    sig.resize(len);
    return fmt::format(R"({{"schemaVersion": 1, "key": "{}", "signature": "{}"}})",
                       package::key_id_of(trusted().modulus), base64(sig));
  }

 private:
  std::vector<std::uint8_t> param(const char* name) const {
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(pkey_, name, &bn);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    BN_free(bn);
    return out;
  }
  static std::string base64(const std::vector<std::uint8_t>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  EVP_PKEY* pkey_;
};

inline std::string sha256_hex(std::string_view bytes) { return basics::hex_lower(basics::sha256_of(bytes)); }

// ---------------------------------------------------------------- game folders

// The plan the tests sign: the fake programs in bin/, the world server on a
// free port of this PC.
inline nlohmann::json plan_json(std::uint16_t port) { return fake_game::plan_json(port); }

inline const char* const kPrograms[][2] = {{"bin/KalumBruskThandrels.exe", FAKE_GAME},
                                           {"bin/brusk-server.exe", FAKE_SERVER},
                                           {"bin/brusk-loading.exe", FAKE_LOADING}};

// The files of a game release by package path: the fake programs, the
// signed plan, the fake game's behaviour file and the version files.
inline std::map<std::string, std::string> release_files(const PlanSigner& signer, std::uint16_t port,
                                                        std::string_view behaviour) {
  std::map<std::string, std::string> files;
  for (const auto& [path, program] : kPrograms) files[path] = slurp(program);
  // Only looked for among running processes, never started.
  files["bin/pellock.exe"] = "pellock";
  files[std::string(start::kStartPlanFileName)] = signer.sign(plan_json(port).dump(2));
  files["game/fake-behaviour.txt"] = std::string(behaviour);
  files["version.txt"] = "1.4.0\n";
  files["release.txt"] = "104\n";
  return files;
}

inline std::string package_policy() {
  return R"({"schemaVersion": 1,
    "rootFiles": ["version.txt", "release.txt", "package-policy.json", "start-plan.signed"],
    "rules": [{"prefix": "bin/", "extensions": [".exe"]}, {"prefix": "game/", "extensions": [".txt"]}],
    "requiredPaths": ["bin/KalumBruskThandrels.exe"]})";
}

// The release with its policy, signed file list and signature file.
inline std::map<std::string, std::string> signed_package(std::map<std::string, std::string> files,
                                                         const PackageSigner& key) {
  files["package-policy.json"] = package_policy();
  std::string entries;
  for (const auto& [path, bytes] : files) {
    if (!entries.empty()) entries += ",\n    ";
    entries += fmt::format(R"({{"path": "{}", "size": {}, "sha256": "{}"}})", path, bytes.size(), sha256_hex(bytes));
  }
  const std::string manifest = fmt::format(
      "{{\n  \"publication\": null,\n  \"schemaVersion\": 1,\n  \"minimumUpdaterVersion\": 1,\n  \"files\": [\n    "
      "{}\n  ]\n}}\n",
      entries);
  files["package-manifest.json"] = manifest;
  files["package-manifest.sig"] = key.signature_file(manifest);
  return files;
}

// The package as the feed offers it: a ZIP with one top folder; programs
// keep their execute bit.
inline std::string zip_of(const std::map<std::string, std::string>& files, const fs::path& scratch) {
  const fs::path zip_path = scratch / "package.zip";
  int err = 0;
  zip_t* zip = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (zip == nullptr) throw std::runtime_error("zip_open");
  for (const auto& [path, bytes] : files) {
    zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(zip, ("KalumBruskThandrelsClient/" + path).c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add");
    const std::uint32_t mode = path.starts_with("bin/") ? 0100755u : 0100644u;
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
  std::string bytes = slurp(zip_path);
  fs::remove(zip_path);
  return bytes;
}

// An installed game folder without going through the feed.
inline void write_game_folder(const fs::path& game, const std::map<std::string, std::string>& files) {
  for (const auto& [path, bytes] : files) put(game / path, bytes);
  for (const auto& [path, program] : kPrograms) fs::permissions(game / path, fs::perms::owner_all);
}

// ---------------------------------------------------------------- processes

// Live processes whose program lies under the folder (the fake game's
// forked children run the same program, so they count too).
inline std::vector<int> processes_under(const fs::path& folder) {
  std::vector<int> out;
  const std::string prefix = folder.string() + "/";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_ec;
    const fs::path exe = fs::read_symlink(e.path() / "exe", link_ec);
    if (link_ec || !exe.string().starts_with(prefix)) continue;
    const int pid = std::stoi(name);
    if (platform::process_alive(pid)) out.push_back(pid);
  }
  return out;
}

// Waits (bounded) until nothing of the folder runs; the survivors otherwise.
inline std::vector<int> wait_until_none_under(const fs::path& folder, std::chrono::milliseconds limit = 5s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  auto left = processes_under(folder);
  while (!left.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
    left = processes_under(folder);
  }
  return left;
}

// Ends whatever a failed test left running from the folder.
inline void end_everything_under(const fs::path& folder) {
  for (int pid : processes_under(folder)) ::kill(pid, SIGKILL);
}

// ---------------------------------------------------------------- the window

// The application object's window in a test: a real SDL window with its own
// OpenGL and ImGui context, driven one frame at a time as the program's
// window loop drives it.
class TestWindow final : public AppWindow {
 public:
  static std::expected<std::unique_ptr<TestWindow>, std::string> open() {
    look::WindowOptions wo;
    wo.title = "Kalum Brusk Thandrels Launcher (test)";
    wo.width = 1100;
    wo.height = 700;
    wo.vsync = false;
    auto ui = look::UiWindow::open(wo);
    if (!ui) return std::unexpected(ui.error());
    return std::unique_ptr<TestWindow>(new TestWindow(std::move(*ui)));
  }

  look::UiContext& ctx() override { return ui_->ctx(); }
  bool close_requested() const override { return ui_->close_requested(); }
  void cancel_close() override { ui_->clear_close_request(); }
  void close(int exit_code) override { exit_code_ = exit_code; }
  void minimise() override {
    ++minimised;
    ui_->minimise();
  }
  void unminimise() override {
    ++restored;
    SDL_RestoreWindow(ui_->sdl_window());
  }
  void focus() override { ui_->focus(); }
  look::Rect content_rect() const override { return look::Rect{{0, 0}, ImGui::GetIO().DisplaySize}; }
  float native_pixels_per_point() const override { return 1; }
  float zoom() const override { return ui_->zoom(); }
  void set_zoom(float zoom) override { ui_->set_zoom(zoom); }
  void set_inner_size(float, float) override {}
  void request_screenshot() override {}
  std::optional<look::RgbaPicture> take_screenshot() override { return std::nullopt; }
  shell::WindowControl* window_control() override { return nullptr; }

  // One pass of the window loop: the waiting events, then a frame. False
  // once the window has ended (closed, or asked to close with a code).
  bool frame(LauncherApp& app) {
    ui_->pump_events();
    ImGui::SetCurrentContext(ui_->ctx().imgui());
    app.input_hook(*this);
    ui_->frame([&](look::UiContext&) { app.update(*this); });
    ended_ = ended_ || exit_code_.has_value() || close_requested();
    return !ended_;
  }
  bool ended() const { return ended_; }
  std::optional<int> exit_code() const { return exit_code_; }

  int minimised = 0;
  int restored = 0;

 private:
  explicit TestWindow(std::unique_ptr<look::UiWindow> ui) : ui_(std::move(ui)) {}
  std::unique_ptr<look::UiWindow> ui_;
  std::optional<int> exit_code_;
  bool ended_ = false;
};

// Draws frames until `done` holds or the limit has passed; the last answer
// of `done`.
inline bool drive(LauncherApp& app, TestWindow& window, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = 20s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    if (!window.frame(app)) return done();
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// ---------------------------------------------------------------- the starter

// The launcher's own game starter, asked to trust the test's plan signer:
// the build's key list holds the publisher's keys only, so the plan is read
// with the test key and everything after it (the start thread, the crash
// report function, the start's mode) is the launcher's.
class TestKeyStarter final : public GameStarter {
 public:
  TestKeyStarter(std::string service, std::vector<start::SignerKey> keys)
      : inner_(launcher_game_starter(std::move(service))), keys_(std::move(keys)) {}
  std::expected<StartPlan, std::string> load_start_plan(const fs::path& game_folder) override {
    auto plan = start::load_start_plan(game_folder, keys_);
    if (!plan) return std::unexpected(std::move(plan.error()));
    std::string work = plan->work_dir;
    return StartPlan{std::move(work), std::make_shared<const format::StartPlan>(std::move(*plan))};
  }
  std::optional<fs::path> join_refusing_links(const fs::path& folder, const std::string& relative) override {
    return inner_->join_refusing_links(folder, relative);
  }
  void spawn(StartJob job) override { inner_->spawn(std::move(job)); }

 private:
  std::unique_ptr<GameStarter> inner_;
  std::vector<start::SignerKey> keys_;
};

}  // namespace brusk::app::e2e
