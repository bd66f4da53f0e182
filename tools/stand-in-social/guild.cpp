/*
 * Builds the guild world one player sees: a fixed guild and allegiance, two seeded party posts,
 * one raid, one Hero moment, and profile cards for the player and two known members. greeting
 * sends the whole picture once. answer applies each group or profile request to the member vectors
 * and replies with the whole changed board rather than a delta. The boards, next_id_ and the
 * editable profile fields are the only state that changes, and kept and restore carry exactly
 * those through KeptGuild so a later start resumes from them.
 */
#include "tools/stand-in-social/guild.h"

#include <algorithm>

namespace brusk::stand_in_social {
namespace {

using namespace protocol;

// Fills only id, kind, name and crest emblem; every other GroupInfo field keeps its default.
GroupInfo info(std::uint64_t id, GroupKind kind, std::string name, std::string emblem) {
  GroupInfo g;
  g.id = id;
  g.kind = kind;
  g.name = std::move(name);
  g.crest.emblem = std::move(emblem);
  return g;
}

GroupChannel channel(std::uint64_t id, std::string section, std::string name, std::uint32_t kind, std::string topic) {
  GroupChannel c;
  c.id = id;
  c.section = std::move(section);
  c.name = std::move(name);
  c.kind = Choice<7>{kind};
  c.view_ranks = 0xff;
  // Kinds 0 and 6 get write_ranks equal to view_ranks and every other kind gets 0, so who may
  // write is decided by the channel's kind alone.
  c.write_ranks = kind == 0 || kind == 6 ? 0xff : 0;
  c.topic = std::move(topic);
  // The id doubles as the sort order, cut to 16 bits; the ids used here are all at most 11.
  c.order = static_cast<std::uint16_t>(id);
  return c;
}

GroupMember member(std::string code, std::string name, std::uint8_t rank, std::uint32_t status, std::uint8_t cls) {
  GroupMember m;
  m.code = std::move(code);
  m.name = std::move(name);
  m.rank = rank;
  m.status = Choice<5>{status};
  m.class_id = cls;
  return m;
}

// With no player and no name the slot is open; leave and a refused ask rebuild a slot through this
// with only its class, which empties it.
PartySlot slot(std::uint8_t cls, std::string player = {}, std::string name = {}, bool asking = false) {
  return PartySlot{cls, std::move(player), std::move(name), asking};
}

}  // namespace

DemoGuild::DemoGuild(std::string own_code, std::string own_name, std::uint64_t now)
    : own_code_(std::move(own_code)), own_name_(std::move(own_name)) {
  // Post 12 is open to anyone and has its poster in the first slot; post 9 is copied from it and
  // then overrides everything but closes_at, so both close 5400 after now.
  PartyPost open;
  open.post_id = 12;
  open.poster = "B4N8RT";
  open.poster_name = "Brannoc";
  open.land = 2;
  open.gate = 4;
  open.note = "Quick clear, voice optional.";
  open.slots = {slot(1, "B4N8RT", "Brannoc"), slot(5), slot(0)};
  open.closes_at = now + 5400;
  open.anyone_may_join = true;
  PartyPost ask = open;
  ask.post_id = 9;
  ask.poster = "H2LM9X";
  ask.poster_name = "Hollis";
  ask.land = 6;
  ask.gate = 0;
  ask.note = "";
  // Mirelle's slot starts as asking, so AnswerJoinAsk has someone to let in or turn away from the
  // first greeting.
  ask.slots = {slot(3, "H2LM9X", "Hollis"), slot(8, "M5TS3K", "Mirelle", true), slot(4)};
  ask.anyone_may_join = false;
  posts_ = {open, ask};

  GroupEvent raid;
  raid.event_id = 9;
  raid.title = "Gate 12 raid";
  raid.note = "Bring potions.";
  // Rounds now down to a multiple of 86400, moves one multiple on and adds 20*3600: for now =
  // 5*86400 + 1000 the start is 6*86400 + 72000, which is always later than now.
  raid.start_time = (now / 86400 + 1) * 86400 + 20 * 3600;
  raid.weekly = true;
  raid.third_text = "Brannoc";
  raid.in_count = 3;
  raid.maybe_count = 1;
  raid.names = {"Brannoc", "Hollis", "Mirelle"};
  events_ = {raid};

  GroupEntry moment;
  moment.entry_id = 300;
  moment.heading = "Brannoc";
  moment.fourth_text = "Held the gate alone for a whole wave.";
  moment.class_id = 1;
  moment.land = 5;
  moment.gate = 12;
  moment.votes = 4;
  moment.time = now - 86400;
  // The one reaction starts at 3 and not the player's own, so a ReactToEntry turning it on takes
  // it to 4.
  moment.reactions = {Reaction{std::string(kClapText), 3, false}};
  moments_ = {moment};
  // Every one of the nine audiences starts at choice 1; restore replaces all of them.
  audiences_.fill(Choice<3>{1});
}

// Aggregate initialisation follows KeptGuild's declaration order, so reordering that struct's
// fields would silently swap same-typed values such as portrait and banner here.
KeptGuild DemoGuild::kept() const {
  return KeptGuild{rules_accepted_, posts_,  events_, moments_,    next_id_,   portrait_,
                   banner_,         title_,  motto_,  blocks_,     audiences_, appear_offline_};
}

// Overwrites every kept field; own_code_ and own_name_ stay as the constructor set them.
void DemoGuild::restore(const KeptGuild& k) {
  rules_accepted_ = k.rules_accepted;
  posts_ = k.posts;
  events_ = k.events;
  moments_ = k.moments;
  next_id_ = k.next_id;
  portrait_ = k.portrait;
  banner_ = k.banner;
  title_ = k.title;
  motto_ = k.motto;
  blocks_ = k.blocks;
  audiences_ = k.audiences;
  appear_offline_ = k.appear_offline;
}

GroupDetail DemoGuild::detail(std::uint64_t id) const {
  GroupDetail d;
  // Any id other than the guild's falls to the allegiance branch; answer only asks for the two
  // known ids.
  if (id == kGuildId) {
    d.group = info(kGuildId, GroupKind::Guild, "Emberwatch", "emblem:cinder-anvil");
    d.ranks = {{0, "Guildmaster", 0x7fff}, {1, "Officer", 0x3dff}, {3, "Member", 0x0011}};
    d.channels = {channel(1, "Hall", "general", 0, "Talk about anything."),
                  channel(6, "Hall", "trade", 6, "Gold and items only."),
                  channel(2, "Guild", "rules", 2, "The guild's rules."),
                  channel(3, "Guild", "party-board", 3, "Find a party for a run."),
                  channel(4, "Guild", "events", 4, "Raids and meet-ups."),
                  channel(5, "Guild", "heroes", 5, "Heroes of the Brusk.")};
    // The player's rank 1 here and 2 in the allegiance each match a rank in that group's list.
    d.own_rank = 1;
    d.rules = "Be kind, share the loot, and call your pulls.";
    // Only the guild reports the kept rules_accepted_; the allegiance always reports true, so
    // AcceptGroupRules only ever changes the guild.
    d.rules_accepted = rules_accepted_;
    d.second_text = "English";
  } else {
    d.group = info(kAllegianceId, GroupKind::Allegiance, "Saltgrave Pact", "emblem:saltgrave");
    d.ranks = {{0, "Captain", 0x7fff}, {2, "Sailor", 0x0011}};
    d.channels = {channel(11, "", "harbour", 0, "The pact's talk.")};
    d.own_rank = 2;
    d.rules_accepted = true;
  }
  return d;
}

// Both groups get the same five members, the player among them under own_code_ and own_name_; only
// group_id tells the two lists apart.
GroupMembers DemoGuild::members(std::uint64_t id) const {
  GroupMembers m;
  m.group_id = id;
  m.members = {member("B4N8RT", "Brannoc", 0, 2, 1), member("H2LM9X", "Hollis", 1, 1, 3),
               member(own_code_, own_name_, 1, 1, 8), member("M5TS3K", "Mirelle", 3, 3, 5),
               member("C9VE1P", "Corvane", 3, 0, 4)};
  return m;
}

std::vector<ServerMessage> DemoGuild::greeting() const {
  Groups groups;
  groups.groups = {info(kGuildId, GroupKind::Guild, "Emberwatch", "emblem:cinder-anvil"),
                   info(kAllegianceId, GroupKind::Allegiance, "Saltgrave Pact", "emblem:saltgrave")};
  groups.main_guild_id = kGuildId;
  GroupEntryPage page;
  page.group_id = kGuildId;
  page.numbers = {3, 41, 0, 0, 0};
  // Group list first, then each group's detail before its members, then the guild's boards; the
  // records page is last.
  return {Talk{groups},
          Talk{detail(kGuildId)},
          Talk{detail(kAllegianceId)},
          Talk{members(kGuildId)},
          Talk{members(kAllegianceId)},
          Talk{PartyPosts{kGuildId, posts_}},
          Talk{GroupEvents{kGuildId, events_}},
          Talk{GroupEntries{kGuildId, moments_}},
          Talk{page}};
}

ProfileCard DemoGuild::card_of(std::string_view code) const {
  ProfileCard card;
  card.code = std::string(code);
  card.has_played = true;
  ProfileNameplate plate;
  RecordedMoment m;
  m.first_number = 77;
  m.land = "ashfield";
  m.first_count = 12;
  m.moment_kind = "wave_breaker";
  m.value = 1234;
  m.second_count = 45;
  m.third_count = 3;
  m.fourth_count = 5;
  m.first_flag = true;
  m.second_flag = true;
  HeroRecord hero;
  hero.moments_recorded = 14;
  hero.votes_received = 22;
  hero.times_voted_hero = 5;
  hero.best_streak = 3;
  hero.recording = true;
  TrophyShelf trophies;
  trophies.trophies = {Trophy{"wall", "Wallbreaker", "Broke the gate wall.", "Brusk_Wallbreaker.png", true, 1700000000}};
  trophies.earned = 1;
  trophies.total = 40;
  RunRecords records;
  records.runs_finished = 31;
  records.highest_wave = 42;
  records.fastest_full_clear = 754;
  records.lands_won = {"ashfield", "gloamwood", "cairnmoor"};
  ProfileGuild guild{"Emberwatch", {}, "Officer", 1710000000, 42, true, true};
  guild.crest.emblem = "emblem:cinder-anvil";
  // The player's own card carries the editable portrait, banner, motto and block order; any other
  // code gets a fixed level-44 card.
  if (code == own_code_) {
    card.name = own_name_;
    card.own = true;
    plate.class_id = 8;
    plate.level = 30;
    plate.second_text = portrait_;
    plate.third_text = title_.empty() ? "" : "the Veteran";
    plate.background = banner_;
    plate.playing_since = 202503;
    plate.main_guild = guild;
    m.byte = 8;
    card.motto = motto_;
    card.where = ProfileLocation{Choice<4>{1}, "In the launcher"};
    card.classes = std::vector<ClassEntry>{{8, 30, own_name_, 12, 2}, {1, 0, "", 0, 0}, {3, 12, "Ash", 4, 0}};
    card.guilds = std::vector<ProfileGuild>{guild, ProfileGuild{"Saltgrave Pact", {}, "", 1700000000, 18, false, false}};
    card.guilds->back().crest.emblem = "emblem:saltgrave";
    card.standing = std::optional<TraderStanding>{TraderStanding{"", "Fair trader", 60}};
    card.block_order = blocks_;
  } else {
    // Only B4N8RT and H2LM9X map to names; any other code is shown as its own name, though answer
    // only asks for these two and the player.
    card.name = code == "B4N8RT" ? "Brannoc" : code == "H2LM9X" ? "Hollis" : std::string(code);
    card.friends = true;
    plate.class_id = 1;
    plate.level = 44;
    plate.second_text = "class:warrior";
    plate.background = "gloamwood";
    plate.playing_since = 202410;
    m.byte = 1;
    card.classes = std::vector<ClassEntry>{{1, 44, card.name, 18, 0}};
    card.guilds = std::vector<ProfileGuild>{guild};
    card.block_order = {Choice<6>{0}, Choice<6>{2}, Choice<6>{4}};
  }
  // Both branches share the records, the trophies and the one recorded moment, whose byte was set
  // per branch above.
  card.nameplate = plate;
  hero.moments = {m};
  card.hero = hero;
  card.trophies = trophies;
  card.records = records;
  return card;
}

// The player's card plus the raw editable fields and audiences, so a save is answered with what
// was actually stored after answer's filtering.
OwnProfileReply DemoGuild::own_profile() const {
  OwnProfileReply r;
  r.card = card_of(own_code_);
  r.first_text = portrait_;
  r.second_text = banner_;
  r.third_text = title_;
  r.fourth_text = motto_;
  r.blocks = blocks_;
  r.audiences = audiences_;
  r.flag = appear_offline_;
  r.last_texts = {"level60", "wave30", "ashfield", "gloamwood"};
  return r;
}

std::vector<ServerMessage> DemoGuild::answer(const ClientMessage& message, std::uint64_t now) {
  std::vector<ServerMessage> out;
  // Profile requests return here whatever they hold; one matching none of the four kinds gets an
  // empty reply.
  if (const auto* p = std::get_if<ProfileRequestMessage>(&message)) {
    if (std::holds_alternative<OwnProfile>(p->request)) {
      out.push_back(Profile{own_profile()});
    } else if (const auto* by = std::get_if<ProfileByCode>(&p->request)) {
      // A card is shown only for the player and the two known members; every other code is
      // refused.
      if (by->code == own_code_ || by->code == "B4N8RT" || by->code == "H2LM9X") {
        out.push_back(Profile{ProfileShown{card_of(by->code)}});
      } else {
        out.push_back(Profile{ProfileRefusal{Choice<6>{1}}});
      }
    } else if (const auto* save = std::get_if<SaveProfile>(&p->request)) {
      portrait_ = save->first_text;
      banner_ = save->second_text;
      title_ = save->third_text;
      motto_ = save->fourth_text;
      // Blocks are rebuilt from the saved bytes, keeping order and duplicates and dropping values
      // of 6 or more: bytes {0, 7, 2} give blocks {0, 2}.
      blocks_.clear();
      for (const auto b : save->bytes)
        if (b < 6) blocks_.push_back(Choice<6>{b});
      out.push_back(Profile{own_profile()});
    } else if (const auto* layout = std::get_if<SaveProfileLayout>(&p->request)) {
      // The first nine bytes each set one audience, capped at 2, so a byte of 5 is stored as 2;
      // the tenth byte turns appear-offline on when it is not zero.
      for (std::size_t i = 0; i < 9; ++i) audiences_[i] = Choice<3>{std::min<std::uint32_t>(layout->bytes[i], 2)};
      appear_offline_ = layout->bytes[9] != 0;
      out.push_back(Profile{own_profile()});
    }
    return out;
  }
  // A message that is neither a profile nor a group request gets no reply.
  const auto* g = std::get_if<GroupRequestMessage>(&message);
  if (!g) return out;
  const auto& r = g->request;
  // Each board change is answered with the whole board; find_post returns a pointer into posts_,
  // used only before posts_ is next changed.
  const auto posts = [&] { out.push_back(Talk{PartyPosts{kGuildId, posts_}}); };
  const auto events = [&] { out.push_back(Talk{GroupEvents{kGuildId, events_}}); };
  const auto find_post = [&](std::uint64_t id) -> PartyPost* {
    for (auto& p : posts_)
      if (p.post_id == id) return &p;
    return nullptr;
  };
  if (const auto* fetch = std::get_if<FetchGroup>(&r)) {
    // Fetching any other group id leaves the reply empty.
    if (fetch->group == kGuildId || fetch->group == kAllegianceId) {
      out.push_back(Talk{detail(fetch->group)});
      out.push_back(Talk{members(fetch->group)});
    }
  } else if (std::holds_alternative<AcceptGroupRules>(r)) {
    // Accepting sets the flag for the guild and replies with only its detail, not its members.
    rules_accepted_ = true;
    out.push_back(Talk{detail(kGuildId)});
  } else if (const auto* join = std::get_if<JoinPartyPost>(&r)) {
    // The player takes the first open slot; on a post not open to anyone the slot waits as asking
    // until AnswerJoinAsk decides. With no open slot, or no such post, nothing changes but the
    // board is still sent.
    if (auto* p = find_post(join->post)) {
      for (auto& s : p->slots)
        if (s.player.empty()) {
          s.player = own_code_;
          s.player_name = own_name_;
          s.asking = !p->anyone_may_join;
          break;
        }
    }
    posts();
  } else if (const auto* leave = std::get_if<LeavePartyPost>(&r)) {
    // Every slot the player holds on that post is emptied, keeping its class.
    if (auto* p = find_post(leave->post))
      for (auto& s : p->slots)
        if (s.player == own_code_) s = slot(s.class_id);
    posts();
  } else if (const auto* close = std::get_if<ClosePartyPost>(&r)) {
    // Only a post the player put up can be closed; any other id leaves the board as it was.
    std::erase_if(posts_, [&](const PartyPost& p) { return p.post_id == close->post && p.poster == own_code_; });
    posts();
  } else if (const auto* ask = std::get_if<AnswerJoinAsk>(&r)) {
    // Only slots of that player still asking are touched: letting in clears asking, refusing
    // empties the slot.
    if (auto* p = find_post(ask->post))
      for (auto& s : p->slots)
        if (s.player == ask->player && s.asking) {
          if (ask->let_in) {
            s.asking = false;
          } else {
            s = slot(s.class_id);
          }
        }
    posts();
  } else if (const auto* post = std::get_if<PostParty>(&r)) {
    PartyPost p;
    // next_id_ is shared by new posts and events and is kept, so ids keep rising from 1000 across
    // starts, above the seeded 9 and 12.
    p.post_id = next_id_++;
    p.poster = own_code_;
    p.poster_name = own_name_;
    p.land = post->land;
    p.gate = post->gate;
    p.note = post->note;
    for (const auto c : post->classes) p.slots.push_back(slot(c));
    // The poster takes the first slot, keeping its class; a post with no classes has no slots at
    // all.
    if (!p.slots.empty()) p.slots[0] = slot(p.slots[0].class_id, own_code_, own_name_);
    p.closes_at = now + 7200;
    p.anyone_may_join = post->anyone_may_join;
    posts_.push_back(p);
    posts();
  } else if (const auto* created = std::get_if<NewGroupEvent>(&r)) {
    GroupEvent e;
    // A new event starts with no answers and the player's name as its third text.
    e.event_id = next_id_++;
    e.title = created->title;
    e.note = created->note;
    e.start_time = created->start;
    e.weekly = created->weekly;
    e.third_text = own_name_;
    events_.push_back(e);
    // stable_sort keeps events with the same start in their previous order, so a new event goes
    // after any existing one starting at the same time.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const GroupEvent& a, const GroupEvent& b) { return a.start_time < b.start_time; });
    events();
  } else if (const auto* answered = std::get_if<AnswerGroupEvent>(&r)) {
    for (auto& e : events_)
      if (e.event_id == answered->event) {
        // The old answer's count is taken back before the new one is added: with own answer 0 and
        // in_count 3, answering 1 gives in_count 2 and maybe_count one more. An answer of 2 or
        // more is stored as 2 and adds to neither count.
        if (e.own_answer && e.own_answer->value == 0 && e.in_count) --e.in_count;
        if (e.own_answer && e.own_answer->value == 1 && e.maybe_count) --e.maybe_count;
        e.own_answer = Choice<3>{std::min<std::uint32_t>(answered->answer, 2)};
        if (answered->answer == 0) ++e.in_count;
        if (answered->answer == 1) ++e.maybe_count;
      }
    events();
  } else if (const auto* cancelled = std::get_if<CancelGroupEvent>(&r)) {
    // Any event with that id is removed, whoever created it.
    std::erase_if(events_, [&](const GroupEvent& e) { return e.event_id == cancelled->event; });
    events();
  } else if (const auto* react = std::get_if<ReactToEntry>(&r)) {
    for (auto& m : moments_)
      if (m.entry_id == react->entry)
        for (auto& reaction : m.reactions)
          if (reaction.text == react->reaction && reaction.own != react->on) {
            reaction.own = react->on;
            reaction.count = react->on ? reaction.count + 1 : (reaction.count ? reaction.count - 1 : 0);
          }
    out.push_back(Talk{GroupEntries{kGuildId, moments_}});
  } else if (const auto* invite = std::get_if<AnswerGroupInvite>(&r)) {
    (void)invite;
  }
  // An invite answer, or any group request not matched above, gets an empty reply.
  return out;
}

}  // namespace brusk::stand_in_social
