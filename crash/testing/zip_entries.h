#pragma once
// For tests: every entry of a ZIP archive as libzip reads it back.
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace brusk::crash::testing {

struct ZipEntry {
  std::string name;
  std::string content;
  zip_uint16_t method = 0;
  time_t mtime = 0;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
};

// Every entry in order; empty when the ZIP cannot be opened.
inline std::vector<ZipEntry> read_zip(const std::filesystem::path& path) {
  std::vector<ZipEntry> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    ZipEntry e;
    e.name = st.name;
    e.method = st.comp_method;
    e.mtime = st.mtime;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    e.content.resize(st.size);
    if (file != nullptr) {
      zip_fread(file, e.content.data(), st.size);
      zip_fclose(file);
    }
    zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &e.opsys, &e.attributes);
    entries.push_back(std::move(e));
  }
  zip_close(archive);
  return entries;
}

}  // namespace brusk::crash::testing
