/*
 * Reads a game folder into the mini-games' starting state: the leaderboard link, the settings
 * folder and a clock rate from the environment. build_mini_games is the entry point: with a folder
 * it prepares the settings folder (copying old settings under a lock wait) and reads the
 * leaderboard link, then starts new games seeded from the clock and attaches an online board when
 * a link was found. The address comes from data/settings.txt or else content/leaderboard.txt and
 * must pass accept_leaderboard_address; player id and hero come from single-line files and are
 * kept only when they pass their checks.
 */
#include "minigames/player_data.h"

#include <algorithm>
#include <cstdlib>

#include "brusk-basics/text.h"
#include "brusk-start/runner.h"
#include "brusk-ui-settings/folder.h"
#include "minigames/game_files.h"
#include "minigames/rng.h"

namespace brusk::minigames {

namespace {

std::optional<std::string> game_setting(const std::filesystem::path& file, std::string_view key) {
  // Reads at most kLineFileCap bytes; any state other than Read gives none.
  const CappedFile f = read_plain_file(file, kLineFileCap);
  if (f.state != FileRead::Read) return std::nullopt;
  return start::key_value_setting_in(f.bytes, key);
}

// Folds ASCII capitals only; every other byte must match exactly.
bool ascii_equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> read_game_file_line(const std::filesystem::path& game_folder, std::string_view relative) {
  const CappedFile f = read_plain_file(game_folder / relative, kLineFileCap);
  // An empty file or one that is not valid UTF-8 counts as absent.
  if (f.state != FileRead::Read || f.bytes.empty() || !basics::is_valid_utf8(f.bytes)) return std::nullopt;
  std::string_view line(f.bytes);
  // Only the first line is kept and a CRLF ending loses its "\r"; a file with no newline is
  // returned whole.
  if (const auto nl = line.find('\n'); nl != std::string_view::npos) {
    line = line.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return std::string(line);
}

std::optional<std::string> accept_leaderboard_address(std::string_view text, std::string_view hosted_address) {
  std::string_view a = basics::trim_unicode_space(text);
  while (a.ends_with('/')) a.remove_suffix(1);
  // "hosted" in any letter case stands for the hosted address passed in, returned unchanged.
  if (ascii_equal_folded(a, "hosted")) return std::string(hosted_address);
  if (a.starts_with("https://")) return std::string(a);
  // Plain http is accepted only for the loopback address; every other address gives none.
  if (a.size() >= 17 && a.starts_with("http://127.0.0.1:")) return std::string(a);
  if (a.size() >= 17 && a.starts_with("http://localhost:"))
    return "http://127.0.0.1:" + std::string(a.substr(std::string_view("http://localhost:").size()));
  return std::nullopt;
}

std::optional<LeaderboardLink> read_leaderboard_link(const std::filesystem::path& game_folder,
                                                     std::string_view hosted_address) {
  std::optional<std::string> text = game_setting(game_folder / "data" / "settings.txt", "leaderboard_url");
  // The second file is read only when the first has no such key or an empty value.
  if (!text || text->empty()) text = game_setting(game_folder / "content" / "leaderboard.txt", "url");
  if (!text || text->empty()) return std::nullopt;
  const std::optional<std::string> id_line = read_game_file_line(game_folder, "data/player-id.txt");
  const std::optional<std::string> hero_line = read_game_file_line(game_folder, "data/last-character.txt");
  const std::optional<std::string> url = accept_leaderboard_address(*text, hosted_address);
  // A rejected address gives no link, even when the player id and hero files are present.
  if (!url) return std::nullopt;
  LeaderboardLink link;
  link.url = *url;
  // True for loopback addresses, including those rewritten from localhost.
  link.allow_local = url->starts_with("http://127.0.0.1:");
  if (id_line) {
    std::string id(basics::trim_unicode_space(*id_line));
    // Capitals are lowered before is_player_id, so an id written in capitals is kept in lowercase
    // form.
    for (char& c : id)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (is_player_id(id)) link.player_id = std::move(id);
  }
  if (hero_line) link.hero = check_hero_name(basics::trim_unicode_space(*hero_line));
  return link;
}

std::filesystem::path settings_folder_of(const std::filesystem::path& game_folder) {
  return ui_settings::settings_folder_path(game_folder / ui_settings::kSettingsFolderName);
}

SettingsFolder game_settings_folder(const std::filesystem::path& game_folder) {
  const std::filesystem::path folder = settings_folder_of(game_folder);
  ui_settings::SettingsCopyOptions options;
  options.lock_wait = ui_settings::kInterfaceLockWait;
  // When copying old settings fails, no folder is returned and the failure text is passed on
  // instead.
  if (auto copied = ui_settings::copy_old_settings_folder(folder, options); !copied)
    return {std::nullopt, ui_settings::settings_copy_failed(copied.error())};
  return {folder, std::nullopt};
}

bool same_game_folder(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
  // Two absent folders match; an absent and a present one never do.
  if (!a || !b) return !a && !b;
  auto parts = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    // A trailing separator yields an empty last element, skipped here, so "a/b/" matches "a/b";
    // "." and ".." are compared as written.
    for (const auto& part : p)
      if (!part.empty()) out.push_back(part.string());
    return out;
  };
  return parts(*a) == parts(*b);
}

double clock_rate_from_environment() {
  const char* text = std::getenv("BRUSK_MINIGAMES_CLOCK");
  if (text == nullptr || *text == '\0') return 1;
  char* end = nullptr;
  const double rate = std::strtod(text, &end);
  // Text after the number or a rate outside 1..10 (NaN included, since both comparisons fail)
  // gives 1; "2.5" gives 2.5, "2x" gives 1.
  if (*end != '\0' || !(rate >= 1 && rate <= 10)) return 1;
  return rate;
}

MiniGames build_mini_games(const std::optional<std::filesystem::path>& game_folder, GameChoice choice,
                           const RecordSources& sources, std::optional<std::string>* copy_failure) {
  std::optional<std::filesystem::path> settings;
  std::optional<LeaderboardLink> link;
  if (game_folder) {
    SettingsFolder s = game_settings_folder(*game_folder);
    settings = s.folder;
    // Written only when the caller passed a pointer; without a game folder it is left untouched.
    if (copy_failure) *copy_failure = s.copy_failure;
    link = read_leaderboard_link(*game_folder, sources.hosted_address);
  }
  const std::uint64_t seed = clock_nanos();
  MiniGames g = new_mini_games(seed, clock_nanos(), choice);
  g.settings_folder = std::move(settings);
  g.clock_rate = clock_rate_from_environment();
  // Without a link, g.online stays as new_mini_games left it.
  if (link) {
    OnlineBoard board;
    board.base = link->url;
    board.player_id = link->player_id;
    board.fallback_name = link->hero;
    board.allow_local = link->allow_local;
    board.transport = sources.transport;
    g.online = std::move(board);
  }
  return g;
}

}  // namespace brusk::minigames
