#pragma once
// The two long-lived keys: the sign-in key (`KeyStore`, account-key.dat) and
// the returning-player key (`KeySource`, returning-key.dat). Key text is
// exactly 64 lower-case hexadecimal digits; no store takes or gives anything
// else. File stores keep the key protected for the current user.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "brusk-basics/io_error.h"
#include "brusk-basics/secret.h"

namespace brusk::account {

using basics::IoError;
using basics::SecretBuffer;

// True for exactly 64 bytes of 0-9 and a-f.
bool is_key_text(std::string_view text);

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  virtual std::optional<SecretBuffer> load() = 0;
  virtual std::expected<void, IoError> save(std::string_view key) = 0;
  // Best effort; nothing is reported.
  virtual void erase() = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual std::optional<SecretBuffer> load() = 0;
  virtual std::expected<void, IoError> save(std::string_view key) = 0;
};

// Over a protected key file (account-key.dat / returning-key.dat in the user
// root). `protection_folder` is where the per-user protection key lives
// (the user's config folder); empty: the platform default.
std::unique_ptr<KeyStore> key_file_store(std::filesystem::path file,
                                         std::filesystem::path protection_folder = {});
std::unique_ptr<KeySource> key_file_source(std::filesystem::path file,
                                           std::filesystem::path protection_folder = {});
// Held in memory for this run only.
std::unique_ptr<KeyStore> memory_key_store();
std::unique_ptr<KeySource> memory_key_source();

}  // namespace brusk::account
