/*
 * Runs the window's side of update work. ManageState starts one job at a time through its hooks,
 * which run update_worker on a detached thread, and reads the job's messages back through an
 * UpdateChannel receiver. A job counts as running exactly while receiver_ is set. start_update_job
 * sets it together with stop_, and poll_update_messages clears both once a Checked or Finished
 * message arrives or the channel closes. The offer, files state, status and pause fields set there
 * are what the const queries read to decide what is drawn and whether Play may start. Nothing
 * moves unless poll_update_messages is called each frame.
 */
#include "update/manage.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/user_folder.h"
#include "update/check.h"

#ifndef BRUSK_UPDATE_FEED
#define BRUSK_UPDATE_FEED "https://updates.kalum-brusk.invalid/"
#endif

namespace brusk::update {
namespace fs = std::filesystem;

// Three outcomes: a failed check gives its text, an offer without an install gives the installable
// version, and an install with a needed update gives the version to download. Anything else reads
// as up to date.
std::string check_outcome_text(const std::variant<UpdateOffer, std::string>& outcome, bool installed) {
  if (const auto* failed = std::get_if<std::string>(&outcome))
    return fmt::format("The update check did not work: {}.", *failed);
  const UpdateOffer& o = std::get<UpdateOffer>(outcome);
  if (!installed) return fmt::format("Version {} of the game can be installed.", o.current.game.version);
  if (o.game_update_needed) return fmt::format("Version {} of the game is ready to download.", o.current.game.version);
  return "The game is up to date.";
}

// Trailing slashes are stripped first so the joined path has exactly one slash, e.g. a base ending
// in "//" still yields ".../updates/feed/current.json".
std::string built_in_feed_address() {
  std::string base = BRUSK_UPDATE_FEED;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/updates/feed/current.json";
}

ManageHooks process_manage_hooks() {
  ManageHooks hooks;
  // The thread name "launcher-update" is 15 characters, which fits the 16-byte limit
  // pthread_setname_np has on Linux.
  hooks.start_thread = [](JobInput input, UpdateChannel::Sender sender) {
    // The job owns copies of all it needs and ends by itself after its last
    // message, so nobody joins it.
    std::jthread thread([input = std::move(input), sender = std::move(sender)]() mutable {
      ::pthread_setname_np(::pthread_self(), "launcher-update");
      update_worker(input, sender, process_worker_environment());
    });
    thread.detach();
  };
  hooks.runs_from_launcher_folder = [] { return basics::runs_from_launcher_folder(); };
  // The default always reports the game start as idle, so a waiting launcher update starts on the
  // next poll.
  hooks.game_start_idle = [] { return true; };
  hooks.save_settings = [](const basics::LauncherSettings& s) { return basics::write_launcher_settings(s); };
  hooks.now = [] { return std::chrono::steady_clock::now(); };
  return hooks;
}

ManageState::ManageState(std::string feed, std::vector<package::TrustedKey> keys, fs::path install,
                         std::optional<fs::path> game, basics::LauncherSettings saved, ManageHooks hooks)
    : feed_address(std::move(feed)),
      local_feed(feed_address.starts_with("http://127.0.0.1:")),
      trusted_keys(std::move(keys)),
      install_folder(std::move(install)),
      game_folder(std::move(game)),
      settings(std::move(saved)),
      hooks_(std::move(hooks)) {}

ManageState::~ManageState() {
  // A job still running finds its channel gone and stops reporting.
  if (stop_) stop_->request_stop();
}

fs::path ManageState::default_install_folder(const basics::LauncherSettings& settings, const fs::path& launcher) {
  if (settings.installFolder) return *settings.installFolder;
  // The parent_path comparison keeps a root path, whose parent is itself, from giving "/Game";
  // such a path and a bare name fall through to a relative "Game".
  if (launcher.has_parent_path() && launcher.parent_path() != launcher) return launcher.parent_path() / "Game";
  return "Game";
}

void ManageState::start_update_job(UpdateJob kind) {
  // Silently does nothing without a feed or while a job runs, so callers may call it freely; one
  // job at a time is the rule every other method relies on.
  if (feed_address.empty() || job_running()) return;
  JobInput input;
  input.job = kind;
  input.game_folder_known = game_folder.has_value();
  input.folder = game_folder ? *game_folder : install_folder;
  if (kind == UpdateJob::Check) {
    // The start time is only taken when a known folder has not yet been checked, which is the
    // window that check_started_recently and folder_being_checked cover.
    if (game_folder && files_state == FilesState::Unknown) check_started_at = hooks_.now();
  } else {
    // Every job but Check works from an offer. Without one only CheckFiles leaves a visible error,
    // and that error keeps Play held back until a later check succeeds.
    if (!offer) {
      if (kind == UpdateJob::CheckFiles) {
        status = std::string(kFilesServiceUnreached);
        status_is_error = true;
      }
      return;
    }
    input.offer = *offer;
    status.reset();
  }
  progress.stage = UpdateStage::NoProgress;
  auto [sender, receiver] = UpdateChannel::make();
  auto stop = std::make_shared<StopSwitch>();
  input.feed_address = feed_address;
  input.keys = trusted_keys;
  input.local_feed = local_feed;
  input.stop = stop;
  // job, receiver_ and stop_ are set only after the thread has started, so a failed start throws
  // without leaving the state looking like a running job.
  try {
    hooks_.start_thread(std::move(input), sender);
  } catch (const std::system_error&) {
    throw std::runtime_error("the update thread starts");
  }
  job = kind;
  receiver_.emplace(std::move(receiver));
  stop_ = std::move(stop);
}

void ManageState::start_install() {
  // An install folder that already holds the game is adopted and checked instead of installed
  // over.
  if (auto found = basics::find_game_folder_under(install_folder)) {
    use_existing_install(*found);
    return;
  }
  basics::log_activity("Install started");
  start_update_job(UpdateJob::Install);
}

void ManageState::use_existing_install(const fs::path& folder) {
  basics::log_activity("Install folder already holds the game: using it");
  set_game_folder(folder);
  status = "The game is already in that folder, so it is used as it is.";
  status_is_error = false;
  start_update_job(UpdateJob::Check);
}

void ManageState::set_game_folder(const fs::path& folder) {
  settings.gameFolder = folder;
  // A failed save is only logged: the folder is still used for this session.
  if (auto r = hooks_.save_settings(settings); !r) {
    basics::log_activity("Could not save the launcher settings: " + r.error());
  }
  basics::log_activity("Game folder set");
  game_folder = folder;
  game_folder_changed = true;
  // Setting the state to Unknown makes the next check report the folder's files afresh.
  files_state = FilesState::Unknown;
}

std::optional<int> ManageState::poll_update_messages() {
  repaint_within.reset();
  if (job_running()) {
    bool ended = false;
    // Messages are drained until one that ends the job, and anything queued after that is dropped
    // when receiver_ is reset below.
    while (auto m = receiver_->try_receive()) {
      if (auto* checked = std::get_if<message::Checked>(&*m)) {
        if (checked->install_found && !game_folder) {
          // What the check found in the folder holds for it as the game folder.
          const FilesState found_state = files_state;
          const std::uint64_t found_missing = files_missing;
          basics::log_activity("Install folder already holds the game: using it");
          set_game_folder(install_folder);
          files_state = found_state;
          files_missing = found_missing;
          game_files_changed = true;
        }
        if (auto* o = std::get_if<UpdateOffer>(&checked->outcome)) {
          offer = *o;
          check_failure.reset();
          // A repair asked for while the feed was away left an error status
          // that holds PLAY back; the feed answers again, so the check's own
          // result takes its place, as any later result would.
          if (status && *status == kFilesServiceUnreached) {
            status = check_outcome_text(checked->outcome, game_folder.has_value());
            status_is_error = false;
          }
        } else {
          offer.reset();
          check_failure = std::get<std::string>(checked->outcome);
        }
        // A failed check only drops the offer: Play is not held back for a
        // feed that could not be reached.
        if (report_check) {
          const bool failed = std::holds_alternative<std::string>(checked->outcome);
          check_report = StatusLine{check_outcome_text(checked->outcome, game_folder.has_value()),
                                    failed ? kErrorRgb : kStatusRgb};
          report_check = false;
        }
        ended = true;
      } else if (auto* files = std::get_if<message::FilesChecked>(&*m)) {
        files_state = files->state;
        files_missing = files->count;
        // Only a SomeMissing result keeps check_started_at, so the recent-check window stays open
        // while a repair may follow.
        if (files->state != FilesState::SomeMissing) check_started_at.reset();
      } else if (auto* p = std::get_if<message::Progress>(&*m)) {
        progress = p->progress;
        // A paused job keeps writing until it sees the pause: what it still
        // wrote is where the resumed job goes on from, so the paused count
        // follows it and never runs back on Resume.
        if (paused_job) paused_progress = p->progress;
      } else if (auto* finished = std::get_if<message::Finished>(&*m)) {
        // A paused job ends by reporting failure. While paused_job is set, that failure shows no
        // error and leaves the job paused for Resume.
        if (finished->failed) {
          if (!paused_job) {
            status = finished->text;
            status_is_error = true;
          }
        } else {
          paused_job.reset();
          status = finished->text;
          status_is_error = false;
          if (job == UpdateJob::Install) {
            game_files_changed = true;
            just_installed = true;
            if (!game_folder) set_game_folder(install_folder);
          }
          if (job == UpdateJob::CheckFiles) game_files_changed = true;
          // After a successful Install or CheckFiles the folder is known to be complete without a
          // new check, and any offered game update counts as applied.
          if (job == UpdateJob::Install || job == UpdateJob::CheckFiles) files_state = FilesState::AllPresent;
          if (offer) offer->game_update_needed = false;
        }
        ended = true;
      } else if (std::holds_alternative<message::Exit>(*m)) {
        // Exit returns at once without clearing the job: the caller hands the exit code on because
        // a new launcher has taken over.
        return 0;
      }
      if (ended) break;
    }
    // A job that ended without its last message counts as ended too.
    if (!ended && receiver_->closed()) ended = true;
    if (ended) {
      const UpdateJob ended_job = job;
      receiver_.reset();
      stop_.reset();
      progress.stage = UpdateStage::NoProgress;
      if (ended_job == UpdateJob::Check) {
        check_started_at.reset();
        // A newer launcher is only installed when the launcher runs from its own folder; the
        // update waits below for an idle game start.
        if (offer && offer->newer_launcher && hooks_.runs_from_launcher_folder()) launcher_update_waiting = true;
      }
    } else {
      // While the job runs, the window is asked to draw again within 200 ms so progress keeps
      // moving without input.
      repaint_within = std::chrono::milliseconds(200);
    }
  }
  // The launcher never changes under a game that it is starting or running.
  if (launcher_update_waiting && !job_running()) {
    if (hooks_.game_start_idle()) {
      launcher_update_waiting = false;
      start_update_job(UpdateJob::UpdateLauncher);
    } else {
      // While a game is starting or running, the waiting launcher update is retried at least every
      // second.
      repaint_within = std::chrono::milliseconds(1000);
    }
  }
  return std::nullopt;
}

bool ManageState::pause_update_job() {
  // Check jobs cannot be paused, and a second pause is refused while the first is still stopping.
  if (!job_running() || job == UpdateJob::Check || paused_job) return false;
  // A job already putting its files in place finishes: a pause taken then
  // would be a pause the job never keeps.
  if (stop_ && !stop_->request_stop()) {
    basics::log_activity("Pause refused: the update is past the point where it can stop");
    return false;
  }
  paused_job = job;
  // The snapshot is what update_progress_view shows while paused; later Progress messages from the
  // stopping job keep it current.
  paused_progress = progress;
  basics::log_activity("Download paused");
  return true;
}

PauseState ManageState::pause_state() const {
  // With no pausable job running, a remembered paused_job means Resume is on offer.
  if (!job_running() || job == UpdateJob::Check) return paused_job ? PauseState::Paused : PauseState::None;
  if (paused_job) return PauseState::Stopping;
  if (stop_ && stop_->past_the_point()) return PauseState::PastStopping;
  return PauseState::Pausable;
}

void ManageState::resume_update_job() {
  if (job_running() || !paused_job) return;
  const UpdateJob kind = *paused_job;
  // paused_job is cleared before the start, so if start_update_job returns without a job (no
  // offer, no feed) nothing remains paused.
  paused_job.reset();
  basics::log_activity("Download resumed");
  start_update_job(kind);
  // The resumed bar starts from the paused figures instead of dropping to zero until the job's
  // first Progress message.
  if (job_running()) progress = paused_progress;
}

void ManageState::put_update_off() {
  update_put_off = true;
  basics::log_activity("Update put off");
}

void ManageState::check_for_updates() {
  update_put_off = false;
  if (feed_address.empty()) {
    // Without a feed the report is still set, so the Settings pop-up has something to show.
    check_report = StatusLine{std::string(kNoFeedToCheck), kStatusRgb};
    return;
  }
  if (job_running()) return;
  check_report.reset();
  report_check = true;
  start_update_job(UpdateJob::Check);
}

bool feed_is_set(std::string_view address) {
  // The host is what lies between "//" and the next "/", ":" or the end.
  const std::size_t start = address.find("//");
  // An empty address is never set. A non-empty one without "//" has no host to test and counts as
  // set.
  if (address.empty() || start == std::string_view::npos) return !address.empty();
  std::string_view host = address.substr(start + 2);
  host = host.substr(0, host.find_first_of("/:"));
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string lower(host);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !(lower == "invalid" || lower.ends_with(".invalid"));
}

std::pair<bool, std::uint64_t> ManageState::files_need_repair() const {
  // A repair is only due with an offer at hand, since start_update_job refuses CheckFiles without
  // one.
  const bool due = files_state == FilesState::SomeMissing && game_folder && !job_running() && offer;
  return {due, files_missing};
}

bool ManageState::folder_being_checked() const {
  return game_folder && job_running() && job == UpdateJob::Check && files_state == FilesState::Unknown;
}

bool ManageState::check_started_recently() const {
  if (!game_folder || !check_started_at) return false;
  if (folder_being_checked()) return true;
  // E.g. a check started 2 s ago counts as recent even after its folder report has arrived; at 3 s
  // it no longer does.
  return hooks_.now() - *check_started_at < std::chrono::seconds(3);
}

bool ManageState::play_bar_allows_start() const {
  if (!game_folder) return false;
  // An update cut off earlier may be being put right: the game start would
  // only find the folder locked.
  if (folder_being_checked()) return false;
  // Any error status holds Play back, including the unreached-feed status a repair without an
  // offer leaves.
  if (status && status_is_error) return false;
  if (!offer) return true;
  if (offer->launcher_too_old) return false;
  // A needed game update blocks Play unless the player chose Later.
  if (offer->game_update_needed) return update_put_off;
  return true;
}

std::optional<UpdateBarView> ManageState::update_progress_view() const {
  UpdateProgress source;
  UpdateJob kind;
  bool paused = false;
  // A running job takes precedence over a paused one; Check jobs never show a bar.
  if (job_running() && job != UpdateJob::Check) {
    source = progress;
    kind = job;
  } else if (paused_job) {
    source = paused_progress;
    kind = *paused_job;
    paused = true;
  } else {
    return std::nullopt;
  }
  struct Range {
    float start, end;
  };
  const auto stage = static_cast<std::uint8_t>(source.stage);
  std::string label;
  Range range{0, 0.05f};
  // Stages 0 to 3 have labels and ranges. Any higher stage shows "Getting ready" with a fill of 0
  // and a stage end of 0.05.
  bool ready = stage <= 3;
  if (ready) {
    static constexpr const char* labels[] = {"Checking the game files", "Downloading", "Unpacking and checking",
                                             "Installing"};
    label = labels[stage];
    if (stage == 1 && kind == UpdateJob::UpdateLauncher) label = "Updating the launcher";
    // Each range is the part of the whole bar a stage fills. E.g. an Install at stage 1 with 50 of
    // 100 done fills 0 + 0.8 × 0.5 = 0.4; a CheckFiles at stage 2 with 1 of 2 done fills 0.84 +
    // 0.08 × 0.5 = 0.88. Other jobs use the whole bar for every stage.
    static constexpr Range install[] = {{0, 1}, {0, 0.8f}, {0.8f, 0.9f}, {0.9f, 1}};
    static constexpr Range check_files[] = {{0, 0.2f}, {0.2f, 0.84f}, {0.84f, 0.92f}, {0.92f, 1}};
    if (kind == UpdateJob::Install) {
      range = install[stage];
    } else if (kind == UpdateJob::CheckFiles) {
      range = check_files[stage];
    } else {
      range = {0, 1};
    }
  } else {
    label = "Getting ready";
  }
  UpdateBarView view;
  view.downloading = stage == 1;
  view.done = source.done;
  view.total = source.total;
  view.label = label;
  view.stage_end = range.end;
  view.paused = paused;
  if (ready) {
    const float fraction =
        source.total == 0 ? 0.0f : std::min(1.0f, static_cast<float>(source.done) / static_cast<float>(source.total));
    view.fill = range.start + (range.end - range.start) * fraction;
  }
  return view;
}

std::optional<StatusLine> ManageState::manage_status_notice() const {
  if (!status) return std::nullopt;
  return StatusLine{*status, status_is_error ? kErrorRgb : kStatusRgb};
}

std::optional<std::string> ManageState::install_refusal() const {
  // No refusal with an offer at hand, without a failure, or when the failure is only an unreached
  // feed.
  if (offer || !check_failure || feed_not_reached(*check_failure)) return std::nullopt;
  std::string reason = *check_failure;
  // E.g. a failure "folder in the way" becomes "The game can't be installed right now: folder in
  // the way."
  if (!reason.ends_with('.')) reason += '.';
  return fmt::format("The game can't be installed right now: {}", reason);
}

ProgressNotice ManageState::manage_progress_notice() const {
  ProgressNotice notice;
  notice.status = manage_status_notice();
  // The status line is always passed on; the too-old notice and the update prompt need both a game
  // folder and an offer.
  if (!game_folder || !offer) return notice;
  if (offer->launcher_too_old) {
    notice.too_old = StatusLine{"This launcher is too old to play. Download the newest launcher from our website.",
                                kErrorRgb};
  }
  if (offer->game_update_needed && !update_put_off) {
    notice.update_prompt = true;
    notice.offered_version = offer->current.game.version;
    notice.notice_text = offer->current.notice;
  }
  return notice;
}

}  // namespace brusk::update
