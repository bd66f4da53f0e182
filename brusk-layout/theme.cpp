/*
 * Reads a theme text into a Theme: the TOML is parsed, id and note are taken when they are
 * strings, then colours and fonts are read in file order. Each colour is checked by
 * parse_colour_text, and each font needs a face of body or title and a positive whole size. The
 * first fault ends the read with a message naming the theme id, which is why id is read before
 * anything is checked.
 */
#include "brusk-layout/theme.h"

#include <fmt/format.h>

#include "brusk-layout/node_readers.h"

#include "brusk-layout/sheet.h"
#include "brusk-layout/toml_text.h"

namespace brusk::layout {

std::expected<Theme, std::string> read_theme(std::string_view text) {
  auto document = parse_toml_text(text);
  if (!document) return std::unexpected(std::move(document.error()));
  const toml::table& top = *document;
  Theme theme;
  if (const auto* id = top.get_as<std::string>("id")) theme.id = id->get();
  if (const auto* note = top.get_as<std::string>("note")) theme.note = note->get();
  // Only an integer format above 1 is refused; a missing, lower or non-integer format passes.
  if (const auto* f = top.get_as<std::int64_t>("format"); f && f->get() > 1)
    return std::unexpected(fmt::format("theme {}: format {} is newer than this program reads (1)", theme.id, f->get()));
  if (const auto* colours = top.get_as<toml::table>("colour")) {
    for (const auto& [name, value] : keys_in_file_order(*colours)) {
      auto colour = parse_colour_text(name, *value);
      if (!colour) return std::unexpected(fmt::format("theme {}: {}", theme.id, colour.error()));
      theme.colours.emplace_back(std::string(name), std::move(*colour));
    }
  }
  if (const auto* fonts = top.get_as<toml::table>("font")) {
    for (const auto& [name, value] : keys_in_file_order(*fonts)) {
      const auto* entry = value->as_table();
      const auto* face = entry ? entry->get_as<std::string>("face") : nullptr;
      const auto* size = entry ? entry->get_as<std::int64_t>("size") : nullptr;
      if (!face || !size || (face->get() != "body" && face->get() != "title") || size->get() <= 0)
        return std::unexpected(fmt::format(
            "theme {}: font {} = {} is not {{ face = \"body\" or \"title\", size = a whole number }}", theme.id, name,
            toml_notation(*value)));
      theme.fonts.emplace_back(std::string(name), ThemeFont{face->get(), size->get()});
    }
  }
  return theme;
}

}  // namespace brusk::layout
