/*
 * Small pure rules behind the host operations: cropping a picture to cover an area, the clock
 * label and emoji, top-bar notice lines, the release label, pop-up placement, typed and chosen
 * folders, the first View, whether the activity log may be opened, and what a close request means.
 * Most functions keep no state. Only ReleaseLabelFile remembers between calls the path, when it
 * last looked, the file's stat stamp and the label, so the shell can ask for the label on every
 * frame without reading the file each time.
 */
#include "app/host_texts.h"

#include <algorithm>
#include <cctype>

#include <sys/stat.h>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-version/version_text.h"

namespace brusk::app {

// The larger of the two ratios makes the picture cover the area. The width is centred on 0.5 and
// the height is kept from the foot up. Example: area 200x100 and picture 100x100 give scale 2 and
// half 0.5, so the rectangle is {0,0.5} to {1,1}, the lower half.
look::Rect cover_from_foot(ImVec2 area, ImVec2 picture) {
  const float tw = std::max(picture.x, 1.0f), th = std::max(picture.y, 1.0f);
  const float scale = std::max(area.x / tw, area.y / th);
  // A zero or NaN scale falls back to the whole picture.
  if (!(scale > 0)) return {{0, 0}, {1, 1}};
  const float half = area.x / scale / tw / 2;
  return {{0.5f - half, 1 - area.y / scale / th}, {0.5f + half, 1}};
}

ClockFace clock_face(int s) {
  // Wraps any count into 0..86399, so -1 becomes 86399.
  s = ((s % 86400) + 86400) % 86400;
  const int h = (s / 3600) % 12;
  const int m = (s / 60) % 60;
  // The hour's offset from the first face in each run, with 12 o'clock (h 0) last. Example: 75900
  // s gives h 9 and m 5, so step 8 and the label "9:05pm".
  const char32_t step = static_cast<char32_t>(h == 0 ? 11 : h - 1);
  ClockFace c;
  c.face = (m < 30 ? U'\U0001F550' : U'\U0001F55C') + step;
  c.label = fmt::format("{}:{:02}{}", h == 0 ? 12 : h, m, s < 43200 ? "am" : "pm");
  return c;
}

std::vector<NoticeLine> notice_lines(const std::vector<std::string>& friend_requests,
                                     const std::map<std::string, std::uint64_t>& unread,
                                     const std::optional<std::map<std::string, std::string>>& display_names) {
  std::vector<NoticeLine> out;
  // Friend requests come first. Unread lines follow in the map's key order.
  for (const auto& name : friend_requests) out.push_back({fmt::format("{} wants to be friends.", name), true});
  for (const auto& [name, n] : unread) {
    // Channels with nothing unread give no line.
    if (n == 0) continue;
    std::string shown = name;
    if (display_names) {
      // An unknown name, or no name map at all, shows the raw key.
      if (auto it = display_names->find(name); it != display_names->end()) shown = it->second;
    }
    out.push_back({fmt::format("{} new {} from {}.", n, n == 1 ? "message" : "messages", shown), false});
  }
  return out;
}

std::string release_label_from(const std::optional<std::string>& text) {
  if (text) {
    const std::string_view line = version::version_line(*text);
    if (version::parse_dotted_version(line)) return fmt::format("v{}", line);
  }
  return "v0.01";
}

ReleaseLabelFile::Stamp ReleaseLabelFile::stamp_of(const std::filesystem::path& file) {
  struct ::stat st {};
  // A failed stat gives a default stamp with exists false, so a missing file reads as "no text".
  if (::stat(file.c_str(), &st) != 0) return {};
  return {true,
          std::uint64_t(st.st_dev),
          std::uint64_t(st.st_ino),
          std::uint64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec),
          std::int64_t(st.st_mtim.tv_nsec)};
}

