/*
 * Copies the catalog's songs from the game into the launcher's Music folder and writes the catalog
 * beside them, on a detached thread. Each run holds one process-wide mutex, copies each song
 * through a .part file that is renamed into place, and writes music.json. Only when every wanted
 * song is in place does it delete unlisted .mp3 files and leftover .part files. Names are compared
 * in ASCII lower case, so file names that differ only in case count as the same song.
 */
#include "brusk-music/sync.h"

#include <pthread.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <set>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-news/content_art.h"
#include "brusk-news/game_files.h"

namespace brusk::music {

namespace fs = std::filesystem;

namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Two runs may start close together when the player is rebuilt quickly; the
// second waits so neither removes the other's partial copy.
std::mutex& sync_lock() {
  static std::mutex m;
  return m;
}

// Returns false when either file fails to open, a write fails, or reading hits a hard error; the
// last short read is still written before the loop ends.
bool copy_stream(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const auto got = in.gcount();
    if (got > 0 && !out.write(buf.data(), got)) return false;
  }
  if (in.bad()) return false;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

// For example, "X\\Music\\a.MP3" gives "a.MP3", while "c:one.mp3" and ".mp3"-less names give none.
std::optional<std::string> song_file_name(std::string_view file) {
  const std::size_t cut = file.find_last_of("\\/");
  const std::string_view name = cut == std::string_view::npos ? file : file.substr(cut + 1);
  if (name.empty() || name.find(':') != std::string_view::npos) return std::nullopt;
  if (name.size() < 4 || ascii_lower(name.substr(name.size() - 4)) != ".mp3") return std::nullopt;
  return std::string(name);
}

void music_sync_run(const SyncJob& job) {
  // The lock is held for the whole run, through copying, the catalog write and cleanup.
  std::lock_guard guard(sync_lock());
  std::error_code ec;
  const fs::path& music = job.music_folder;
  fs::create_directories(music, ec);
  if (ec || !fs::is_directory(music, ec)) return;

  std::set<std::string> wanted;
  bool all_present = true;
  // Songs are copied, and wanted is filled, only when read_art_index gives no value for the game
  // folder.
  if (!news::read_art_index(job.game_folder)) {
    for (const Track& t : job.tracks) {
      const auto name = song_file_name(t.file);
      if (!name) continue;
      wanted.insert(ascii_lower(*name));
      const fs::path target = music / *name;
      bool done = false;
      if (auto source = news::join_content_path(job.game_folder, "BruskMenu\\Music\\" + *name)) {
        struct stat st {};
        // lstat does not follow links, so a symlinked source fails S_ISREG and is not copied;
        // sources over kSongCap (64 MiB) are skipped too.
        if (::lstat(source->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) <= kSongCap) {
          struct stat have {};
          // A target of the same byte size counts as current and is not copied again.
          if (::stat(target.c_str(), &have) == 0 && S_ISREG(have.st_mode) && have.st_size == st.st_size) {
            done = true;
          } else {
            // Copying under a .part name keeps a half-written file from ever having the song's
            // name.
            const fs::path part = music / (*name + ".part");
            if (copy_stream(*source, part)) {
              fs::rename(part, target, ec);
              done = !ec;
            }
            if (!done) fs::remove(part, ec);
          }
        }
      }
      if (!done) {
        struct stat have {};
        // A song that was not copied this run still counts as present if a regular file already
        // has its name.
        if (!(::stat(target.c_str(), &have) == 0 && S_ISREG(have.st_mode))) all_present = false;
      }
    }
  }

  // The catalog is written even when some songs are missing.
  if (auto saved = basics::save_file_atomic(music / "music.json", job.catalog_bytes); !saved)
    basics::log_activity("Could not save the music list: " + saved.error());

  // Cleanup runs only when every song is present, so a failed copy never loses an older file.
  if (!all_present) return;
  for (fs::directory_iterator it(music, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = ascii_lower(it->path().filename().string());
    if (name.size() < 4) continue;
    bool remove = false;
    if (name.ends_with(".mp3")) {
      remove = !wanted.contains(name);
    } else if (name.size() > 4 && name.ends_with(".part")) {
      remove = true;
    }
    if (!remove) continue;
    std::error_code e2;
    const auto st = it->symlink_status(e2);
    // Directories and symlinks are left alone even when their names match.
    if (e2 || fs::is_directory(st) || fs::is_symlink(st)) continue;
    fs::remove(it->path(), e2);
  }
}

bool start_music_sync_thread(SyncJob job) {
  try {
    // The job moves into the lambda, so the detached thread owns its copy after this function
    // returns.
    std::thread t([job = std::move(job)] {
      pthread_setname_np(pthread_self(), "launcher-music-");
      music_sync_run(job);
    });
    t.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace brusk::music
