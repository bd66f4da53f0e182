// Texts from outside the program, 100,000 characters long (one unbroken
// word, and words), on the social surfaces that show them: every frame
// draws, and no draw list comes near the toolkit's 16-bit vertex limit (a
// frame that reached it would end the program).
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/launcher_app.h"
#include "app/social/brusk_net.h"
#include "app/social/chat_boxes.h"
#include "app/social/chat_window.h"
#include "app/social/friends_panel.h"
#include "app/social/workers.h"
#include "look/fonts.h"
#include "look/testing/long_texts.h"

namespace brusk::app::social {
namespace {

using namespace protocol;
using net_client::PlaceKey;
using net_client::RailItem;

// Every text of a record, its lists and options, becomes `text`.
template <class T>
void fill_texts(T& value, const std::string& text) {
  // Branches are tried in order, so a std::string, which also has begin and end, is caught here
  // before the container branch. Only strings are written, so ids, times and flags keep their
  // values.
  if constexpr (std::is_same_v<T, std::string>) {
    value = text;
  } else if constexpr (requires { value.fields(); }) {
    // A record that exposes fields() is filled field by field through a fold over that tuple, so
    // nested records, lists and options are reached at any depth.
    std::apply([&](auto&... field) { (fill_texts(field, text), ...); }, value.fields());
  } else if constexpr (requires { value.has_value(); *value; }) {
    // Only an option that already holds a value is filled; an empty one stays empty. This is why
    // callers emplace every block first, as full_card does.
    if (value) fill_texts(*value, text);
  } else if constexpr (requires { value.begin(); value.end(); }) {
    // Only existing elements are filled and none are added, so an empty list stays empty. Callers
    // resize lists before calling, for example post.slots.resize(2).
    for (auto& item : value) fill_texts(item, text);
  }
}

// The vertices of the frame just drawn: the most any one draw list holds
// (the limit is per list), and all of them.
struct Vertices {
  int most = 0;
  int total = 0;
};
// The UI context is made current before GetDrawData, because the draw data read is the current
// context's. If no frame was drawn, the pointer is null and both counts stay 0. For example, lists
// of 120 and 900 vertices give most = 900 and total = 1020.
Vertices vertices_of(look::UiContext& ctx) {
  ImGui::SetCurrentContext(ctx.imgui());
  const ImDrawData* data = ImGui::GetDrawData();
  Vertices v;
  for (int i = 0; data && i < data->CmdListsCount; ++i) {
    v.most = std::max(v.most, data->CmdLists[i]->VtxBuffer.Size);
    v.total += data->CmdLists[i]->VtxBuffer.Size;
  }
  return v;
}

constexpr std::uint64_t kTime = 1'700'000'000;
// Also gives the headless screen size in draw (1280 by 800) and the Brusk Net window's area.
const look::Rect kScreen{{0, 0}, {1280, 800}};
const look::Rect kChatRect{{340, 390}, {970, 780}};
const look::Rect kPage{{12, 60}, {1268, 780}};

// A guild (41) whose channels open each page of the guild panel.
void add_guild(SocialState& social, const std::string& text) {
  auto& talk = social.net.talk;
  net_client::Place p;
  p.id = 41;
  p.kind = GroupKind::Guild;
  p.name = text;
  // Channel ids 1 to 5 match the channels that guild_page opens. Only channel 1 carries `text` in
  // all three of its texts; the others have short fixed names, with `text` in their third field.
  p.channels = {net_client::ChannelRow{text, text, text, 1, true, 0}, net_client::ChannelRow{"rules", "Hall", text, 2, false, 2},
                net_client::ChannelRow{"lfg", "Hall", text, 3, false, 3}, net_client::ChannelRow{"events", "Hall", text, 4, false, 4},
                net_client::ChannelRow{"moments", "Hall", text, 5, false, 5}};
  for (int m = 0; m < 3; ++m) {
    net_client::MemberRow row;
    row.code = "M" + std::to_string(m);
    row.name = text;
    row.note_text = text;
    row.rank_name = text;
    row.presence = net_client::PresenceCode::InLauncher;
    row.rank = static_cast<std::uint8_t>(m);
    p.members.push_back(row);
  }
  GroupRank rank;
  fill_texts(rank, text);
  p.ranks = {rank};
  talk.places.push_back(std::move(p));
  // The key must name guild 41, channel 1 and the Guild kind for these lines to show on channel
  // 1's page. Ids 1 to 3 give times kTime+1 to kTime+3.
  auto& store = talk.lines[net_client::TalkKey::group_channel(41, 1, GroupKind::Guild)];
  for (std::uint64_t id = 1; id <= 3; ++id) {
    store.lines.push_back({"M1", text, text, kTime + id, false});
    store.line_ids.push_back(id);
  }
  auto& pages = social.net.pages;
  GroupDetail detail;
  fill_texts(detail, text);
  detail.group.id = 41;
  detail.group.kind = GroupKind::Guild;
  pages.details[41] = detail;
  PartyPost post;
  // Two slots are made before fill_texts, which fills only existing elements, so both slots get
  // `text`.
  post.slots.resize(2);
  fill_texts(post, text);
  post.post_id = 7;
  pages.party_posts[41] = {post};
  GroupEvent event;
  // Two names are placed first so that fill_texts turns both into `text`.
  event.names = {"a", "b"};
  fill_texts(event, text);
  event.event_id = 8;
  event.start_time = kTime + 3600;
  pages.events[41] = {event};
  GroupEntry entry;
  fill_texts(entry, text);
  entry.entry_id = 9;
  pages.entries[41] = {entry};
  // The same filled entry also goes into the entry page, so the entry shows both as a list and as
  // a page.
  pages.entry_pages[41] = net_client::EntryPage{{entry}, {}};
  (void)net_client::open_place_by_id(social.net, 41, RailItem::Guild);
}

// A profile card with every block and every text of it set.
ProfileCard full_card(const std::string& code, const std::string& text) {
  ProfileCard card;
  // Each optional block is emplaced, and its lists sized, before fill_texts, because fill_texts
  // leaves empty options and lists untouched.
  card.nameplate.emplace();
  card.nameplate->main_guild.emplace();
  card.where.emplace();
  card.motto.emplace();
  card.hero.emplace();
  card.hero->moments.resize(2);
  for (auto& m : card.hero->moments) m.names = {"a"};
  card.trophies.emplace();
  card.trophies->trophies.resize(2);
  card.classes.emplace(2);
  card.records.emplace();
  card.records->lands_won = {"a"};
  card.guilds.emplace(2);
  card.standing.emplace(TraderStanding{});
  fill_texts(card, text);
  // The code is set after fill_texts, which would otherwise have replaced it with `text`.
  card.code = code;
  card.has_played = true;
  // Block values 0 to 5 give six entries in block_order.
  for (std::uint8_t b = 0; b < 6; ++b) card.block_order.push_back(ProfileBlock{b});
  return card;
}

// A friend online whose every text is `text`, the one on the friend list.
void one_friend(AppState& app, const std::string& code, const std::string& text) {
  // The list is replaced rather than added to, so `code` is the only friend.
  app.social.net.model.friend_list = FriendList{};
  app.social.net.model.friend_list->friends = {FriendEntry{code, text, true, text, text, 3, text}};
}

// That friend, H2LM9X, and a whisper from them.
void whisper_from_friend(AppState& app, const std::string& text) {
  one_friend(app, "H2LM9X", text);
  // The conversation is keyed by the friend's code, which is how the other set-ups find it.
  app.social.net.model.conversations["H2LM9X"] = {ChatLine{"H2LM9X", text, text, kTime, false}};
}

// A friend list of `friends` friends (F0, F1, ...) and `requests` requests,
// every text of it `text`.
FriendList friends_of(const std::string& text, std::size_t friends, std::size_t requests) {
  FriendList list;
  list.friends.resize(friends);
  list.requests.resize(requests);
  fill_texts(list, text);
  // Codes are set after fill_texts so they differ (F0, F1, ...). Otherwise every friend's code
  // would be `text`.
  for (std::size_t i = 0; i < list.friends.size(); ++i) list.friends[i].code = std::string("F").append(std::to_string(i));
  return list;
}

struct Surface {
  const char* name;
  std::function<void(AppState&, const std::string& text)> set_up;
  // What draws: the chat window (with its channels window), the docked
  // boxes, the friends panel or the Brusk Net window.
  enum { Chat, Boxes, Friends, BruskNet } draws;
};

// The guild (see add_guild) with its channel `channel` open in Brusk Net.
Surface guild_page(const char* name, std::uint64_t channel) {
  // `channel` is captured by value, so each surface keeps its own channel id. add_guild opens the
  // guild first, and then the channel page is opened inside it.
  return {name,
          [channel](AppState& app, const std::string& text) {
            add_guild(app.social, text);
            (void)net_client::open_place(app.social.net, PlaceKey::group_channel(channel));
          },
          Surface::BruskNet};
}

// Each entry names a surface, puts `text` into the state that surface shows, and picks what draws
// it.
std::vector<Surface> surfaces() {
  return {
      {"World room rows (message and name)",
       [](AppState& app, const std::string& text) {
         auto& view = app.social.room_views[kWorldRoom];
         view.notice = RoomNotice::clear();
         // The first row carries `text` as its message and the second as its sender name, so both
         // kinds of field are measured.
         view.lines = {RoomLine{1, kTime, "B4N8RT", "Brannoc", std::nullopt, text},
                       RoomLine{2, kTime, "C9VE1P", text, std::nullopt, "hi"}};
         app.social.room_view = kWorldRoom;
       },
       Surface::Chat},
      {"LFG room rows (name note)",
       [](AppState& app, const std::string& text) {
         auto& view = app.social.room_views[kLfgRoom];
         view.notice = RoomNotice::sentence(text);
         view.lines = {RoomLine{1, kTime, "B4N8RT", text, text, text}};
         app.social.room_view = kLfgRoom;
       },
       Surface::Chat},
      {"whisper conversation in the chat window",
       [](AppState& app, const std::string& text) {
         whisper_from_friend(app, text);
         app.social.net.model.conversations["H2LM9X"].push_back(ChatLine{"H2LM9X", text, text, kTime + 1, true});
         open_chat_tab(app.social, "H2LM9X");
       },
       Surface::Chat},
      {"recent chats (whisper previews)",
       [](AppState& app, const std::string& text) {
         app.social.room_view = kNoRoomView;
         app.social.net.model.conversations["H2LM9X"] = {ChatLine{"H2LM9X", text, text, kTime, false}};
         // Here `text` is also the conversation key, so a long key reaches the preview list as
         // well as a long message.
         app.social.net.model.conversations[text] = {ChatLine{text, text, text, kTime, false}};
       },
       Surface::Chat},
      {"chat channels: names, lines and the channels window",
       [](AppState& app, const std::string& text) {
         app.social.channel_list = {ChannelInfo{ChannelKey::private_channel(7), text, text, true, true, false, {text}},
                                    ChannelInfo{ChannelKey::private_channel(9), text, "\xE2\x9A\x94", true, false, true, {}}};
         app.social.chosen_channel = ChannelKey::private_channel(7);
         app.social.channel_lines = {{ChannelKey::private_channel(7), {ChatLine{"B4N8RT", text, text, kTime, false}}}};
         app.social.channels_window_open = true;
         app.social.channel_status_text = text;
       },
       Surface::Chat},
      {"docked whisper boxes",
       [](AppState& app, const std::string& text) {
         whisper_from_friend(app, text);
         open_chat_tab(app.social, "H2LM9X");
       },
       Surface::Boxes},
      {"friends panel (names, activities, requests)",
       [](AppState& app, const std::string& text) {
         FriendList list = friends_of(text, 3, 2);
         // Only the first friend is online, so both online and offline rows draw.
         list.friends[0].online = true;
         app.social.net.model.friend_list = list;
         app.social.net.model.own_code = text;
       },
       Surface::Friends},
      {"Brusk Net whisper",
       [](AppState& app, const std::string& text) {
         whisper_from_friend(app, text);
         (void)net_client::open_place(app.social.net, PlaceKey::whispers("H2LM9X"));
       },
       Surface::BruskNet},
      {"Brusk Net whispers list, friends page, own plate and notices",
       [](AppState& app, const std::string& text) {
         app.social.net.model.friend_list = friends_of(text, 2, 1);
         app.social.net.model.own_name = text;
         app.social.net.model.status_text = text;
         app.social.net.model.conversations["F0"] = {ChatLine{"F0", text, text, kTime, false}};
         app.social.net.talk.notices = {net_client::MentionNotice{GroupKey{41, GroupKind::Guild}, "guild-mention:41", text},
                                        net_client::ChatInviteNotice{text, ChannelKey::private_channel(3)}};
         app.social.net.talk.notices_open = true;
         (void)net_client::open_place(app.social.net, PlaceKey::whispers(""));
       },
       Surface::BruskNet},
      {"Brusk Net friends page",
       [](AppState& app, const std::string& text) {
         app.social.net.model.friend_list = friends_of(text, 2, 1);
         app.brusk_net.friend_code_field = text;
         (void)net_client::open_place(app.social.net, PlaceKey::of(PlaceKey::Friends));
       },
       Surface::BruskNet},
      guild_page("guild channel: lines, names, topic, members", 1),
      guild_page("guild rules", 2),
      guild_page("guild party board", 3),
      guild_page("guild events", 4),
      guild_page("guild hero moments", 5),
      {"player profile: name, motto and every block",
       [](AppState& app, const std::string& text) {
         one_friend(app, "P1ABCD", text);
         app.social.net.talk.profile_cache["P1ABCD"] = full_card("P1ABCD", text);
         app.social.net.talk.profile_codes = {"P1ABCD"};
         (void)net_client::open_place(app.social.net, PlaceKey::profile("P1ABCD"));
       },
       Surface::BruskNet},
      {"own profile and its editor (the motto as the service gave it)",
       [](AppState& app, const std::string& text) {
         app.social.net.model.own_code = "ME1234";
         OwnProfileReply own;
         // Blocks and both text lists are given entries first, because fill_texts does not add
         // elements.
         own.blocks = {ProfileBlock{0}, ProfileBlock{1}};
         own.last_texts = {"a"};
         own.texts = {"a"};
         fill_texts(own, text);
         own.card = full_card("ME1234", text);
         app.social.net.talk.profile_page_record = own;
         app.social.net.talk.profile_extra = full_card("ME1234", text);
         app.social.net.talk.profile_cache["ME1234"] = full_card("ME1234", text);
         (void)net_client::open_place(app.social.net, PlaceKey::of(PlaceKey::MyProfile));
       },
       Surface::BruskNet},
  };
}

struct Drawn {
  // `most` is the peak over every list and every frame, while `total` is overwritten each frame.
  int most = 0;   // in any one list, any frame
  int total = 0;  // of the last frame
};

Drawn draw(const Surface& s, const std::string& text) {
  // The headless context takes kScreen's far corner as its size, 1280 by 800.
  auto ctx = look::UiContext::headless({kScreen.max.x, kScreen.max.y});
  look::install_fonts(*ctx);
  AppState app;
  // The ends of the workers' channels: the rooms show while a rooms thread
  // would answer.
  auto [link_sender, link_receiver] = net_client::RequestChannel::make();
  // The receiver and sender ends not handed to app stay alive in this scope until draw returns.
  auto [command_sender, command_receiver] = RoomCommands::make();
  auto [event_sender, event_receiver] = RoomEvents::make();
  app.social.link_sender.emplace(std::move(link_sender));
  app.social.rooms_sender.emplace(std::move(command_sender));
  app.social.rooms_receiver.emplace(std::move(event_receiver));
  // Fresh worker state gives the room views that the chat surfaces' set-ups index, such as
  // kWorldRoom and kLfgRoom.
  app.social.room_views = new_social_worker_state();
  app.social.link_connected = true;
  app.social.net.talk.connected = true;
  // A default own code is set before set_up, so set-ups that set their own code (the friends
  // panel, the own profile) override it.
  if (app.social.net.model.own_code.empty()) app.social.net.model.own_code = "ME1234";
  s.set_up(app, text);
  // The window is opened after set_up, so a set-up's open_place calls act on a closed window.
  if (s.draws == Surface::BruskNet) app.social.brusk_net_open = true;
  Drawn out;
  double time = 0;
  // Four frames are drawn. The vertex peak is kept across all of them, and only the last frame's
  // total is returned.
  for (int i = 0; i < 4; ++i) {
    // Time moves by 1/60 s per frame: about 0.0167, 0.0333, 0.05 and 0.0667.
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, {-1, -1}, false);
    look::Area ui(*ctx);
    switch (s.draws) {
      case Surface::Chat:
        chat_window(app, ui, kChatRect, app.look);
        chat_channels_window(app, ui, kPage);
        break;
      case Surface::Boxes: chat_composer(app, ui, {{20, 100}, {960, 780}}); break;
      case Surface::Friends:
        // The friends panel is drawn in a 240 by 600 child at (1000, 120), and its Area is built
        // inside that child so it lays out within the column.
        ImGui::SetCursorScreenPos({1000, 120});
        ImGui::BeginChild("column", {240, 600}, false, ImGuiWindowFlags_NoBackground);
        {
          look::Area inside(*ctx);
          friends_panel(app, inside, app.look);
        }
        ImGui::EndChild();
        break;
      case Surface::BruskNet: brusk_net_frame(app, *ctx, kScreen); break;
    }
    // The frame is ended before vertices_of, because the draw data read there comes from the ended
    // frame.
    ctx->end_frame();
    const Vertices v = vertices_of(*ctx);
    out.most = std::max(out.most, v.most);
    out.total = v.total;
  }
  return out;
}

// Every surface, paired with its draw, goes to the shared long-text helper, which supplies the
// texts and checks the counts that draw returns.
TEST(OutsideTexts, EverySocialSurfaceDrawsAHundredThousandCharactersWellWithinTheVertexLimit) {
  look::testing::expect_long_texts_drawn_within_limit(
      surfaces(), [](const Surface& c, const std::string& text) { return draw(c, text); });
}

}  // namespace
}  // namespace brusk::app::social
