#pragma once
// Test helpers shared by the libraries' tests: a fresh temporary folder
// (removed with everything in it, or kept for the caller), and one
// environment variable set for a scope. Header only, so that a test gets
// them without linking anything.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace brusk::basics::testing {

// A fresh folder `<temp>/<prefix>-XXXXXX`, made by mkdtemp in the system's
// temporary folder (TMPDIR, as every test of a run is given it; /tmp when
// the system names none), for the caller to remove; empty when it could
// not be made.
inline std::filesystem::path make_temp_folder(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

class TempDir {
 public:
  // A fresh temporary folder (make_temp_folder), removed with everything in
  // it when the object goes.
  explicit TempDir(std::string_view prefix = "brusk-test") : path(make_temp_folder(prefix)) {}
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path path;
};

// Sets (or unsets) one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value) ::setenv(name_.c_str(), value->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace brusk::basics::testing
