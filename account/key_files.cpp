// The sign-in key and the returning-player key, kept in files protected for
// the current user, or in memory when there is no user root.
#include <fcntl.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <algorithm>

#include "account/key_store.h"
#include "brusk-basics/files.h"
#include "brusk-pass/text.h"
#include "platform/data_protection.h"

namespace brusk::account {
namespace {

// The fixed entropy of both key files.
constexpr std::string_view kKeyEntropy = "kalum-brusk-keys launcherstore";
// Pins the entropy's length so that any edit to the text stops the build.
static_assert(kKeyEntropy.size() == 30);

IoError not_a_key() { return IoError{EINVAL, "not a returning-player key"}; }
IoError linked() { return IoError{EACCES, "the key file or its folder is a link"}; }

// Both the file and its folder are checked, so a link in either place is refused.
bool file_or_folder_is_link(const std::filesystem::path& file) {
  return basics::is_link(file) || basics::is_link(file.parent_path());
}

// Gives nothing if the file or folder is a link, the read fails or passes 4096 bytes, unprotecting
// fails, or the result is not 64-digit key text.
std::optional<SecretBuffer> load_key_file(const std::filesystem::path& file, const std::filesystem::path& pfolder) {
  if (file_or_folder_is_link(file)) return std::nullopt;
  auto bytes = basics::read_file_capped(file, 4096);
  if (!bytes) return std::nullopt;
  auto plain = platform::unprotect_data(*bytes, kKeyEntropy, pfolder);
  // Wipes the whole allocation of the protected bytes, not only their used length, once they are
  // no longer needed.
  OPENSSL_cleanse(bytes->data(), bytes->capacity());
  if (!plain || !is_key_text(plain->view())) return std::nullopt;
  return std::move(*plain);
}

std::expected<void, IoError> save_key_file(const std::filesystem::path& file, const std::filesystem::path& pfolder,
                                           std::string_view key) {
  // The key is checked before it is protected, so only valid key text is ever written.
  if (!is_key_text(key)) return std::unexpected(not_a_key());
  auto blob = platform::protect_data(key, kKeyEntropy, pfolder);
  if (!blob) return std::unexpected(blob.error());
  // Links are refused before any folder is made, and again after.
  if (file_or_folder_is_link(file)) return std::unexpected(linked());
  std::error_code ec;
  std::filesystem::path folder = file.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(IoError::from_errno(ec.value()));
  if (file_or_folder_is_link(file)) return std::unexpected(linked());

  // An empty filename falls back to the returning-key name only for naming the temporary file.
  std::string name = file.filename().empty() ? "returning-key.dat" : file.filename().string();
  // The temporary file sits in the target folder with a random part, so rename stays within one
  // folder and parallel saves do not collide.
  std::filesystem::path tmp = folder / ("." + name + "." + pass::random_hex32() + ".tmp");
  // O_EXCL and O_NOFOLLOW fail rather than open an existing file or link; the mode gives access to
  // the owner only.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(IoError::last());
  std::string_view data = *blob;
  std::optional<IoError> failure;
  // Writes until every byte is taken, resuming after short writes and retrying when interrupted by
  // a signal.
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes zero bytes is turned into an I/O error, so the loop cannot spin
      // forever.
      failure = n == 0 ? IoError{EIO, "a write took no bytes"} : IoError::last();
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // The data is flushed before rename, so the key file is only ever replaced by fully written
  // content.
  if (!failure && ::fsync(fd) != 0) failure = IoError::last();
  // A close error is kept only if no earlier step failed, so the first failure is the one
  // reported.
  if (::close(fd) != 0 && !failure) failure = IoError::last();
  if (failure) {
    // The temporary file is removed on failure unless it has become a link.
    if (!basics::is_link(tmp)) ::unlink(tmp.c_str());
    return std::unexpected(*failure);
  }
  // rename replaces any existing key file in one step; on failure the temporary file is removed
  // and the rename error is returned.
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    IoError err = IoError::last();
    ::unlink(tmp.c_str());
    return std::unexpected(err);
  }
  return {};
}

class KeyFileStore final : public KeyStore {
 public:
  KeyFileStore(std::filesystem::path file, std::filesystem::path pfolder)
      : file_(std::move(file)), pfolder_(std::move(pfolder)) {}
  std::optional<SecretBuffer> load() override { return load_key_file(file_, pfolder_); }
  std::expected<void, IoError> save(std::string_view key) override { return save_key_file(file_, pfolder_, key); }
  // A link in place of the file or folder is left as it is; an unlink failure is ignored.
  void erase() override {
    if (file_or_folder_is_link(file_)) return;
    ::unlink(file_.c_str());
  }

 private:
  std::filesystem::path file_;
  std::filesystem::path pfolder_;
};

class KeyFileSource final : public KeySource {
 public:
  KeyFileSource(std::filesystem::path file, std::filesystem::path pfolder)
      : file_(std::move(file)), pfolder_(std::move(pfolder)) {}
  std::optional<SecretBuffer> load() override { return load_key_file(file_, pfolder_); }
  std::expected<void, IoError> save(std::string_view key) override { return save_key_file(file_, pfolder_, key); }

 private:
  std::filesystem::path file_;
  std::filesystem::path pfolder_;
};

class MemoryKeyStore final : public KeyStore {
 public:
  // Keys live only in this object, for this run; load returns a copy of the held key or nothing.
  std::optional<SecretBuffer> load() override { return key_; }
  std::expected<void, IoError> save(std::string_view key) override {
    // Applies the same 64-digit key check as the file stores, with a sign-in key message.
    if (!is_key_text(key)) return std::unexpected(IoError{EINVAL, "not a sign-in key"});
    key_ = SecretBuffer(key);
    return {};
  }
  void erase() override { key_.reset(); }

 private:
  std::optional<SecretBuffer> key_;
};

class MemoryKeySource final : public KeySource {
 public:
  std::optional<SecretBuffer> load() override { return key_; }
  std::expected<void, IoError> save(std::string_view key) override {
    if (!is_key_text(key)) return std::unexpected(not_a_key());
    key_ = SecretBuffer(key);
    return {};
  }

 private:
  std::optional<SecretBuffer> key_;
};

}  // namespace

// Exactly 64 characters, each 0 to 9 or a to f; upper-case digits are refused.
bool is_key_text(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An empty protection folder is passed on as it is.
std::unique_ptr<KeyStore> key_file_store(std::filesystem::path file, std::filesystem::path protection_folder) {
  return std::make_unique<KeyFileStore>(std::move(file), std::move(protection_folder));
}
std::unique_ptr<KeySource> key_file_source(std::filesystem::path file, std::filesystem::path protection_folder) {
  return std::make_unique<KeyFileSource>(std::move(file), std::move(protection_folder));
}
std::unique_ptr<KeyStore> memory_key_store() { return std::make_unique<MemoryKeyStore>(); }
std::unique_ptr<KeySource> memory_key_source() { return std::make_unique<MemoryKeySource>(); }

}  // namespace brusk::account
