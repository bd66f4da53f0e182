/*
 * Turns a PlayerProfile from the server into display data. Each shown section becomes a
 * ProfileBlock with its strings already made: stat labels, moment details, trophy tooltips, record
 * values, guild tags and class level texts. A ProfileModel gathers these blocks with "Seen by"
 * labels for the owner's own page, a notice, the action buttons and the nameplate facts. Both
 * profile_page_body and profile_model build their blocks through blocks_in_order, which leaves out
 * each kind whose profile part is absent. Small helpers turn Unix seconds into a month and year,
 * format clear times, and map kalum keys to display names and background paths, with cairnmoor as
 * the fallback.
 */
#include "brusk-net-ui/profile_body.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "brusk-basics/civil.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-protocol/profile.h"
#include "brusk-protocol/rooms.h"
#include "brusk-protocol/server_message.h"

namespace brusk::net_ui {
namespace {

// Used when a class id has no colour of its own, and as the ring colour of a page without a
// nameplate.
constexpr Rgb8 kProfileGold{255, 209, 89};

Rgb8 profile_class_colour(std::uint8_t id) { return class_colour_or(id, kProfileGold); }

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct CivilDate {
  std::int64_t year;
  unsigned month;
};
// The UTC month and year of a day number (proleptic Gregorian).
CivilDate month_of_day(std::int64_t z) {
  z += 719468;
  // Rounds toward negative infinity, so days before the shifted start fall into era -1 and not era
  // 0.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month};
}

// Replaces matches left to right without overlap and copies the tail after the last match. For
// example, "{n} of {n}" with "{n}" replaced by "5" gives "5 of 5".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto at = text.find(from, pos);
    if (at == std::string_view::npos) break;
    out.append(text.substr(pos, at - pos));
    out.append(to);
    pos = at + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Expects p.hero to be present, since it is dereferenced without a check. At most three moments
// become cards. Watch state 2 means the replay is gone, 0 means it can be watched here, and 1
// means it can only be watched in game.
ProfileBlock hero_block(const PlayerProfile& p, bool can_watch_here) {
  const auto& h = *p.hero;
  ProfileBlock b;
  b.kind = BlockKind::Hero;
  b.stats = {{{fmt::format("{}", h.times_voted_hero), "times voted Hero"},
              {fmt::format("{}", h.votes_received), "votes received"},
              {fmt::format("{}", h.best_streak), "best streak"},
              {fmt::format("{}", h.moments_recorded), "moments recorded"}}};
  for (std::size_t i = 0; i < h.moments.size() && i < 3; ++i) {
    const HeroMoment& m = h.moments[i];
    MomentCard c;
    const auto a = protocol::hero_moment_by_key(m.achievement);
    c.title = a ? std::string(a->title) : "Hero moment";
    const std::string amount = basics::group_thousands(m.amount);
    // An unknown achievement key shows just the grouped amount. A known one puts the amount in
    // place of each "{n}" in its detail.
    c.detail = a ? replace_all(a->detail, "{n}", amount) : amount;
    // A seconds value of 1 adds " in 1 second", and 5 adds " in 5 seconds". A value of 0 adds
    // nothing.
    if (m.seconds != 0) c.detail += fmt::format(" in {} second{}", m.seconds, m.seconds == 1 ? "" : "s");
    const auto kalum = kalum_display_name(m.kalum_key);
    // The vote tally appears only when at least two votes were cast, as " · 3 of 4 votes".
    const std::string votes = m.votes_cast >= 2 ? fmt::format(" · {} of {} votes", m.votes_for, m.votes_cast) : "";
    c.place_line = fmt::format("Gate {}, {}{}", m.gate, kalum ? *kalum : std::string_view(m.kalum_key), votes);
    c.background_path = kalum_background_path(m.kalum_key);
    c.colour = profile_class_colour(m.class_id);
    c.moment_id = m.moment_id;
    c.hero_mark = m.hero_mark;
    c.watch = !m.replay_kept ? 2 : (can_watch_here ? 0 : 1);
    b.moments.push_back(std::move(c));
  }
  // The empty text has three cases: records not yet open, the owner's own empty page with a hint,
  // or someone else's empty page.
  if (b.moments.empty()) {
    if (h.moments_open) {
      b.empty_text = p.is_own ? "No Hero moments yet. Finish a run: every player's best moment is recorded."
                              : "No Hero moments yet.";
    } else {
      b.empty_text = "Hero of the Brusk records arrive soon: your best moment of every run will show here.";
    }
  }
  return b;
}

ProfileBlock trophies_block(const PlayerProfile& p) {
  const auto& t = *p.trophies;
  ProfileBlock b;
  b.kind = BlockKind::Trophies;
  if (t.total != 0) b.summary = fmt::format("{} of {} earned", t.earned, t.total);
  for (const auto& e : t.entries) {
    // The tooltip starts empty here and is filled just below, once the earned month is known.
    TrophyRow r{e.key, e.picture, trophy_icon_key(e.picture), e.name, {}, e.marked};
    // An earned_at of 0 means no date is known, so the tooltip ends after the description.
    const std::string earned = e.earned_at == 0 ? "" : fmt::format(" Earned {}.", month_text(e.earned_at));
    r.tooltip = fmt::format("{}\n{}{}", e.name, e.description, earned);
    b.trophies.push_back(std::move(r));
  }
  if (t.entries.empty()) b.empty_text = "No trophies earned yet.";
  return b;
}

// Expects p.records to be present. Each value of 0 is left out, and the kept rows follow a fixed
// order. Lands won is shown against a fixed 7, as "3 of 7".
ProfileBlock records_block(const PlayerProfile& p) {
  const auto& r = *p.records;
  ProfileBlock b;
  b.kind = BlockKind::Records;
  const auto add = [&](std::uint32_t v, std::string_view label) {
    if (v != 0) b.records.push_back({std::string(label), fmt::format("{}", v)});
  };
  add(r.runs_finished, "Runs finished");
  add(r.homesteads_defended, "Homesteads defended");
  add(r.highest_wave, "Highest wave");
  add(r.furthest_gate, "Furthest gate");
  if (r.fastest_full_clear != 0) b.records.push_back({"Fastest full clear", clear_time_text(r.fastest_full_clear)});
  add(r.bosses_felled, "Bosses felled");
  if (r.lands_won != 0) b.records.push_back({"Lands won", fmt::format("{} of {}", r.lands_won, 7)});
  if (b.records.empty()) b.empty_text = "No runs finished yet.";
  return b;
}

// The palette index advances for every row, allegiances included, so each row takes the next crest
// colour. Tags are joined with " · ": a main guild with rank "Warden" that joined in some month
// with 12 members reads "Main guild · Warden · joined <month> · 12 members". A row that is not a
// guild starts with "Allegiance".
ProfileBlock guilds_block(const PlayerProfile& p) {
  ProfileBlock b;
  b.kind = BlockKind::Guilds;
  std::uint64_t position = 0;
  for (const auto& g : *p.guilds) {
    GuildRow row{g.name, g.crest, g.rank, net_client::name_initials(g.name), {}, crest_palette(position++), g.is_main};
    std::vector<std::string> parts;
    if (g.is_guild) {
      if (!g.rank.empty()) parts.push_back(g.is_main ? fmt::format("{} · {}", "Main guild", g.rank) : g.rank);
    } else {
      parts.push_back("Allegiance");
    }
    if (g.joined_at != 0) parts.push_back(fmt::format("joined {}", month_text(g.joined_at)));
    if (g.members != 0) parts.push_back(fmt::format("{} members", g.members));
    for (std::size_t i = 0; i < parts.size(); ++i) row.tags += (i ? " · " : "") + parts[i];
    b.guilds.push_back(std::move(row));
  }
  if (b.guilds.empty()) b.empty_text = "Not in a guild or allegiance yet.";
  return b;
}

// The NoneYet state gives a block with only its empty text. Otherwise the fair-trade count drops
// to the highest threshold reached: 75 trades gives "50+", and fewer than 10 gives "0+".
ProfileBlock standing_block(const PlayerProfile& p) {
  ProfileBlock b;
  b.kind = BlockKind::Standing;
  if (p.standing == PlayerProfile::Standing::NoneYet) {
    b.empty_text = "No standing yet: fair trades at the Trading Post earn it.";
    return b;
  }
  const std::uint32_t f = p.fair_trades;
  const std::uint32_t level = f >= 200 ? 200 : f >= 50 ? 50 : f >= 10 ? 10 : 0;
  b.standing = std::pair{p.standing_name, fmt::format("{}+ fair trades at the Trading Post", level)};
  return b;
}

}  // namespace

std::string_view block_heading(BlockKind kind) {
  switch (kind) {
    case BlockKind::Hero: return "Hero of the Brusk";
    case BlockKind::Trophies: return "Trophies and medals";
    case BlockKind::Classes: return "Classes";
    case BlockKind::Records: return "Records";
    case BlockKind::Guilds: return "Guild";
    case BlockKind::Standing: return "Trader standing";
  }
  // Reached only for a value outside the enum's six kinds, which gets an empty heading.
  return {};
}

// A linear lookup. An unknown id gives nullopt, and the hero card then shows the raw key.
std::optional<std::string_view> kalum_display_name(std::string_view id) {
  static constexpr std::pair<std::string_view, std::string_view> kKalums[] = {
      {"hollowmere", "Hollowmere"}, {"ashfield", "Ashfield"},   {"gloamwood", "Gloamwood"},
      {"tanglewater", "Tanglewater"}, {"cairnmoor", "Cairnmoor"}, {"brinehook", "Brinehook Cove"},
      {"cinderhollow", "Cinderhollow"}};
  for (const auto& [k, name] : kKalums)
    if (k == id) return name;
  return std::nullopt;
}

// Any key outside the list, cairnmoor included, resolves to cairnmoor's background.
std::string kalum_background_path(std::string_view kalum) {
  static constexpr std::string_view kKnown[] = {"ashfield", "cinderhollow", "hollowmere", "tanglewater",
                                                "gloamwood", "brinehook"};
  std::string_view name = "cairnmoor";
  for (const auto k : kKnown)
    if (k == kalum) name = k;
  return fmt::format("content/ui/kalum-backgrounds/{}.png", name);
}

// The reverse of kalum_background_path: the last path segment without ".png", so
// ".../ashfield.png" gives "ashfield". Any segment that does not end in ".png" falls back to
// cairnmoor.
std::string banner_key_of_path(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.size() > 3 && last.ends_with(".png")) return std::string(last.substr(0, last.size() - 4));
  return "cairnmoor";
}

