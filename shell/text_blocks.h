#pragma once
// The text blocks of the Patch Notes page and of a news post opened on Home:
// the notes' lines, the post's header row with "Back", and the post's body.
// The router lays out the page and hands each block its area and gaps.
#include <optional>
#include <span>
#include <string>

#include "brusk-news/news_feed.h"
#include "brusk-news/patch_notes.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::shell {

// A gap as the page shows it: rounded to the nearest 1/32 point.
float gap_in_32nds(float points);

void draw_patch_note_lines(look::Area& ui, std::span<const news::PatchNoteLine> lines, float line_gap,
                           float heading_gap);

// "Back", the tag as a gold badge and the date. The first closes the post at
// once; the deferred one sets `back` for the router to apply after drawing.
void draw_post_header(look::Area& ui, const look::LookKit& kit, std::optional<std::string>& open_post,
                      const news::NewsItem& post);
void draw_post_header_deferred(look::Area& ui, const look::LookKit& kit, bool& back, const news::NewsItem& post);

// The lead in gold, then the body's lines ("- " lines as bullets).
void draw_post_body(look::Area& ui, float line_gap, const news::NewsItem& post, float heading_gap);

}  // namespace brusk::shell
