// Where the profile page's texts stand, judged by what a headless frame
// drew: at the Brusk Net window's sizes, on the own page and on another
// player's, no text too small, none over another text, a button, a picture
// or a frame line, and every text inside its block.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "app/social/tests/drawn_pictures.h"
#include "app/social/tests/drawn_text.h"
#include "app/social/tests/net_profile_fixture.h"
#include "brusk-net-ui/layout.h"
#include "look/one_line.h"

namespace brusk::app {
namespace {

using social::testing::DrawnLine;
using social::testing::glyphs_drawn;
using social::testing::lines_drawn;
using social::testing::nameplate;
using social::testing::pictures_drawn;
using social::testing::ProfilePage;
using social::testing::smallest_text_drawn;

bool overlap(const look::Rect& a, const look::Rect& b, float slack = 0.5f) {
  return std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) > slack &&
         std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) > slack;
}
bool inside(const look::Rect& a, const look::Rect& box, float slack = 0.5f) {
  return a.min.x >= box.min.x - slack && a.min.y >= box.min.y - slack && a.max.x <= box.max.x + slack &&
         a.max.y <= box.max.y + slack;
}
// The same text drawn twice a point or two apart: a text and its shadow.
bool shadow_pair(std::string_view a, const look::Rect& ra, std::string_view b, const look::Rect& rb) {
  return a == b && std::abs(ra.min.x - rb.min.x) <= 2 && std::abs(ra.min.y - rb.min.y) <= 2;
}
std::string show(const look::Rect& r) { return fmt::format("({:.1f},{:.1f})-({:.1f},{:.1f})", r.min.x, r.min.y, r.max.x, r.max.y); }

// A played own profile with every block full (three moments, six trophies,
// three classes, every record, a guild and an allegiance, a standing), a
// title, every fact and an error line; its notice asks for a first run.
protocol::OwnProfileReply full_own_profile() {
  protocol::OwnProfileReply own;
  auto& c = own.card;
  c.code = "DEMO42";
  c.name = "Rook";
  c.own = true;
  c.has_played = false;
  protocol::ProfileGuild guild{"Emberwatch", {}, "Officer", 1710000000, 42, true, true};
  protocol::ProfileNameplate plate = nameplate(8, 30, 202503);
  plate.second_text = "class:mage";
  plate.third_text = "the Veteran";
  plate.background = "ashfield";
  plate.main_guild = guild;
  c.nameplate = plate;
  c.where = protocol::ProfileLocation{protocol::Choice<4>{1}, "In the launcher"};
  c.motto = "Hold the gate until the last torch burns out.";
  protocol::HeroRecord hero{14, 22, 5, 0, 3, {}, true};
  protocol::RecordedMoment wave;
  wave.first_number = 77;
  wave.land = "ashfield";
  wave.first_count = 12;
  wave.moment_kind = "wave_breaker";
  wave.value = 1234;
  wave.second_count = 45;
  wave.third_count = 3;
  wave.fourth_count = 5;
  wave.first_flag = true;
  wave.second_flag = true;
  wave.byte = 8;
  protocol::RecordedMoment shot = wave;
  shot.first_number = 78;
  shot.land = "gloamwood";
  shot.moment_kind = "longshot";
  shot.value = 40;
  shot.second_count = 0;
  shot.fourth_count = 1;
  shot.first_flag = false;
  shot.second_flag = false;
  protocol::RecordedMoment odd = wave;
  odd.first_number = 79;
  odd.land = "brinehook";
  odd.moment_kind = "no-such-moment";
  odd.value = 5000;
  odd.first_flag = false;
  hero.moments = {wave, shot, odd};
  c.hero = hero;
  protocol::TrophyShelf shelf;
  for (int k = 0; k < 6; ++k)
    shelf.trophies.push_back({fmt::format("t{}", k), "Wallbreaker", "Broke the gate wall.", "Brusk_Wallbreaker.png",
                              k == 0, 1700000000});
  shelf.earned = 6;
  shelf.total = 40;
  c.trophies = shelf;
  c.classes = std::vector<protocol::ClassEntry>{{8, 30, "Rook", 12, 2}, {1, 0, "", 0, 0}, {3, 12, "Ash", 4, 0}};
  protocol::RunRecords records;
  records.runs_finished = 31;
  records.homesteads_defended = 12;
  records.furthest_gate = 14;
  records.fastest_full_clear = 3725;
  records.bosses_felled = 9;
  records.highest_wave = 42;
  records.lands_won = {"ashfield", "gloamwood", "cairnmoor"};
  c.records = records;
  c.guilds = std::vector<protocol::ProfileGuild>{guild, {"Saltgrave Pact", {}, "", 1700000000, 18, false, false}};
  c.standing = std::optional<protocol::TraderStanding>{protocol::TraderStanding{"", "Fair trader", 60}};
  for (auto& a : own.audiences) a = protocol::Choice<3>{1};
  return own;
}