// Splits on either slash, then strips a ".png" suffix and a "Brusk_" prefix.
// "icons\Brusk_Gatekeeper.png" gives "Gatekeeper". An empty result, or any character that is not
// an ASCII letter or digit ("Brusk_Gate-1.png"), gives an empty key, and the block then reads no
// icon.
std::string trophy_icon_key(std::string_view picture) {
  const auto cut = picture.find_last_of("\\/");
  std::string_view s = cut == std::string_view::npos ? picture : picture.substr(cut + 1);
  if (s.size() >= 4 && s.ends_with(".png")) s.remove_suffix(4);
  if (s.size() >= 6 && s.starts_with("Brusk_")) s.remove_prefix(6);
  if (s.empty()) return {};
  for (const char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return {};
  }
  return std::string(s);
}

std::string month_text(std::uint64_t unix_seconds) {
  // Whole UTC days since the epoch: 2678400 seconds is day 31, which shows as "Feb" followed by
  // that day's year.
  const auto date = month_of_day(static_cast<std::int64_t>(unix_seconds / 86400));
  return fmt::format("{} {}", kMonths[date.month - 1], date.year);
}

// Times under an hour show as minutes and seconds, and longer times gain an hours field: 754 gives
// "12:34" and 3725 gives "1:02:05".
std::string clear_time_text(std::uint32_t s) {
  if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s % 3600) / 60, s % 60);
}

