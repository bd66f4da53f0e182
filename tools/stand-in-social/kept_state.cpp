/*
 * Turns KeptState into a text file and back: a fixed header line, then one "key value" line for
 * each record. Structured values are the protocol's own server message bytes in lower-case hex,
 * read back through the same reader, and texts are hex with "-" for an empty text. Reading fails
 * whole, naming the first line that does not read. load_kept_state moves such a file aside rather
 * than losing it, and save_kept_state writes the text whole.
 */
#include "tools/stand-in-social/kept_state.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-basics/hex.h"

namespace brusk::stand_in_social {

using namespace protocol;
namespace fs = std::filesystem;

namespace {

// Must be exactly the first line; a file starting with anything else is refused as not a kept
// state and moved aside on load.
constexpr std::string_view kHeader = "brusk-stand-in-social kept state 1";
// Far more than a demo player's world holds; a bigger file is not ours.
constexpr std::size_t kFileCap = 16u << 20;
// Written into the guild messages; the reader takes their content and does not check this id.
constexpr std::uint64_t kGuildId = 41;

std::string hex_of(const ServerMessage& m) { return basics::hex_lower(write_server_message(m)); }

// Empty when the hex does not decode or its bytes are not a server message.
std::optional<ServerMessage> message_of(std::string_view hex) {
  auto bytes = basics::hex_decode(hex);
  if (!bytes) return std::nullopt;
  auto m = read_server_message(*bytes);
  if (!m) return std::nullopt;
  return std::move(*m);
}

// "-" stands for the empty text, since empty hex would be an empty word; "-" is never a hex digit,
// so the two cannot be confused.
std::optional<std::string> text_of(std::string_view hex) {
  if (hex == "-") return std::string();
  auto bytes = basics::hex_decode(hex);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::string hex_text(std::string_view text) { return text.empty() ? "-" : basics::hex_lower(text); }

// Only plain decimal digits, at most 20 of them; a sign, a space or overflow is refused.
// "18446744073709551615" reads, but "18446744073709551616" wraps next to 0, and 0 / 10 is not n,
// so it is refused.
std::optional<std::uint64_t> number_of(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t next = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (next / 10 != n) return std::nullopt;
    n = next;
  }
  return n;
}

// Splits on each single space and keeps empty words, so "a  b" gives "a", "", "b"; it always
// yields at least one word, even for an empty line, which is why the reader can take w[0].
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at <= line.size()) {
    const std::size_t space = line.find(' ', at);
    words.push_back(line.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
    if (space == std::string_view::npos) break;
    at = space + 1;
  }
  return words;
}

// The one message of kind T a line's value holds, unwrapped by `take`.
template <class T, class Take>
bool take_message(std::string_view hex, Take&& take) {
  auto m = message_of(hex);
  if (!m) return false;
  const T* found = std::get_if<T>(&*m);
  return found && take(*found);
}

}  // namespace

// Lines come in a fixed order: blocked names one per line, room lines world first and then lfg,
// each in its room's order. Numbers are written in decimal, so number_of reads them back.
std::string write_kept_state(const KeptState& s) {
  std::string out(kHeader);
  out += '\n';
  FriendList list;
  list.friends = s.friends;
  list.requests = s.requests;
  out += "friends " + hex_of(list) + "\n";
  out += "favourites " + hex_of(Favourites{s.favourites}) + "\n";
  for (const auto& name : s.blocked) out += "blocked " + hex_text(name) + "\n";
  out += "channels " + hex_of(Channel{ChannelList{s.channels}}) + "\n";
  out += fmt::format("next-channel {}\n", s.next_channel);
  const KeptGuild& g = s.guild;
  out += fmt::format("guild-rules {}\n", g.rules_accepted ? 1 : 0);
  out += "guild-posts " + hex_of(Talk{PartyPosts{kGuildId, g.posts}}) + "\n";
  out += "guild-events " + hex_of(Talk{GroupEvents{kGuildId, g.events}}) + "\n";
  out += "guild-moments " + hex_of(Talk{GroupEntries{kGuildId, g.moments}}) + "\n";
  out += fmt::format("guild-next {}\n", g.next_id);
  out += fmt::format("next-line {}\n", s.next_line);
  // Only the editable profile fields are filled; the card is left at its default.
  OwnProfileReply profile;
  profile.first_text = g.portrait;
  profile.second_text = g.banner;
  profile.third_text = g.title;
  profile.fourth_text = g.motto;
  profile.blocks = g.blocks;
  profile.audiences = g.audiences;
  profile.flag = g.appear_offline;
  out += "profile " + hex_of(Profile{profile}) + "\n";
  for (const auto* room : {&s.world, &s.lfg})
    for (const auto& l : *room)
      out += fmt::format("room {} {} {} {} {} {} {}\n", room == &s.world ? "world" : "lfg", l.id, l.time,
                         hex_text(l.sender), hex_text(l.name), hex_text(l.extra), hex_text(l.text));
  return out;
}