// Another player, not a friend, who has not played: every block in its
// empty state (the classes listed but none played), a long name.
protocol::ProfileCard empty_other_profile() {
  protocol::ProfileCard c;
  c.code = "B4N8RT";
  c.name = "Brannoc of the Hollow Gate and the Long Name";
  c.has_played = false;
  c.nameplate = nameplate(1, 44, 202410);
  c.nameplate->background = "gloamwood";
  c.hero = protocol::HeroRecord{0, 0, 0, 0, 0, {}, true};
  c.trophies = protocol::TrophyShelf{{}, 0, 40};
  c.classes = std::vector<protocol::ClassEntry>{{1, 0, "", 0, 0}, {5, 0, "", 0, 0}};
  c.records = protocol::RunRecords{};
  c.guilds = std::vector<protocol::ProfileGuild>{};
  c.standing = std::optional<protocol::TraderStanding>{};
  return c;
}

// The talk column's body in the Brusk Net window of this size, members shown.
float talk_body_width(float window_width) {
  const auto n = net_ui::brusk_net_screen();
  const auto r = net_ui::window_rects({0, 0, window_width, n.default_h}, window_width < n.members_fold_w, true);
  return r.lines.width - 20;
}

// At the window's default size, at the narrowest talk column (the member
// list shown at the smallest width that shows it) and at the largest window,
// the own page and another player's: no text under 11 points, no text over
// another text, a button, a picture or a frame line, and every text inside
// its block (or the header, or the notice under the blocks). Each glyph the
// frame drew lies in a recorded text or button, so the records are the
// whole of what was drawn.
TEST_F(ProfilePage, EveryTextReadableAndClearOfTheRest) {
  tall_display();
  const auto n = net_ui::brusk_net_screen();
  const protocol::OwnProfileReply full = full_own_profile();
  other = empty_other_profile();
  const float widths[] = {talk_body_width(n.default_w), talk_body_width(n.members_fold_w), talk_body_width(n.max_w)};
  for (const float width : widths) {
    for (const bool own_page : {true, false}) {
      SCOPED_TRACE(fmt::format("{} page, {:.0f} points wide", own_page ? "own" : "other", width));
      const std::optional<std::string> target = own_page ? std::nullopt : std::optional<std::string>(other.code);
      const look::Rect page = draw_fresh(full, other, target, width);

      // The layout the page drew from.
      const protocol::ProfileCard& card = own_page ? full.card : other;
      const auto vis = net_ui::visibility_from_own(full);
      const net_ui::ProfileModel model = net_ui::profile_model(net_ui::profile_from_reply(card), card.own ? &vis : nullptr);
      ASSERT_EQ(model.blocks.size(), 6u);
      const ProfilePageLayout l =
          lay_out_profile_page(*ctx, model, page, net_ui::profile_error_text(sources.error));
      ASSERT_EQ(l.blocks.size(), 6u);

      struct Drawn {
        std::string text;
        look::Rect rect;
      };
      std::vector<Drawn> texts;
      std::vector<look::Rect> faces;
      for (const auto& w : ctx->widgets()) {
        if (w.role == look::WidgetRole::Label) texts.push_back({w.label, w.rect});
        if (w.role == look::WidgetRole::Button) faces.push_back(w.rect);
      }
      ASSERT_GT(texts.size(), 20u);
      ASSERT_EQ(faces.size(), own_page ? 1u : 4u);

      // (a) Nothing under the floor.
      const float smallest = smallest_text_drawn();
      ASSERT_LT(smallest, 1e8f) << "no text drawn";
      EXPECT_GE(smallest, net_ui::kLeastProfileText - 0.05f);

      // Every glyph drawn is inside a recorded text or button.
      for (const auto& g : glyphs_drawn()) {
        bool found = std::any_of(faces.begin(), faces.end(), [&](const look::Rect& f) { return inside(g, f, 1.5f); });
        for (const auto& d : texts) found = found || inside(g, d.rect, 1.5f);
        EXPECT_TRUE(found) << "a glyph outside every recorded text at " << show(g);
      }

      // (b) No text over another text or a button, no buttons over each other.
      for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t k = i + 1; k < texts.size(); ++k) {
          const auto& a = texts[i];
          const auto& b = texts[k];
          EXPECT_FALSE(!shadow_pair(a.text, a.rect, b.text, b.rect) && overlap(a.rect, b.rect))
              << "\"" << a.text << "\" " << show(a.rect) << " over \"" << b.text << "\" " << show(b.rect);
        }
        for (const auto& f : faces)
          EXPECT_FALSE(overlap(texts[i].rect, f)) << "\"" << texts[i].text << "\" over a button at " << show(f);
      }
      for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t k = i + 1; k < faces.size(); ++k) EXPECT_FALSE(overlap(faces[i], faces[k]));

      // Every text inside its block, clear of the block's frame line; the
      // header's texts above the blocks, the notice under them.
      const auto& h = l.header;
      float blocks_end = h.bottom;
      for (const auto& b : l.blocks) blocks_end = std::max(blocks_end, b.rect.max.y);
      for (std::size_t i = 0; i < l.blocks.size(); ++i)
        for (std::size_t k = i + 1; k < l.blocks.size(); ++k) EXPECT_FALSE(overlap(l.blocks[i].rect, l.blocks[k].rect));
      for (const auto& d : texts) {
        const auto block = std::find_if(l.blocks.begin(), l.blocks.end(),
                                        [&](const auto& b) { return overlap(d.rect, b.rect, 0); });
        if (block != l.blocks.end()) {
          EXPECT_TRUE(inside(d.rect, block->rect.shrink(2), 0))
              << "\"" << d.text << "\" " << show(d.rect) << " leaves its block " << show(block->rect);
        } else {
          EXPECT_TRUE(inside(d.rect, page, 0)) << "\"" << d.text << "\" leaves the page";
          EXPECT_TRUE(d.rect.max.y <= h.bottom || d.rect.min.y >= blocks_end)
              << "\"" << d.text << "\" " << show(d.rect) << " between the header and the blocks";
        }
      }
      for (const auto& f : faces) EXPECT_TRUE(inside(f, page, 0) && f.max.y <= h.bottom) << show(f);

      // No text over a picture or a frame, but for the words that belong
      // there: the title in its plate, the badge's and the disc's words, a
      // stat in its tile, initials in their crest.
      const float s = l.scale.page;
      for (const auto& d : texts) {
        EXPECT_FALSE(overlap(d.rect, h.portrait.expand(8 * s, 8 * s))) << "\"" << d.text << "\" over the portrait";
        if (h.title_plate && overlap(d.rect, *h.title_plate)) {
          EXPECT_TRUE(inside(d.rect, h.title_plate->shrink(1), 0)) << "\"" << d.text << "\" over the title plate";
        }
        for (const auto& b : l.blocks) {
          for (const auto& tile : b.tiles)
            if (overlap(d.rect, tile)) {
              EXPECT_TRUE(inside(d.rect, tile.shrink(2), 0)) << "\"" << d.text << "\" on a tile's frame";
            }
          for (const auto& c : b.cards) {
            if (!overlap(d.rect, c.picture)) continue;
            const bool badge = c.badge && d.text == "HERO" && inside(d.rect, *c.badge, 0);
            const bool disc = d.text == "\xE2\x96\xB6" && inside(d.rect, look::Rect::from_center_size(c.picture.center(), {2 * c.disc_radius, 2 * c.disc_radius}), 0);
            EXPECT_TRUE(badge || disc) << "\"" << d.text << "\" " << show(d.rect) << " over a moment's picture " << show(c.picture);
          }
          for (const auto& c : b.crests)
            if (overlap(d.rect, c.square)) {
              EXPECT_TRUE(inside(d.rect, c.square, 0)) << "\"" << d.text << "\" over a crest";
            }
          for (const auto& bar : b.bars)
            EXPECT_FALSE(overlap(d.rect, bar.bar)) << "\"" << d.text << "\" over a level bar";
        }
      }
    }
  }
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The header's facts row of the own page: a fact the row's end cuts is
// drawn as its start and "…", inside the row, one line, never part of a
// character a reader sees as one (a flag, a family emoji), and hovering it
// shows the whole fact (with the fact's own hover words before it); a fact
// that fits is drawn and hovered as it is; the facts after a cut one get no
// room. Read from the layout, then from a drawn frame hovered over the fact.
TEST_F(ProfilePage, ACutFactEndsInAnEllipsisAndItsHoverShowsItWhole) {
  tall_display();
  const auto n = net_ui::brusk_net_screen();
  const std::string flag = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xA6";  // U+1F1FA U+1F1E6
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man ZWJ woman ZWJ girl
  struct Case {
    const char* what;
    float window_w;
    std::string motto;
    std::string guild_detail = "Officer";
    int cut = -1;                   // the fact the row's end cuts; none when -1
    std::size_t cluster_bytes = 0;  // the motto is made of one character this long, repeated
  };
  const Case cases[] = {
      {"the demo's motto, default window", n.default_w, "Hold the gate.", "Officer", 4},
      {"80 letters, default window", n.default_w, std::string(80, 'M'), "Officer", 4},
      {"line feeds, default window", n.default_w, repeated("Hold the\ngate ", 6), "Officer", 4},
      {"flags", n.default_w, repeated(flag, 40), "Officer", 4, flag.size()},
      {"family emoji", n.default_w, repeated(family, 30), "Officer", 4, family.size()},
      {"a short motto, largest window", n.max_w, "Hi", "Officer", -1},
      {"a short motto of two lines, largest window", n.max_w, "Hold\nfast", "Officer", -1},
      {"a long guild, smallest window", n.min_w, "Hold the gate.", "Officer of the Long Hollow Gate of Emberwatch", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    protocol::OwnProfileReply own_reply = full_own_profile();
    own_reply.card.motto = c.motto;
    own_reply.card.nameplate->main_guild->text = c.guild_detail;
    const float width = talk_body_width(c.window_w);
    const look::Rect page = draw_fresh(own_reply, other, std::nullopt, width);
    const auto vis = net_ui::visibility_from_own(own_reply);
    const net_ui::ProfileModel model = net_ui::profile_model(net_ui::profile_from_reply(own_reply.card), &vis);
    ASSERT_EQ(model.facts.size(), 5u);
    ASSERT_EQ(model.facts[4].text, "\xE2\x80\x9C" + c.motto + "\xE2\x80\x9D");
    const ProfilePageLayout l = lay_out_profile_page(*ctx, model, page, net_ui::profile_error_text(sources.error));
    ASSERT_EQ(l.header.facts.size(), model.facts.size());
    const float edge = page.max.x - 12 * l.scale.page;
    for (std::size_t i = 0; i < model.facts.size(); ++i) {
      SCOPED_TRACE(model.facts[i].text);
      const auto& fact = l.header.facts[i];
      const std::string& drawn = fact.text.galley->text;
      if (static_cast<int>(i) == c.cut) {
        EXPECT_TRUE(fact.cut);
        ASSERT_TRUE(drawn.ends_with("\xE2\x80\xA6")) << drawn;
        const std::string kept = drawn.substr(0, drawn.size() - 3);
        EXPECT_FALSE(kept.empty());
        const std::string one_line = look::one_line_text(model.facts[i].text);
        EXPECT_TRUE(one_line.starts_with(kept)) << kept;
        EXPECT_EQ(drawn.find('\n'), std::string::npos);
        if (c.cluster_bytes > 0) {
          EXPECT_EQ((kept.size() - 3) % c.cluster_bytes, 0u) << "a character cut apart: " << kept;  // after the opening quote
        }
        EXPECT_LE(fact.text.rect().max.x, edge + 0.5f) << "the ellipsis past the row's end";
        EXPECT_NEAR(fact.shown.max.x, edge, 0.5f) << "the fact no longer reaches the row's end";
        EXPECT_EQ(fact.hover, model.facts[i].hover.empty() ? model.facts[i].text
                                                           : model.facts[i].hover + ": " + model.facts[i].text);
      } else if (c.cut >= 0 && static_cast<int>(i) > c.cut) {
        EXPECT_LE(fact.shown.width(), 0.0f) << "room after a cut fact";
      } else {
        EXPECT_FALSE(fact.cut);
        EXPECT_EQ(drawn, look::one_line_text(model.facts[i].text));
        EXPECT_NEAR(fact.shown.width(), fact.text.galley->size.x, 0.01f);
        EXPECT_EQ(fact.hover, model.facts[i].hover);
      }
    }

    // Drawn, with the pointer on each fact in turn that has room: the words
    // recorded where the fact stands are what the layout gave, and its
    // hover text shows (recorded where it stands) as the layout says.
    for (std::size_t i = 0; i < l.header.facts.size(); ++i) {
      const auto& fact = l.header.facts[i];
      if (fact.shown.width() <= 0) continue;
      const ImVec2 at{fact.shown.center().x, fact.text.rect().center().y};
      for (int k = 0; k < 3; ++k) {
        ctx->begin_headless_frame(t += 1.0 / 60, at, false);
        look::Area area(*ctx);
        (void)profile_page(area, page, kit, {}, sources, std::nullopt, state);
        ctx->end_frame();
      }
      bool words = false, hover = false;
      for (const auto& w : ctx->widgets()) {
        if (w.role != look::WidgetRole::Label) continue;
        words = words || (w.label == fact.text.galley->text && overlap(w.rect, fact.shown, 0));
        hover = hover || w.label == fact.hover;
      }
      EXPECT_TRUE(words) << "fact " << i << " is not drawn as laid out";
      EXPECT_EQ(hover, !fact.hover.empty()) << "fact " << i << "'s hover text: " << fact.hover;
    }
  }
}

bool glyphs_overlap(const DrawnLine& a, const DrawnLine& b) {
  for (const auto& ga : a.glyphs)
    for (const auto& gb : b.glyphs)
      if (overlap(ga, gb, 1.0f)) return true;
  return false;
}

// Judged only by what the frame drew, at the Brusk Net window's default
// size, at its smallest, at the narrowest talk column that still shows the
// member list and at its largest: on the own page and on another player's,
// no text is drawn under 11 points, no line of text stands on another
// (the name's own shadow aside), and none on a picture but the moment's
// "HERO" badge and its play mark; the banner, which the header is drawn on,
// is the one picture text may cover.
TEST_F(ProfilePage, DrawnTextStandsClearAtTheWindowsSizes) {
  tall_display();
  const auto n = net_ui::brusk_net_screen();
  const protocol::OwnProfileReply full = full_own_profile();
  other = empty_other_profile();
  protocol::ProfileCard played = full.card;
  played.code = "PL4YED";
  played.name = "Ysolde";
  played.own = false;
  played.has_played = true;
  const struct {
    const char* name;
    float window_w;
  } sizes[] = {{"default", n.default_w}, {"smallest", n.min_w}, {"narrowest with members", n.members_fold_w},
               {"largest", n.max_w}};
  for (const auto& size : sizes) {
    const auto r = net_ui::window_rects({0, 0, size.window_w, n.default_h}, size.window_w < n.members_fold_w, true);
    const float width = r.lines.width - 20;
    for (const protocol::ProfileCard* card : std::initializer_list<const protocol::ProfileCard*>{&full.card, &other, &played}) {
      SCOPED_TRACE(fmt::format("{}'s page, window {} ({:.0f} points), page {:.0f} points wide", card->name, size.name,
                               size.window_w, width));
      const std::optional<std::string> target = card->own ? std::nullopt : std::optional<std::string>(card->code);
      const look::Rect page = draw_fresh(full, *card, target, width);

      const std::vector<DrawnLine> lines = lines_drawn();
      ASSERT_GT(lines.size(), 25u);
      std::vector<look::Rect> pictures = pictures_drawn();
      ASSERT_FALSE(pictures.empty());
      const look::Rect banner = pictures.front();
      EXPECT_NEAR(banner.min.y, 0, 0.5f);
      EXPECT_NEAR(banner.width(), width, 0.5f) << "the banner is drawn first, across the page";
      pictures.erase(pictures.begin());

      for (std::size_t i = 0; i < lines.size(); ++i) {
        const DrawnLine& a = lines[i];
        EXPECT_GE(a.size, 11 - 0.05f) << "\"" << a.text << "\" at " << a.size << " points";
        EXPECT_TRUE(inside(a.rect(), page, 0.5f)) << "\"" << a.text << "\" leaves the page at " << show(a.rect());
        for (std::size_t k = i + 1; k < lines.size(); ++k) {
          const DrawnLine& b = lines[k];
          EXPECT_FALSE(!shadow_pair(a.text, a.rect(), b.text, b.rect()) && glyphs_overlap(a, b))
              << "\"" << a.text << "\" " << show(a.rect()) << " over \"" << b.text << "\" " << show(b.rect());
        }
        if (a.text == "HERO" || a.text == "\xE2\x96\xB6") continue;
        for (const auto& picture : pictures)
          EXPECT_FALSE(overlap(a.rect(), picture, 1.0f))
              << "\"" << a.text << "\" " << show(a.rect()) << " over a picture at " << show(picture);
      }
    }
  }
}

}  // namespace
}  // namespace brusk::app
