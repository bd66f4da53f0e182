// The launcher's status, access pass and notice files in the pass folder.
#include "account/keeper.h"

#include "brusk-pass/folder.h"

namespace brusk::account {

namespace {
constexpr auto kNoticeSpacing = std::chrono::seconds(60);
}

std::expected<void, IoError> AccountKeeper::write_launcher_status(pass::LauncherStatus reason) {
  return pass::write_pass_folder_file(folder_, pass::files::kLauncherStatus,
                                      pass::launcher_status_line(reason));
}

void AccountKeeper::note_online_status(KeeperState& state, pass::LauncherStatus reason) {
  if (state.last_online_reason == reason) return;
  // Only a reason that reached the file is remembered, so a failed write is
  // tried again on the next call.
  if (write_launcher_status(reason)) state.last_online_reason = reason;
}

void AccountKeeper::write_access_pass(KeeperState& state) {
  if (!state.session || !state.service) return;
  const KeeperSession& s = *state.session;
  auto answer = state.service->session_access(
      SessionPassBody{s.session.view(), s.renew.view(), s.start, s.version});
  if (answer) {
    // A pass that fails the test (or cannot be written) changes nothing: the
    // game keeps the pass it has, which the service still judges itself.
    const std::string_view text = answer->pass.view();
    if (is_access_pass_text(text))
      (void)pass::write_pass_folder_file(folder_, pass::files::kAccessPass, text, pass::kSecretMode);
    return;
  }
  if (answer.error() == AccessRefusal::refused)
    (void)pass::remove_pass_file(folder_, pass::files::kAccessPass);
}

std::string AccountKeeper::write_online_notice(KeeperState& state, pass::LauncherStatus reason) {
  (void)write_launcher_status(reason);
  const auto now = clocks_.monotonic();
  bool ask = !state.last_notice_fetch;
  if (state.last_notice_fetch && now >= *state.last_notice_fetch)
    ask = now - *state.last_notice_fetch >= kNoticeSpacing;
  if (ask && state.service) {
    state.last_notice_fetch = now;
    if (auto text = state.service->service_notice()) {
      const std::uint64_t seconds = clocks_.system_seconds().value_or(0);
      auto notice = pass::read_service_notice(*text, notice_keys_);
      if (notice && pass::check_notice_times(*notice, seconds))
        (void)pass::write_pass_folder_file(folder_, pass::files::kNotice, *text);
    }
  }
  return std::string(pass::launcher_status_text(reason));
}

}  // namespace brusk::account
