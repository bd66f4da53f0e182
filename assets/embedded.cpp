#include "assets/embedded.h"

#include <algorithm>

namespace brusk::assets {

std::optional<std::span<const std::uint8_t>> find(std::string_view name) {
  for (const EmbeddedFile* f = detail::kFiles; f->name != nullptr; ++f) {
    if (name == f->name) return std::span<const std::uint8_t>(f->begin, static_cast<std::size_t>(f->end - f->begin));
  }
  return std::nullopt;
}

std::optional<std::string_view> find_text(std::string_view name) {
  auto bytes = find(name);
  if (!bytes) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

std::vector<std::string_view> list(std::string_view prefix) {
  std::vector<std::string_view> out;
  for (const EmbeddedFile* f = detail::kFiles; f->name != nullptr; ++f) {
    std::string_view n = f->name;
    if (n.starts_with(prefix)) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace brusk::assets
