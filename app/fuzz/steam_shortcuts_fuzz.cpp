// Fuzzes Steam's shortcut list reader with the edit that splices the
// launcher's entry in: neither may crash, a read list's ranges must lie in
// the input in order, and the edit must keep every byte it does not own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/steam_shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brusk::app;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto parsed = parse_steam_shortcuts(bytes);
  const SteamEntryTarget target{"/home/p/Launcher/brusk-launcher.exe", "/home/p/Launcher", "/g/KalumBruskThandrels.ico"};
  const auto edited = add_or_repoint_steam_entry(bytes, target, "/g/launcher.ps1");
  if (parsed.has_value() != edited.has_value() && !(parsed && edited.error() == "Too many Steam shortcuts")) {
    std::abort();
  }
  if (!parsed) return 0;
  std::size_t at = bytes.empty() ? 0 : 11;
  for (const ShortcutEntry& e : parsed->entries) {
    if (e.start != at || e.end <= e.start || e.end > bytes.size()) std::abort();
    at = e.end;
  }
  if (parsed->end_offset != at || (size > 0 && bytes[parsed->end_offset] != '\x08')) std::abort();
  if (!edited) return 0;
  // The header and what lies after the list's end stay. A repointed entry
  // may be shorter than the one it replaces, so the list may shrink.
  const std::size_t tail = size - parsed->end_offset;
  if (size > 0 && (edited->size() < 11 + tail || edited->compare(0, 11, bytes.substr(0, 11)) != 0 ||
                   edited->compare(edited->size() - tail, std::string::npos, bytes.substr(parsed->end_offset)) != 0)) {
    std::abort();
  }
  // The edited list reads again.
  if (!parse_steam_shortcuts(*edited)) std::abort();
  return 0;
}