const std::string& ReleaseLabelFile::label(const std::filesystem::path& file, Clock::time_point now) {
  const bool same_file = file_ && *file_ == file;
  // The same path asked again within a second returns the kept label without any stat.
  if (same_file && now - looked_at_ < std::chrono::seconds(1)) return label_;
  // Set before the stat, so the next look waits a second even when this stat fails.
  looked_at_ = now;
  const Stamp stamp = stamp_of(file);
  // An unchanged stamp skips the read.
  if (same_file && stamp == stamp_) return label_;
  // A release.txt is at most 1 MiB; a larger one, or one that cannot be
  // read, has no version line to show.
  std::optional<std::string> text;
  if (stamp.exists)
    if (auto bytes = basics::read_file_capped(file, 1 << 20, false)) text = std::move(*bytes);
  label_ = release_label_from(text);
  file_ = file;
  stamp_ = stamp;
  return label_;
}

PopupPlace popup_place(const look::Rect& c, const PopupMargins& m) {
  PopupPlace p;
  // The x centre is that of the content less the right column and the gap; the y centre is that of
  // the content between the top and bottom margins. Example: 1000x700 content with the default
  // margins gives anchor (355, 314) and max_height 452.
  p.anchor = ImVec2((c.min.x + c.max.x - m.column_w - m.gap) / 2, (c.min.y + c.max.y + m.top_h - m.bottom_h) / 2);
  p.max_height = (c.max.y - c.min.y) - m.top_h - m.bottom_h - m.keep;
  return p;
}

std::expected<std::filesystem::path, std::string> typed_folder_path(std::string_view text,
                                                                    const std::optional<std::string>& home) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  std::string path(text);
  // "~" is expanded only when home is absolute; "~name" is left alone and then fails the slash
  // check.
  if ((text == "~" || text.starts_with("~/")) && home && home->starts_with('/')) path = *home + std::string(text.substr(1));
  if (!path.starts_with('/')) return std::unexpected(std::string(kTypeWholePath));
  return std::filesystem::path(path);
}

std::filesystem::path install_folder_for_choice(const std::filesystem::path& chosen) {
  std::filesystem::path trimmed = chosen;
  // "C:/Games/" names the folder "Games", as the player sees it.
  if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed != trimmed.root_path()) {
    trimmed = trimmed.parent_path();
  }
  std::string own = trimmed.filename().string();
  std::string folded;
  for (char ch : own) {
    if (ch == ' ') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  // The root's empty name never matches, so a named subfolder is always added there.
  if (!own.empty() && folded == "kalumbruskthandrels") return trimmed;
  return trimmed / "Kalum Brusk Thandrels";
}

std::optional<std::string_view> popup_title(std::uint8_t view) {
  switch (view) {
    case kViewSettings: return "Settings";
    case kViewReportBug: return "Report a bug";
    case kViewInstallLocation: return "Choose your install location";
    case kViewIcon: return "Choose your icon";
    default: return std::nullopt;
  }
}

std::uint8_t first_view(const FirstViewFacts& f) {
  // A known preview decides alone, ahead of a waiting crash report or the session.
  if (f.known_preview) return f.sign_in_preview ? kViewSignIn : f.settings_preview ? kViewSettings : kViewNone;
  if (f.crash_report_waiting) return kViewReportBug;
  if (f.has_account && !f.has_session) return kViewSignIn;
  return kViewNone;
}

LogOpen activity_log_open(const std::filesystem::path& log) {
  std::error_code ec;
  // symlink_status does not follow links, so a link is seen as itself and refused below. A stat
  // error is treated like a missing file.
  const auto st = std::filesystem::symlink_status(log, ec);
  if (ec || st.type() == std::filesystem::file_type::not_found) return LogOpen::CreateThenOpen;
  if (st.type() == std::filesystem::file_type::regular) return LogOpen::Open;
  // A link could send the shell anywhere; a folder or a pipe is no log.
  return LogOpen::Refuse;
}

CloseDecision close_decision(const CloseFacts& f) {
  CloseDecision d;
  if (!f.close_requested) return d;
  if (!f.game_under_way) {
    d.stop_job = f.job_running;
    d.window_closes = true;
    return d;
  }
  // A second request while the question shows goes through.
  d.refuse = !f.close_confirm;
  d.window_closes = f.close_confirm;
  return d;
}

bool is_https_link(std::string_view address) { return address.starts_with("https://"); }

}  // namespace brusk::app
