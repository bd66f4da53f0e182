/*
 * Collects the device and inode of every regular file that the processes listed in /proc run, map
 * or hold open, by walking each numeric entry's exe link, maps lines and fd links. file_in_use
 * compares one path's identity against that set. Entries that vanish or cannot be read during the
 * walk are skipped without an error.
 */
#include "platform/file_use.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace brusk::platform {

namespace {

// True only for a non-empty name made of decimal digits, which picks process entries in /proc and
// descriptor entries in fd folders.
bool all_digits(const char* name) {
  if (*name == '\0') return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

void add_stat(const std::string& path, std::set<FileIdentity>& out) {
  struct stat st {};
  // stat follows the /proc link to the file itself; sockets, pipes and other targets that are not
  // regular files are left out.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    out.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
  }
}

// Lines of /proc/<pid>/maps: "start-end perms offset major:minor inode path".
void add_maps(const std::string& path, std::set<FileIdentity>& out) {
  FILE* f = std::fopen(path.c_str(), "re");
  if (f == nullptr) return;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // The device is read as hexadecimal major:minor and rebuilt with makedev into the same form as
    // st_dev; inode 0 marks anonymous mappings, which are skipped.
    if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 && inode != 0) {
      out.emplace(static_cast<std::uint64_t>(makedev(major, minor)), static_cast<std::uint64_t>(inode));
    }
    // A line longer than the buffer continues on the next read; skip it.
    while (std::strchr(line, '\n') == nullptr && std::fgets(line, sizeof line, f)) {
    }
  }
  std::fclose(f);
}

}  // namespace

std::set<FileIdentity> files_in_use() {
  std::set<FileIdentity> out;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return out;
  while (const dirent* e = ::readdir(proc)) {
    if (!all_digits(e->d_name)) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    add_stat(base + "/exe", out);
    add_maps(base + "/maps", out);
    const std::string fd_folder = base + "/fd";
    DIR* fds = ::opendir(fd_folder.c_str());
    if (fds == nullptr) continue;
    while (const dirent* f = ::readdir(fds)) {
      if (all_digits(f->d_name)) add_stat(fd_folder + "/" + f->d_name, out);
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return out;
}

bool file_identity(const std::filesystem::path& path, FileIdentity& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

bool file_in_use(const std::filesystem::path& path) {
  FileIdentity id;
  // A path that cannot be stat'ed counts as not in use; otherwise the whole of /proc is walked
  // again for this one check.
  if (!file_identity(path, id)) return false;
  return files_in_use().contains(id);
}

}  // namespace brusk::platform
