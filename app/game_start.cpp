/*
 * Runs the game start in two ways. `StartLibraryStarter` loads a signed plan into a type-erased
 * `StartPlan`, and on `spawn` builds start arguments and forwards each library event, converted by
 * `to_app_event`, to the window's sink. `start_without_window` runs the start through hooks on the
 * calling thread, keeps the first failure text, and afterwards shows it or offers the quiet crash
 * report.
 */
#include "app/game_start.h"

#include <cctype>
#include <mutex>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "account/account.h"
#include "account/account_api.h"
#include "account/account_setup.h"
#include "account/service_settings.h"
#include "crash/failed_start.h"
#include "format/plan.h"
#include "platform/message_box.h"
#include "platform/question_box.h"
#include "start/holds.h"
#include "start/plan.h"

namespace brusk::app {
namespace fs = std::filesystem;

namespace {

bool is_loopback_host(std::string host) {
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host == "localhost" || host.starts_with("127.") || host == "::1" || host == "[::1]";
}

// Copies the three account fields into the start library's own account type.
start::LauncherAccount start_account(const LauncherAccount& a) {
  return start::LauncherAccount{a.display_name, a.player_key, a.world_key};
}

class StartLibraryStarter final : public GameStarter {
 public:
  // The mode is fixed once, from the address given at construction.
  explicit StartLibraryStarter(std::string service_address) : mode_(start_mode_for(service_address)) {}

  std::expected<StartPlan, std::string> load_start_plan(const fs::path& game_folder) override {
    // Loaded with the start library's signer keys; a load error's text is passed up unchanged.
    auto plan = start::load_start_plan(game_folder, start::start_plan_signer_keys());
    if (!plan) return std::unexpected(std::move(plan.error()));
    std::string work_folder = plan->work_dir;
    // The work folder is copied out before the plan is moved into the shared const body that
    // `spawn` casts back.
    return StartPlan{std::move(work_folder), std::make_shared<const format::StartPlan>(std::move(*plan))};
  }

  std::optional<fs::path> join_refusing_links(const fs::path& folder, const std::string& relative) override {
    auto joined = start::join_refusing_links(folder, relative);
    if (!joined) return std::nullopt;
    return *joined;
  }

  void spawn(StartJob job) override {
    // Only plans this starter loaded reach here; an empty body is a plan
    // from elsewhere and cannot be run.
    auto plan = std::static_pointer_cast<const format::StartPlan>(job.plan.body);
    // The sink is built before the plan check, so a failure can be reported through it.
    StartEventSink sink{std::move(job.events), std::move(job.repaint)};
    if (!plan) {
      sink(start_event::Failed{"The game's start file could not be used.", std::nullopt, false});
      return;
    }
    start::StartArgs args;
    args.game_folder = std::move(job.game_folder);
    args.plan = *plan;
    args.account = start_account(job.account);
    args.display_name = std::move(job.display_name);
    args.cancel = std::move(job.cancel);
    args.pass_host = std::move(job.pass_host);
    args.loading_window = job.loading_window;
    args.mode = mode_;
    // The window start uses `make_crash_report_and_reveal`; the windowless start uses the quiet
    // maker with a slot instead.
    args.crash_report = crash::make_crash_report_and_reveal;
    // The lambda owns the sink, so every converted event reaches the window's channel and repaint
    // handle.
    start::start_game(std::move(args), [sink = std::move(sink)](const start::StartEvent& event) {
      sink(to_app_event(event));
    });
  }

 private:
  start::StartMode mode_;
};

}  // namespace

start::StartMode start_mode_for(std::string_view service_address) {
  auto endpoint = account::parse_service_address(service_address);
  // An address that does not parse counts as local, as does a loopback host; any other host is
  // online.
  if (!endpoint || is_loopback_host(endpoint->host)) return start::StartMode::Local;
  return start::StartMode::Online;
}

StartEvent to_app_event(const start::StartEvent& event) {
  namespace ev = start::event;
  // Maps each library event alternative to the window's matching event. The last branch's
  // static_assert fails the build if an alternative is left unmapped.
  return std::visit(
      [](const auto& e) -> StartEvent {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Progress>) {
          return start_event::Progress{e.stage, e.detail, e.percent};
        } else if constexpr (std::is_same_v<E, ev::Started>) {
          return start_event::Started{};
        } else if constexpr (std::is_same_v<E, ev::WindowShown>) {
          return start_event::WindowShown{};
        } else if constexpr (std::is_same_v<E, ev::Failed>) {
          return start_event::Failed{e.message, e.crash_report, e.block.has_value()};
        } else if constexpr (std::is_same_v<E, ev::Stopped>) {
          return start_event::Stopped{};
        } else if constexpr (std::is_same_v<E, ev::StatusLine>) {
          using F = start_event::StatusLine::Form;
          // Any form other than Clear and Reconnecting becomes plain text.
          const F form = e.form == ev::StatusLine::Form::Clear          ? F::Clear
                         : e.form == ev::StatusLine::Form::Reconnecting ? F::Reconnecting
                                                                        : F::Text;
          return start_event::StatusLine{form, e.text};
        } else if constexpr (std::is_same_v<E, ev::Keeper>) {
          // The pass keeper's news shows where the game's own status does:
          // a renewal that works again clears it, one that keeps failing
          // reads as reconnecting, an ended session says why.
          using F = start_event::StatusLine::Form;
          if (std::holds_alternative<pass::RenewedAgain>(e.note)) return start_event::StatusLine{F::Clear, {}};
          if (std::holds_alternative<pass::RenewalFailing>(e.note)) return start_event::StatusLine{F::Reconnecting, {}};
          // Any other note is taken as Ended; std::get throws if the variant holds something else.
          return start_event::StatusLine{F::Text, std::get<pass::Ended>(e.note).text};
        } else {
          static_assert(std::is_same_v<E, ev::Ended>);
          return start_event::Ended{};
        }
      },
      event);
}

