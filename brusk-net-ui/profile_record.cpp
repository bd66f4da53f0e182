/*
 * Converts between the protocol's profile messages and the UI's profile records. A reply card
 * becomes a PlayerProfile, and the own-profile reply yields the editable look, the visibility
 * bytes and the earned keys. A look or a set of visibility bytes becomes the save request sent
 * back. Each function copies field by field and keeps no state of its own.
 */
#include "brusk-net-ui/profile_record.h"

namespace brusk::net_ui {

// Optional sections of the card stay unset in the profile when the reply leaves them out; block
// kinds and place kinds are stored as their enum values.
PlayerProfile profile_from_reply(const protocol::ProfileCard& card) {
  PlayerProfile p;
  p.key = card.code;
  p.display_name = card.name;
  for (const auto& b : card.block_order) p.block_order.push_back(static_cast<std::uint8_t>(b.value));
  p.is_own = card.own;
  p.is_friend = card.friends;
  p.has_played = card.has_played;
  if (card.nameplate) {
    const auto& n = *card.nameplate;
    p.nameplate = PlayerProfile::Nameplate{n.second_text, n.third_text, n.background, n.class_id, n.level,
                                           n.playing_since};
    if (n.main_guild) p.main_guild = PlayerProfile::MainGuild{n.main_guild->name, n.main_guild->text};
  }
  if (card.where) p.status = PlayerProfile::Status{card.where->text, static_cast<std::uint8_t>(card.where->place.value)};
  p.motto = card.motto;
  if (card.hero) {
    PlayerProfile::Hero h;
    h.moments_recorded = card.hero->moments_recorded;
    h.votes_received = card.hero->votes_received;
    h.times_voted_hero = card.hero->times_voted_hero;
    h.best_streak = card.hero->best_streak;
    h.moments_open = card.hero->recording;
    for (const auto& m : card.hero->moments) {
      h.moments.push_back(HeroMoment{m.land, m.moment_kind, m.first_number, m.first_count, m.value, m.second_count,
                                     m.third_count, m.fourth_count, m.first_flag, m.second_flag, m.byte});
    }
    p.hero = std::move(h);
  }
  if (card.trophies) {
    PlayerProfile::Trophies t;
    t.earned = card.trophies->earned;
    t.total = card.trophies->total;
    for (const auto& e : card.trophies->trophies)
      t.entries.push_back({e.first_text, e.second_text, e.third_text, e.fourth_text, e.earned_time, e.earned});
    p.trophies = std::move(t);
  }
  if (card.classes) {
    std::vector<ProfileClass> classes;
    for (const auto& c : *card.classes)
      classes.push_back({c.text, c.first_number, c.second_number, c.third_number, c.class_id});
    p.classes = std::move(classes);
  }
  if (card.records) {
    const auto& r = *card.records;
    // Only the number of lands won is kept, not the lands themselves.
    p.records = PlayerProfile::Records{r.runs_finished, r.homesteads_defended, r.highest_wave, r.furthest_gate,
                                       r.fastest_full_clear, r.bosses_felled, r.lands_won.size()};
  }
  if (card.guilds) {
    std::vector<GuildEntry> guilds;
    for (const auto& g : *card.guilds)
      guilds.push_back({g.name, g.crest.emblem, g.text, g.joined, g.members, g.first_flag, g.second_flag});
    p.guilds = std::move(guilds);
  }
  if (card.standing) {
    // The standing is doubly optional: absent leaves the profile's default, present but empty
    // means NoneYet, and a value gives Present with its words and fair trades.
    if (*card.standing) {
      p.standing = PlayerProfile::Standing::Present;
      p.standing_name = (*card.standing)->words;
      p.fair_trades = (*card.standing)->fair_trades;
    } else {
      p.standing = PlayerProfile::Standing::NoneYet;
    }
  }
  return p;
}

ProfileLook look_from_own(const protocol::OwnProfileReply& own) {
  // The block order is filled after the aggregate, whose braces leave it empty.
  ProfileLook look{own.first_text, own.second_text, own.third_text, own.fourth_text, {}, own.numbers, own.texts};
  for (const auto& b : own.blocks) look.block_order.push_back(static_cast<std::uint8_t>(b.value));
  return look;
}

VisibilityBytes visibility_from_own(const protocol::OwnProfileReply& own) {
  // Byte 0 holds the flag as 1 or 0, and bytes 1 to 9 hold the nine audiences in the reply's
  // order.
  VisibilityBytes v{};
  v[0] = own.flag ? 1 : 0;
  for (std::size_t i = 0; i < 9; ++i) v[i + 1] = static_cast<std::uint8_t>(own.audiences[i].value);
  return v;
}

// The reference points into own, so it is valid only while that reply lives.
const std::vector<std::string>& earned_keys(const protocol::OwnProfileReply& own) { return own.last_texts; }

bool social_record_equals(const ProfileLook& a, const ProfileLook& b) { return a == b; }

protocol::ClientMessage save_look_request(const ProfileLook& look) {
  return protocol::profile_request(protocol::SaveProfile{look.portrait, look.banner, look.title, look.motto,
                                                         look.block_order, look.kept_numbers, look.kept_texts});
}

// The request holds the bytes in the other order, the nine audiences first and the flag last: {1,
// a0..a8} is sent as {a0..a8, 1}, the reverse of visibility_from_own.
protocol::ClientMessage save_visibility_request(const VisibilityBytes& bytes) {
  protocol::SaveProfileLayout layout;
  for (std::size_t i = 0; i < 9; ++i) layout.bytes[i] = bytes[i + 1];
  layout.bytes[9] = bytes[0];
  return protocol::profile_request(layout);
}

}  // namespace brusk::net_ui