// Classes that are not playable are dropped. The level text is "not played" for level 0, "12 ·
// gate 4" when a furthest gate is known, and "12" otherwise. Progress is the level over 60, capped
// at 1, so level 30 gives 0.5 and level 75 gives 1. A class counts as the nameplate class only
// when it has been played.
std::vector<ClassRow> class_rows(const std::vector<ProfileClass>& entries, std::uint8_t nameplate_class) {
  std::vector<ClassRow> rows;
  for (const auto& e : entries) {
    if (!is_playable_class(e.class_id)) continue;
    ClassRow r;
    if (e.level == 0) {
      r.level_text = "not played";
    } else if (e.furthest_gate != 0) {
      r.level_text = fmt::format("{} · {} {}", e.level, "gate", e.furthest_gate);
    } else {
      r.level_text = fmt::format("{}", e.level);
    }
    std::vector<std::string> parts;
    if (!e.hero_name.empty()) parts.push_back(e.hero_name);
    if (e.in_vault != 0) parts.push_back(fmt::format("{} {}", e.in_vault, "in the Vault"));
    for (std::size_t i = 0; i < parts.size(); ++i) r.detail += (i ? " · " : "") + parts[i];
    r.class_name = std::string(class_name(e.class_id));
    r.colour = profile_class_colour(e.class_id);
    r.progress = std::min(static_cast<float>(e.level) / 60.0f, 1.0f);
    r.is_nameplate_class = e.level != 0 && e.class_id == nameplate_class;
    r.class_id = e.class_id;
    rows.push_back(std::move(r));
  }
  return rows;
}