std::unique_ptr<GameStarter> launcher_game_starter(std::string service_address) {
  return std::make_unique<StartLibraryStarter>(std::move(service_address));
}

crash::OfferDialogs system_offer_dialogs() {
  crash::OfferDialogs dialogs;
  dialogs.ask_yes_no = platform::ask_yes_no;
  dialogs.inform = platform::show_information;
  dialogs.reveal = crash::reveal_in_explorer;
  return dialogs;
}

void after_failed_start_without_window(const std::optional<std::string>& intake_address, const fs::path& game_folder,
                                       std::string_view failure_text, crash::QuietReportSlot& slot,
                                       const NoWindowStartHooks& hooks) {
  std::optional<fs::path> package;
  {
    // The package path is copied out under the slot's lock, so it is not read while the lock's
    // other holders change it.
    std::lock_guard guard(slot.lock);
    package = slot.package;
  }
  // With no package or no intake there is no offer. The failure text is shown if a fatal-error
  // hook is set, and an existing package is revealed.
  if (!package || !intake_address) {
    if (hooks.show_fatal_error) hooks.show_fatal_error(failure_text);
    if (package && hooks.dialogs.reveal) hooks.dialogs.reveal(*package);
    return;
  }
  // With both present, the report is offered through the hooks' dialogs together with the failure
  // text.
  crash::offer_report_after_failed_start(*intake_address, game_folder, failure_text, *package, hooks.dialogs);
}

int start_without_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host) {
  return start_without_window(options, std::move(pass_host), NoWindowStartHooks{});
}

int start_without_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host,
                         const NoWindowStartHooks& hooks) {
  const fs::path& folder = options.root_folder;
  auto plan = start::load_start_plan(folder, start::start_plan_signer_keys());
  // A plan that does not load ends with exit code 1 before anything runs, and the box quotes the
  // reason.
  if (!plan) {
    if (hooks.show_fatal_error) {
      hooks.show_fatal_error(fmt::format(
          "The game's start file could not be used ({}). Update or reinstall Kalum Brusk Thandrels, then try again.",
          plan.error()));
    }
    return 1;
  }
  start::LauncherAccount who;
  if (auto handle = account::process_account()) {
    // Only the display name comes from the process account; the keys stay default, and an empty
    // name is passed below as none.
    who.display_name = account::session_display_name(*handle->session()).value_or(std::string());
  }
  // An explicit service option overrides the built-in address when choosing the mode.
  const std::string service = options.service ? *options.service : std::string(account::built_in_service_address());

  start::StartArgs args;
  args.game_folder = folder;
  args.plan = std::move(*plan);
  args.display_name = who.display_name.empty() ? std::nullopt : std::optional<std::string>(who.display_name);
  args.account = std::move(who);
  args.cancel = std::make_shared<std::atomic<bool>>(false);
  args.pass_host = std::move(pass_host);
  // Without the launcher's window the loading window is all the player sees.
  args.loading_window = true;
  args.mode = start_mode_for(service);
  // The quiet crash maker keeps its package in this slot, which is read once the start has ended.
  auto slot = std::make_shared<crash::QuietReportSlot>();
  args.crash_report = crash::make_crash_report_quiet(slot);

  // Nothing is shown while the start runs; only its failure text is kept,
  // for the box once it has ended.
  struct Outcome {
    std::mutex lock;
    std::optional<std::string> failure;
  };
  auto outcome = std::make_shared<Outcome>();
  const int code = hooks.run_start(std::move(args), [outcome](start::StartEvent event) {
    if (auto* failed = std::get_if<start::event::Failed>(&event)) {
      std::lock_guard guard(outcome->lock);
      // Only the first failure is kept; later ones are dropped.
      if (!outcome->failure) outcome->failure = std::move(failed->message);
    }
  });
  std::optional<std::string> failure;
  {
    std::lock_guard guard(outcome->lock);
    failure = outcome->failure;
  }
  // The exit code is the start's own, whatever happens to the report afterwards.
  if (failure) after_failed_start_without_window(options.crash_intake, folder, *failure, *slot, hooks);
  return code;
}

}  // namespace brusk::app
