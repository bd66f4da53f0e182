#pragma once
// The launcher's embedded layout files, as two tables of layout sources: the
// launcher pages' 32 files and the app's 6 (play corner and bottom bar).
#include <span>
#include <string_view>
#include <vector>

#include "brusk-layout/load.h"

namespace brusk::layout {

// File names in registration order.
std::span<const std::string_view> launcher_layout_names();
std::span<const std::string_view> app_layout_names();

// The embedded layout files of these names, in their order (origin empty).
std::vector<LayoutSource> embedded_layout_sources(std::span<const std::string_view> names);

// The tables with their embedded texts (origin empty).
std::span<const LayoutSource> launcher_layout_table();
std::span<const LayoutSource> app_layout_table();

// Register each table once per process; later calls return at once, and a
// caller that comes while another registers waits for it.
void ensure_launcher_layouts();
void ensure_app_layouts();

}  // namespace brusk::layout