namespace {

// Order bytes 0 to 5 pick hero, trophies, classes, records, guilds and standing. Other bytes are
// skipped, and a repeated byte adds its block again.
std::vector<ProfileBlock> blocks_in_order(const PlayerProfile& p, std::span<const std::uint8_t> order,
                                          bool can_watch_here) {
  std::vector<ProfileBlock> blocks;
  for (const std::uint8_t kind : order) {
    switch (kind) {
      case 0:
        if (p.hero) blocks.push_back(hero_block(p, can_watch_here));
        break;
      case 1:
        if (p.trophies) blocks.push_back(trophies_block(p));
        break;
      case 2:
        if (p.classes) {
          ProfileBlock b;
          b.kind = BlockKind::Classes;
          b.classes = class_rows(*p.classes, p.nameplate ? p.nameplate->class_id : 0);
          // The empty text is set when no row has progress, which covers both an all-unplayed list
          // and a list with no playable class.
          if (std::none_of(b.classes.begin(), b.classes.end(), [](const ClassRow& r) { return r.progress != 0; }))
            b.empty_text = "No class played yet.";
          blocks.push_back(std::move(b));
        }
        break;
      case 3:
        if (p.records) blocks.push_back(records_block(p));
        break;
      case 4:
        if (p.guilds) blocks.push_back(guilds_block(p));
        break;
      case 5:
        // Only Hidden leaves standing out. NoneYet still adds a block, which carries its empty
        // text.
        if (p.standing != PlayerProfile::Standing::Hidden) blocks.push_back(standing_block(p));
        break;
      default: break;
    }
  }
  return blocks;
}

}  // namespace

// Uses the stored order as it is, with no normalising step, and passes on whether moments can be
// watched here.
std::vector<ProfileBlock> profile_page_body(const PlayerProfile& p, bool can_watch_here) {
  return blocks_in_order(p, p.block_order, can_watch_here);
}

std::string_view visibility_name(std::uint8_t level) {
  switch (level) {
    case 0: return "Everyone";
    case 1: return "Friends & guild";
    case 2: return "Only me";
    // An unknown level gives an empty name, so its label reads "Seen by: ".
    default: return "";
  }
}

std::string visibility_label(std::uint8_t level) { return fmt::format("Seen by: {}", visibility_name(level)); }

std::string_view profile_error_text(std::uint8_t code) { return protocol::profile_refusal_text(code); }