// Each line, the last included, must end in a newline, as write_kept_state writes it. A key
// missing from the file keeps KeptState's default. A repeated single-value key takes its last
// line's value, while blocked and room lines add up in file order.
std::expected<KeptState, std::string> read_kept_state(std::string_view text) {
  KeptState s;
  std::size_t at = 0;
  int number = 0;
  bool header = false;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::unexpected(fmt::format("line {} is cut short", number + 1));
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    const auto bad = [&] { return std::unexpected(fmt::format("line {} does not read", number)); };
    if (!header) {
      if (line != kHeader) return std::unexpected(std::string("it is not a kept state of this stand-in"));
      header = true;
      continue;
    }
    const std::vector<std::string_view> w = words_of(line);
    const std::string_view key = w[0];
    bool ok = false;
    if (w.size() == 2) {
      const std::string_view v = w[1];
      if (key == "friends") {
        ok = take_message<FriendList>(v, [&](const FriendList& l) {
          s.friends = l.friends;
          s.requests = l.requests;
          return true;
        });
      } else if (key == "favourites") {
        ok = take_message<Favourites>(v, [&](const Favourites& f) {
          s.favourites = f.codes;
          return true;
        });
      } else if (key == "blocked") {
        if (auto name = text_of(v)) {
          s.blocked.push_back(std::move(*name));
          ok = true;
        }
      } else if (key == "channels") {
        ok = take_message<Channel>(v, [&](const Channel& c) {
          const auto* l = std::get_if<ChannelList>(&c.news);
          if (l) s.channels = l->channels;
          return l != nullptr;
        });
      } else if (key == "next-channel" || key == "guild-next" || key == "next-line") {
        if (auto n = number_of(v)) {
          (key == "next-channel" ? s.next_channel : key == "guild-next" ? s.guild.next_id : s.next_line) = *n;
          ok = true;
        }
      } else if (key == "guild-rules") {
        // The flag is set even for a bad value, but ok stays false, so the whole read fails
        // anyway.
        ok = v == "0" || v == "1";
        s.guild.rules_accepted = v == "1";
      } else if (key == "guild-posts" || key == "guild-events" || key == "guild-moments") {
        ok = take_message<Talk>(v, [&](const Talk& t) {
          // The key must match the message's kind: guild-posts holding events is refused.
          if (const auto* p = std::get_if<PartyPosts>(&t.event); p && key == "guild-posts") s.guild.posts = p->posts;
          else if (const auto* e = std::get_if<GroupEvents>(&t.event); e && key == "guild-events") s.guild.events = e->events;
          else if (const auto* m = std::get_if<GroupEntries>(&t.event); m && key == "guild-moments") s.guild.moments = m->entries;
          else return false;
          return true;
        });
      } else if (key == "profile") {
        ok = take_message<Profile>(v, [&](const Profile& p) {
          const auto* r = std::get_if<OwnProfileReply>(&p.news);
          if (!r) return false;
          s.guild.portrait = r->first_text;
          s.guild.banner = r->second_text;
          s.guild.title = r->third_text;
          s.guild.motto = r->fourth_text;
          s.guild.blocks = r->blocks;
          s.guild.audiences = r->audiences;
          s.guild.appear_offline = r->flag;
          return true;
        });
      }
    } else if (key == "room" && w.size() == 8 && (w[1] == "world" || w[1] == "lfg")) {
      KeptRoomLine l;
      auto id = number_of(w[2]), time = number_of(w[3]);
      auto sender = text_of(w[4]), name = text_of(w[5]), extra = text_of(w[6]), said = text_of(w[7]);
      if (id && time && sender && name && extra && said) {
        l = KeptRoomLine{*id, *time, std::move(*sender), std::move(*name), std::move(*extra), std::move(*said)};
        (w[1] == "world" ? s.world : s.lfg).push_back(std::move(l));
        ok = true;
      }
    }
    if (!ok) return bad();
  }
  // Reached with no header only when the text is empty, since any other text has read its first
  // line.
  if (!header) return std::unexpected(std::string("it is empty"));
  return s;
}

LoadedState load_kept_state(const fs::path& path) {
  LoadedState loaded;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // With no file there, or a status that cannot be read, nothing is loaded, no problem is told and
  // saving stays allowed.
  if (ec || status.type() == fs::file_type::not_found) return loaded;
  std::string problem;
  // A file over kFileCap (16u << 20 = 16777216 bytes) or one that fails to read is treated like
  // one that does not parse: it is moved aside too.
  if (auto text = basics::read_file_capped(path, kFileCap)) {
    auto state = read_kept_state(*text);
    if (state) {
      loaded.state = std::move(*state);
      return loaded;
    }
    problem = state.error();
  } else {
    problem = text.error().message();
  }
  // Moved aside, never deleted: the player's world may be in there.
  fs::path aside = path;
  aside += ".damaged";
  fs::rename(path, aside, ec);
  if (ec) {
    loaded.may_save = false;
    loaded.problem = fmt::format("the kept state in {} does not read ({}) and could not be moved aside ({}); the demo "
                                 "world starts fresh and keeps nothing this time, so the file stays as it is",
                                 path.string(), problem, ec.message());
  } else {
    loaded.problem = fmt::format("the kept state in {} does not read ({}); it was moved to {} and the demo world "
                                 "starts fresh",
                                 path.string(), problem, aside.string());
  }
  return loaded;
}

std::expected<void, std::string> save_kept_state(const fs::path& path, const KeptState& state) {
  // Writes the whole text through save_file_atomic, never only the changed lines.
  return basics::save_file_atomic(path, write_kept_state(state));
}

}  // namespace brusk::stand_in_social