// Blocks are built with watching turned off, so every moment card gets watch state 1 or 2. Labels
// appear only on the owner's page with visibility bytes given. Byte 1 is the nameplate's and byte
// 2 plus a kind's value is that block's, so the bytes must reach past the highest kind shown.
ProfileModel profile_model(const PlayerProfile& p, const VisibilityBytes* own_visibility) {
  ProfileModel m;
  // The page shows the order the player chose, or every block in kind order
  // when none was stored (and each kind once).
  m.blocks = blocks_in_order(p, protocol::profile_block_order(p.block_order), false);
  const bool labels = p.is_own && own_visibility;
  for (const auto& b : m.blocks) {
    if (labels) {
      m.block_labels.push_back(visibility_label((*own_visibility)[2 + static_cast<std::size_t>(b.kind)]));
    } else {
      m.block_labels.push_back(std::nullopt);
    }
  }
  if (labels) m.nameplate_label = visibility_label((*own_visibility)[1]);

  // One notice at most. On the owner's page it appears only before any play. On someone else's
  // page, a missing classes part with five blocks or fewer takes the friends-and-guild notice.
  const std::size_t n = m.blocks.size();
  const bool other_buttons = !p.is_own;
  if (p.is_own) {
    if (!p.has_played) m.notice = "Play a run to fill your page: classes, trophies and records come from the game.";
  } else if (!p.has_played && p.classes) {
    m.notice = "This player has not played since Brusk Net opened.";
  } else if (n <= 5 && !p.classes) {
    m.notice = "This player keeps the rest of their page to friends and guild.";
  }
  // The owner gets only Edit profile. A visitor gets Whisper or Add friend, then the two invites,
  // then Block and Report marked as dangerous. Each visitor button carries the profile's key as
  // its name.
  if (!other_buttons) {
    ProfileAction edit;
    edit.kind = ProfileAction::EditProfile;
    m.buttons.push_back({edit, "Edit profile", "Pick your portrait, banner, title, motto, showcases and who sees each part.", false});
  } else {
    const auto make = [&](ProfileAction::Kind k, std::string label, bool danger) {
      ProfileAction a;
      a.kind = k;
      a.name = p.key;
      m.buttons.push_back({a, std::move(label), "", danger});
    };
    if (p.is_friend) {
      make(ProfileAction::Whisper, "Whisper", false);
    } else {
      make(ProfileAction::AddFriend, "Add friend", false);
    }
    make(ProfileAction::InviteToParty, "Invite to party", false);
    make(ProfileAction::InviteToGuild, "Invite to guild", false);
    make(ProfileAction::Block, "Block", true);
    make(ProfileAction::ReportProfile, "Report", true);
  }

  // Facts follow a fixed order: class and level, main guild, status, playing since, then motto.
  if (p.nameplate && is_playable_class(p.nameplate->class_id)) {
    const std::string name(class_name(p.nameplate->class_id));
    m.facts.push_back({p.nameplate->class_level == 0 ? name
                                                      : fmt::format("{} · level {}", name, p.nameplate->class_level),
                       "", std::nullopt, false});
  }
  if (p.main_guild) {
    m.facts.push_back({p.main_guild->detail.empty() ? p.main_guild->name
                                                   : fmt::format("{} · {}", p.main_guild->name, p.main_guild->detail),
                       "Main guild", std::nullopt, false});
  }
  if (p.status) {
    static constexpr Rgb8 kDots[] = {{115, 107, 97}, {115, 199, 107}, {242, 115, 77}, {242, 179, 64}};
    // A status byte above 3 takes the last dot colour.
    m.facts.push_back({p.status->text, "", kDots[std::min<std::uint8_t>(p.status->byte, 3)], false});
  }
  if (p.nameplate) {
    // playing_since holds year times 100 plus month, so its last two digits pick the month name
    // and the rest is the year. A month outside 1..12 leaves the fact out.
    const std::uint32_t month = p.nameplate->playing_since % 100;
    if (month >= 1 && month <= 12)
      m.facts.push_back({fmt::format("Playing since {} {}", kMonths[month - 1], p.nameplate->playing_since / 100), "",
                         std::nullopt, false});
  }
  if (p.motto) m.facts.push_back({fmt::format("\u201C{}\u201D", *p.motto), "", std::nullopt, true});

  m.display_name = p.display_name;
  // A page without a nameplate gets cairnmoor's background and a gold ring, and keeps its default
  // portrait and title.
  if (p.nameplate) {
    m.portrait = p.nameplate->portrait;
    if (!p.nameplate->title.empty()) m.title = p.nameplate->title;
    m.background_path = kalum_background_path(p.nameplate->banner_kalum);
    m.ring = profile_class_colour(p.nameplate->class_id);
  } else {
    m.background_path = kalum_background_path("cairnmoor");
    m.ring = kProfileGold;
  }
  return m;
}

}  // namespace brusk::net_ui
