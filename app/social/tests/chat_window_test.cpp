// The chat surfaces drawn in a toolkit context of their own, driven by the
// context's pointer and keys: what they show, what a click or Enter changes,
// and the exact bytes of every message they send.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "app/launcher_app.h"
#include "app/social/chat_boxes.h"
#include "app/social/chat_window.h"
#include "app/social/friends_panel.h"
#include "app/social/poll.h"
#include "app/social/sample_friends.h"
#include "app/social/tests/drawn_pictures.h"
#include "app/social/workers.h"
#include "app/tests/journey.h"
#include "brusk-net-client/link_thread.h"
#include "brusk-net-client/tests/stand_in.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"

namespace brusk::app::social {
namespace {

using namespace protocol;
namespace fs = std::filesystem;

constexpr int kEnter = 13, kEscape = 27, kBackspace = 8;

struct Screen {
  std::unique_ptr<look::UiContext> ctx = look::UiContext::headless({1280, 760});
  double time = 0;
  Screen() {
    look::install_fonts(*ctx);
    ImGui::SetCurrentContext(ctx->imgui());
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    io.KeyMap[ImGuiKey_Escape] = kEscape;
    io.KeyMap[ImGuiKey_Backspace] = kBackspace;
  }
  std::function<void(look::Area&)> draw;

  void frame(ImVec2 mouse = {-1, -1}, bool down = false, std::vector<int> keys = {}, std::string text = {}) {
    ImGui::SetCurrentContext(ctx->imgui());
    ImGuiIO& io = ImGui::GetIO();
    for (bool& k : io.KeysDown) k = false;
    for (int k : keys) io.KeysDown[k] = true;
    if (!text.empty()) io.AddInputCharactersUTF8(text.c_str());
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, mouse, down);
    look::Area area(*ctx);
    draw(area);
    ctx->end_frame();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
  const look::WidgetRecord* widget(std::string_view label) const {
    for (const auto& r : ctx->widgets())
      if (r.label == label) return &r;
    return nullptr;
  }
  std::vector<const look::WidgetRecord*> all(std::string_view label) const {
    std::vector<const look::WidgetRecord*> out;
    for (const auto& r : ctx->widgets())
      if (r.label == label) out.push_back(&r);
    return out;
  }
  void click_at(ImVec2 at) {
    for (bool down : {false, false, true, false}) frame(at, down);
  }
  void click(std::string_view label) {
    settle();
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    click_at(w->rect.center());
  }
  void right_click(std::string_view label) {
    settle();
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    const ImVec2 at = w->rect.center();  // the record goes with the next frame
    ImGui::SetCurrentContext(ctx->imgui());
    frame(at);
    ImGui::GetIO().MouseDown[1] = true;
    frame(at);
    ImGui::GetIO().MouseDown[1] = false;
    frame(at);
  }
  // Clicks into a text field found by its hint, types and presses Enter.
  void type_and_enter(std::string_view hint, const std::string& text) {
    click(hint);
    frame({-1, -1}, false, {}, text);
    frame({-1, -1}, false, {kEnter});
    frame();
    frame();
  }
};

struct Link {
  std::optional<net_client::RequestChannel::Receiver> requests;
  std::optional<RoomCommands::Receiver> commands;
  std::optional<RoomEvents::Sender> events;
  explicit Link(SocialState& s, bool rooms = true) {
    auto [ls, lr] = net_client::RequestChannel::make();
    s.link_sender.emplace(std::move(ls));
    requests.emplace(std::move(lr));
    if (rooms) {
      auto [cs, cr] = RoomCommands::make();
      auto [es, er] = RoomEvents::make();
      s.rooms_sender.emplace(std::move(cs));
      s.rooms_receiver.emplace(std::move(er));
      commands.emplace(std::move(cr));
      events.emplace(std::move(es));
      s.room_views = new_social_worker_state();
    }
  }
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    while (auto m = requests->try_receive()) out.push_back(basics::hex_lower(write_client_message(*m)));
    return out;
  }
};

const look::Rect kChatRect{{340, 390}, {970, 740}};
const look::Rect kPage{{12, 60}, {1268, 745}};

struct ChatScreen : Screen {
  AppState app;
  basics::testing::TempDir dir;
  basics::testing::ScopedEnv root{"BRUSK_USER_ROOT", dir.path.string()};
  ChatScreen() {
    draw = [this](look::Area& ui) {
      chat_window(app, ui, kChatRect, app.look);
      // A window standing over the page, brought to the front each frame as
      // the music player's are.
      ImGui::SetNextWindowPos({300, 300});
      ImGui::SetNextWindowSize({400, 120});
      ImGui::Begin("over-the-page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoFocusOnAppearing);
      ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
      ImGui::End();
      chat_channels_window(app, ui, kPage);
    };
  }
};

TEST(ChatWindow, TheWorldRoomTakesALineAndRefusesASecondWhileSending) {
  ChatScreen c;
  Link link(c.app.social);
  c.settle();
  for (const char* label : {"+ Channels", "World", "LFG", "Chat settings", "Emoji"})
    EXPECT_NE(c.widget(label), nullptr) << label;
  EXPECT_TRUE(c.widget("World")->selected);
  // Until the rooms thread answers, the room says it is connecting.
  EXPECT_NE(c.widget("Connecting\xE2\x80\xA6"), nullptr);
  c.app.social.room_views[kWorldRoom].notice = RoomNotice::clear();
  c.type_and_enter("Write to World", "hello there");
  EXPECT_EQ(link.commands->try_receive(), (RoomCommand{"hello there", kWorldRoom}));
  EXPECT_EQ(c.app.social.room_pending.at(kWorldRoom), "hello there");
  c.type_and_enter("Sending\xE2\x80\xA6", "second");
  EXPECT_FALSE(link.commands->try_receive().has_value());
  EXPECT_EQ(c.app.social.room_drafts.at(kWorldRoom), "second");
  EXPECT_EQ(c.app.social.room_errors.at(kWorldRoom), "Sending the last line\xE2\x80\xA6");

  // LFG, then a private channel: the channel is opened with line 0.
  c.click("LFG");
  EXPECT_EQ(c.app.social.room_view, kLfgRoom);
  c.app.social.channel_list = {ChannelInfo{ChannelKey::private_channel(7), "Raiders", "\xE2\x9A\x94", true, true, false, {}}};
  c.click("Raiders");
  EXPECT_EQ(c.app.social.chosen_channel, ChannelKey::private_channel(7));
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0a070207" "00"}));
  EXPECT_TRUE(c.app.social.channel_request_time.has_value());
  c.app.social.link_connected = true;
  c.type_and_enter("Write to channel", "gate at nine");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0a080207" "0c" + basics::hex_lower(std::string("gate at nine"))}));
  // The box keeps the line until the service's echo comes back.
  EXPECT_EQ(*find_by_key(c.app.social.channel_drafts, ChannelKey::private_channel(7)), "gate at nine");
  c.settle();
  EXPECT_NE(c.widget("You: gate at nine"), nullptr);
  EXPECT_EQ(c.widget("Not delivered"), nullptr);
  // The link drops first: the channel says the line was not delivered.
  apply_link_event(c.app.social, net_client::LinkDisconnected{"Brusk Net dropped the link."}, MonoClock::now());
  c.settle();
  EXPECT_NE(c.widget("You: gate at nine"), nullptr);
  EXPECT_NE(c.widget("Not delivered"), nullptr);
  // Its words stay with the row, sent again from there: the box lets them
  // go, so that Enter in it cannot send the line a second time.
  const std::string* draft = find_by_key(c.app.social.channel_drafts, ChannelKey::private_channel(7));
  EXPECT_TRUE(!draft || draft->empty()) << *draft;
}

// A private channel's line stays in its box until its echo; meanwhile the
// box says "Sending…" beside the words and Enter sends nothing more. Words
// changed go at once.
TEST(ChatWindow, AChannelLineOnItsWayIsSentOnceByTwoEnters) {
  ChatScreen c;
  Link link(c.app.social, false);
  SocialState& s = c.app.social;
  const ChannelKey raiders = ChannelKey::private_channel(7);
  s.channel_list = {ChannelInfo{raiders, "Raiders", "\xE2\x9A\x94", true, true, false, {}}};
  s.chosen_channel = raiders;
  s.link_connected = true;
  auto post = [&](const std::string& text) {
    return basics::hex_lower(write_client_message(channel_request(SayInChannel{raiders, text})));
  };
  auto enter = [&] {
    c.frame({-1, -1}, false, {kEnter});
    c.frame();
    c.frame();
  };
  c.type_and_enter("Write to channel", "gate at nine");
  EXPECT_EQ(link.sent(), std::vector<std::string>{post("gate at nine")});
  c.settle();
  EXPECT_NE(c.widget("Sending\xE2\x80\xA6"), nullptr);
  enter();
  EXPECT_TRUE(link.sent().empty());
  EXPECT_EQ(*find_by_key(s.channel_drafts, raiders), "gate at nine");
  c.settle();
  EXPECT_EQ(c.all("You: gate at nine").size(), 1u);
  EXPECT_NE(c.widget("Sending\xE2\x80\xA6"), nullptr);
  // Other words are a line of their own, not on its way yet.
  c.frame({-1, -1}, false, {}, " sharp");
  c.settle();
  EXPECT_EQ(c.widget("Sending\xE2\x80\xA6"), nullptr);
  enter();
  EXPECT_EQ(link.sent(), std::vector<std::string>{post("gate at nine sharp")});
  EXPECT_EQ(outbox_channel(s.outbox, raiders).size(), 2u);
}

// A refused line's sentence is about the line in the box: it goes when the
// player changes the line (as it goes when a line is sent).
TEST(ChatWindow, ARefusedLinesSentenceGoesWhenTheDraftChanges) {
  const std::string refused = "A line is 1-240 characters, without '|'.";
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::string typed;
    bool still_shown;
  };
  const Case cases[] = {
      {"a letter typed", {}, "x", false},
      {"the draft emptied", {kBackspace, kBackspace, kBackspace}, "", false},
      {"nothing changed", {}, "", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ChatScreen c;
    Link link(c.app.social);
    c.app.social.room_views[kWorldRoom].notice = RoomNotice::clear();
    c.settle();
    c.type_and_enter("Write to World", "a|b");
    EXPECT_FALSE(link.commands->try_receive().has_value());
    EXPECT_EQ(c.app.social.room_drafts.at(kWorldRoom), "a|b");
    c.frame();
    ASSERT_NE(c.widget(refused), nullptr);
    // Back into the box, as the player clicks it to put the line right.
    c.click("Write to World");
    for (int key : k.keys) {
      c.frame({-1, -1}, false, {key});
      c.frame();
    }
    if (!k.typed.empty()) c.frame({-1, -1}, false, {}, k.typed);
    c.frame();
    c.frame();
    EXPECT_EQ(c.widget(refused) != nullptr, k.still_shown) << c.app.social.room_drafts.at(kWorldRoom);
  }
}

// "Sending the last line…" is about the line on its way, not the one in the
// box: it stays while the player edits, until that line is posted or fails.
TEST(ChatWindow, SendingTheLastLineStaysUntilTheLineOnItsWayIsAnswered) {
  const std::string sending = "Sending the last line\xE2\x80\xA6";
  for (const bool posted : {true, false}) {
    SCOPED_TRACE(posted ? "posted" : "failed");
    ChatScreen c;
    Link link(c.app.social);
    c.app.social.room_views[kWorldRoom].notice = RoomNotice::clear();
    c.settle();
    c.type_and_enter("Write to World", "first");
    c.type_and_enter("Sending\xE2\x80\xA6", "second");
    c.frame({-1, -1}, false, {}, " and more");
    c.frame({-1, -1}, false, {kBackspace});
    c.settle();
    EXPECT_EQ(c.app.social.room_drafts.at(kWorldRoom), "second and mor");
    EXPECT_NE(c.widget(sending), nullptr);
    if (posted) link.events->send(LineSentEvent{"first", 9, kWorldRoom});
    else link.events->send(LineFailedEvent{"first", "The World room did not answer.", kWorldRoom});
    apply_room_events(c.app.social);
    c.settle();
    EXPECT_EQ(c.widget(sending), nullptr);
    EXPECT_EQ(c.app.social.room_drafts.at(kWorldRoom), "second and mor");
  }
}

TEST(ChatWindow, RoomLinesShowTheirSenderAndAClickableParty) {
  ChatScreen c;
  Link link(c.app.social);
  c.app.social.net.model.own_code = "ME";
  auto& view = c.app.social.room_views[kWorldRoom];
  view.notice = RoomNotice::clear();
  const std::string party = "listen-together:" + std::string(32, 'c');
  view.lines = {RoomLine{1, 1'700'000'000, "B1", "Brannoc", std::nullopt, "join " + party + " now \xF0\x9F\x98\x80"},
                RoomLine{2, 1'700'000'100, "ME", "Rook", std::nullopt, "on my way"}};
  c.click(party);
  EXPECT_EQ(c.app.social.together_link_clicked, party);
  // Copy puts the room's text on the clipboard, the player's own line as "You".
  c.app.social.prefs.reading.timestamps = false;
  c.click("Chat settings");
  c.click("Window");
  c.click("Copy");
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), "Brannoc: join " + party + " now \xF0\x9F\x98\x80\nYou: on my way");
}

TEST(ChatWindow, AConversationSendsWhispersAndCloses) {
  ChatScreen c;
  Link link(c.app.social);
  open_chat_tab(c.app.social, "A1");
  c.type_and_enter("Not connected: messages can't be sent", "are you there");
  EXPECT_TRUE(link.sent().empty());
  EXPECT_EQ(c.app.social.chat_tabs.back().draft, "are you there");  // kept while offline
  c.app.social.link_connected = true;
  c.app.social.net.model.own_code = "ME";
  c.app.social.net.model.error_code = 6;
  c.click_at({5, 5});  // the box lets go of its text before it is emptied here
  c.app.social.chat_tabs.back().draft.clear();
  c.type_and_enter("Write a message", "on my way");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0502" + basics::hex_lower(std::string("A1")) + "09" +
                                                   basics::hex_lower(std::string("on my way"))}));
  EXPECT_EQ(c.app.social.net.model.error_code, 255);
  c.click("Close");
  EXPECT_TRUE(c.app.social.chat_tabs.empty());
  c.settle();
  // With no tab left and no room shown: Recent chats.
  EXPECT_EQ(c.app.social.room_view, kNoRoomView);
  EXPECT_NE(c.widget("No chats yet."), nullptr);
}

TEST(ChatWindow, TheEmojiPickerInsertsIntoTheDraftAndKeepsFavourites) {
  ChatScreen c;
  Link link(c.app.social);
  c.app.social.room_views[kWorldRoom].notice = RoomNotice::clear();
  c.click("Emoji");
  ASSERT_TRUE(c.app.social.emoji_picker_open);
  c.settle();
  EXPECT_NE(c.widget("Smileys & Emotion"), nullptr);
  c.click(":grinning: grinning face");
  EXPECT_EQ(c.app.social.room_drafts[kWorldRoom], "\xF0\x9F\x98\x80");
  c.right_click(":grinning: grinning face");
  EXPECT_EQ(c.app.social.prefs.emoji_favorites, (std::vector<std::string>{"1f600"}));
  EXPECT_TRUE(fs::exists(c.dir.path / "Launcher" / "launcher-chat.json"));
  c.click("Favorites");
  c.settle();
  EXPECT_NE(c.widget(":grinning: grinning face"), nullptr);
  // Escape closes it.
  c.frame({-1, -1}, false, {kEscape});
  EXPECT_FALSE(c.app.social.emoji_picker_open);
}

// A row of one word of 1,500 characters between two short ones, in the
// World room and in a whisper: the word goes on over as many lines as it
// needs, each as wide as the row, and the word after it follows on.
TEST(ChatWindow, AWordLongerThanItsRowGoesOnOverLines) {
  const std::string word(1'500, 'W');
  const std::string text = "see " + word + " after";
  for (const bool whisper : {false, true}) {
    ChatScreen c;
    Link link(c.app.social);
    if (whisper) {
      c.app.social.net.model.conversations["H2LM9X"] = {ChatLine{"H2LM9X", "Hollis", text, 1'700'000'000, false}};
      open_chat_tab(c.app.social, "H2LM9X");
    } else {
      auto& view = c.app.social.room_views[kWorldRoom];
      view.notice = RoomNotice::clear();
      view.lines = {RoomLine{1, 1'700'000'000, "B4N8RT", "Brannoc", std::nullopt, text}};
      c.app.social.room_view = kWorldRoom;
    }
    c.ctx->set_record_texts(true);
    c.settle();
    std::vector<const look::TextRecord*> lines;
    const look::TextRecord* after = nullptr;
    for (const auto& t : c.ctx->texts()) {
      if (t.text.starts_with("WWW")) lines.push_back(&t);
      if (t.text == "after") after = &t;
    }
    // The feed keeps to its end: its last lines show, more than a few.
    ASSERT_GE(lines.size(), 4u) << whisper;
    ASSERT_NE(after, nullptr) << whisper;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i]->rect.max.x, kChatRect.max.x - 16) << whisper << " " << i;
      if (i > 0) {
        EXPECT_GT(lines[i]->rect.min.y, lines[i - 1]->rect.min.y) << whisper << " " << i;
      }
      // Every line but the last is full: it ends within a letter of the row's end.
      if (i > 0 && i + 1 < lines.size()) {
        EXPECT_LT(lines[i]->rect.min.x, kChatRect.min.x + 40) << whisper << " " << i;
        EXPECT_GT(lines[i]->rect.max.x, kChatRect.max.x - 60) << whisper << " " << i;
      }
    }
    EXPECT_GE(after->rect.min.y, lines.back()->rect.min.y) << whisper;
  }
}

// A row the room left out stands between the rows around it, where it was.
TEST(ChatWindow, ARowLeftOutIsToldWhereItStood) {
  ChatScreen c;
  Link link(c.app.social);
  auto& view = c.app.social.room_views[kWorldRoom];
  view.notice = RoomNotice::clear();
  view.lines = {RoomLine{1, 1'700'000'000, "B4N8RT", "Brannoc", std::nullopt, "before"},
                RoomLine{3, 1'700'000'100, "C9VE1P", "Corvane", std::nullopt, "later"}};
  view.left_out = {2};
  c.app.social.room_view = kWorldRoom;
  c.ctx->set_record_texts(true);
  c.settle();
  const auto* notice = c.widget("A line too long to show was left out.");
  ASSERT_NE(notice, nullptr);
  const look::TextRecord *before = nullptr, *later = nullptr;
  for (const auto& t : c.ctx->texts()) {
    if (t.text == "before") before = &t;
    if (t.text == "later") later = &t;
  }
  ASSERT_TRUE(before && later);
  EXPECT_GE(notice->rect.min.y, before->rect.max.y - 1);
  EXPECT_LE(notice->rect.max.y, later->rect.min.y + 1);
}

// A picked emoji goes to the draft of the conversation on screen, not to
// whichever tab happens to be last.
TEST(ChatWindow, APickedEmojiGoesToTheConversationShown) {
  SocialState s;
  open_chat_tab(s, "A1");
  open_chat_tab(s, "B2");
  ChatView shown;
  shown.kind = ChatView::Conversation;
  shown.code = "A1";
  EXPECT_TRUE(insert_picked_emoji(s, shown, "\xF0\x9F\x91\x8D"));
  EXPECT_EQ(s.chat_tabs[0].draft, "\xF0\x9F\x91\x8D");
  EXPECT_EQ(s.chat_tabs[1].draft, "");
  // A conversation whose tab is gone takes nothing.
  shown.code = "C3";
  EXPECT_FALSE(insert_picked_emoji(s, shown, "\xF0\x9F\x91\x8D"));
  EXPECT_EQ(s.chat_tabs[1].draft, "");
}

TEST(ChatWindow, OptionsChangeTheSettingsAndSaveThem) {
  ChatScreen c;
  c.click("Chat settings");
  ASSERT_TRUE(c.app.social.chat_menu_open);
  c.settle();
  // Reading first, its rows in order.
  std::vector<float> ys;
  for (const char* title : {"Text size", "Show time beside messages", "Fade old messages", "Time before fading",
                            "Hide swear words"}) {
    const auto* w = c.widget(title);
    ASSERT_NE(w, nullptr) << title;
    ys.push_back(w->rect.min.y);
  }
  EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
  EXPECT_EQ(c.widget("Name color"), nullptr);
  c.settle();
  c.click_at(c.all("+").at(0)->rect.center());
  EXPECT_EQ(c.app.social.prefs.reading.font_size, 14);
  const fs::path file = c.dir.path / "Launcher" / "launcher-chat.json";
  EXPECT_EQ(load_chat_settings(file).reading.font_size, 14);
  c.click("My text");
  c.click("Name Sky");
  EXPECT_EQ(c.app.social.prefs.look.name_color, "80cfff");
  EXPECT_EQ(load_chat_settings(file).look.name_color, "80cfff");
  c.click("Window");
  c.settle();
  EXPECT_NE(c.widget("Background strength"), nullptr);
  EXPECT_NE(c.widget("Clear recent messages"), nullptr);
  c.click("60%");
  EXPECT_EQ(c.app.social.prefs.window.opacity, 0.8f);
  // A frame that changes nothing writes nothing.
  fs::remove(file);
  c.settle();
  EXPECT_FALSE(fs::exists(file));
}

TEST(ChatWindow, TheChannelsWindowAnswersInvitationsAndEdits) {
  ChatScreen c;
  Link link(c.app.social);
  c.app.social.link_connected = true;
  c.app.social.channel_list = {ChannelInfo{ChannelKey::world(), "World", "x", true, false, false, {}},
                               ChannelInfo{ChannelKey::private_channel(9), "Night watch", "x", true, false, true, {}}};
  c.app.social.channel_status_text = "old";
  c.click("+ Channels");
  EXPECT_TRUE(c.app.social.channels_window_open);
  EXPECT_TRUE(c.app.social.channel_status_text.empty());
  c.settle();
  {
    // Opened from the chat card at the foot of the page, it stays whole
    // inside the page, in front of the windows standing over the page.
    const ImGuiWindow* w = ImGui::FindWindowByName("Chat channels");
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->Pos.x, kPage.min.x);
    EXPECT_GE(w->Pos.y, kPage.min.y);
    EXPECT_LE(w->Pos.x + w->Size.x, kPage.max.x);
    EXPECT_LE(w->Pos.y + w->Size.y, kPage.max.y) << "bottom at " << w->Pos.y + w->Size.y << " of " << kPage.max.y;
    const ImGuiWindow* over = ImGui::FindWindowByName("over-the-page");
    ASSERT_NE(over, nullptr);
    const auto& order = GImGui->Windows;
    EXPECT_GT(order.index_from_ptr(std::find(order.begin(), order.end(), w)),
              order.index_from_ptr(std::find(order.begin(), order.end(), over)));
  }
  EXPECT_EQ(c.widget("Leave"), nullptr);  // not for World
  c.click("Accept");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0a04020901"}));
  c.click("Show button");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0a060000"}));  // World's button off
  {
    // A friend's name is shown whole in the invite list, "##" and all, and
    // a click on the name ticks that friend.
    protocol::FriendList list;
    protocol::FriendEntry e;
    e.code = "Q9ZZ1A";
    e.name = "Ash##Vale";
    list.friends.push_back(e);
    c.app.social.net.model.friend_list = list;
    c.click("Ash##Vale");
    EXPECT_EQ(c.app.social.channel_editor_invitees, (std::vector<std::string>{"Q9ZZ1A"}));
    c.settle();
    ASSERT_NE(c.widget("Ash##Vale"), nullptr);
    EXPECT_TRUE(c.widget("Ash##Vale")->selected);
    c.click("Ash##Vale");
    EXPECT_TRUE(c.app.social.channel_editor_invitees.empty());
  }
  // A new channel: the button waits for a valid name.
  c.settle();
  EXPECT_FALSE(c.widget("Create and invite")->enabled);
  c.type_and_enter("Channel name", "  Raiders ");
  c.click("Create and invite");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0a0107" + basics::hex_lower(std::string("Raiders")) + "04" +
                                                   basics::hex_lower(std::string(kSpeechBalloon)) + "00"}));
  c.frame({-1, -1}, false, {kEscape});
  EXPECT_FALSE(c.app.social.channels_window_open);
}

struct FriendsScreen : Screen {
  AppState app;
  FriendsScreen() {
    draw = [this](look::Area& ui) {
      ImGui::SetCursorScreenPos({1000, 120});
      ImGui::BeginChild("column", {240, 480}, false, ImGuiWindowFlags_NoBackground);
      look::Area inside(*ctx);
      friends_panel(app, inside, app.look);
      ImGui::EndChild();
      (void)ui;
    };
  }
};

TEST(FriendsPanel, SampleFriendsByGroupWithTheirActions) {
  FriendsScreen f;
  seed_sample_friends(f.app.social);
  Link link(f.app.social, false);
  f.app.social.net.model.friend_list->requests = {TextPair{"w8rn4e", "Wren"}};
  f.settle();
  std::vector<std::string> order;
  for (const auto& r : f.ctx->widgets())
    if (r.label.find("\xE2\x80\x94") != std::string::npos) order.push_back(r.label);
  EXPECT_EQ(order, (std::vector<std::string>{"REQUESTS \xE2\x80\x94 1", "FAVORITES \xE2\x80\x94 2", "IN A BRUSK \xE2\x80\x94 1",
                                             "ONLINE \xE2\x80\x94 1", "OFFLINE \xE2\x80\x94 1"}));
  EXPECT_NE(f.widget("K7Q2WD"), nullptr);  // the own code while connected
  f.click("Accept");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0301" "06" + basics::hex_lower(std::string("W8RN4E"))}));
  f.click("Favorite Corvane");
  EXPECT_FALSE(f.app.social.net.model.favourites.contains("C9VE1P"));
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0305" "06" + basics::hex_lower(std::string("C9VE1P"))}));
  f.click("Brannoc");
  ASSERT_EQ(f.app.social.chat_tabs.size(), 1u);
  EXPECT_EQ(f.app.social.chat_tabs[0].code, "B4N8RT");
  f.right_click("Mirelle");
  f.click("Remove friend");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0303" "06" + basics::hex_lower(std::string("M5TS3K"))}));
  f.click("Add a friend");
  EXPECT_TRUE(f.app.friends_panel.add_box_open);
  f.type_and_enter("Friend code", " q9zz1a ");
  EXPECT_EQ(link.sent(), (std::vector<std::string>{"0300" "06" + basics::hex_lower(std::string("Q9ZZ1A"))}));
  EXPECT_FALSE(f.app.friends_panel.add_box_open);
  f.click("Open Brusk Net");
  EXPECT_TRUE(f.app.social.brusk_net_open);
}

TEST(FriendsPanel, AnEmptyListSaysSoAndAnErrorShowsInRed) {
  FriendsScreen f;
  f.app.social.net.model.friend_list = FriendList{};
  f.app.social.net.model.error_code = 3;
  f.settle();
  EXPECT_NE(f.widget("No friends yet."), nullptr);
  EXPECT_NE(f.widget("No player has that friend code."), nullptr);
  EXPECT_EQ(f.widget("K7Q2WD"), nullptr);
}

// Home's friends column with a request and a friend of the same name: the
// request row draws the name on one line before Accept, cut with "…" where
// it is too long (its line feeds and tabs drawn as spaces), and the friend
// row's square without a picture shows the initials: the first two letters,
// or for a name without any its first two emoji, as pictures inside the
// square. Judged by the texts and pictures the frame drew.
TEST(FriendsPanel, RequestRowNamesStayOnOneLineAndInitialsOfEmojiArePictures) {
  const std::string fire = "\xF0\x9F\x94\xA5";
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    const char* what;
    std::string name;
    bool cut;              // too long for the request row
    std::string initials;  // letters, or empty: two fire pictures
  };
  const Case cases[] = {
      {"short", "Hollis", false, "HO"},
      {"line feeds and tabs", "Wren\nsecond line\tafter tab\nthird\tline end", true, "WR"},
      {"long", std::string(300, 'L'), true, "LL"},
      {"emoji only", fire + fire + fire, false, ""},
      {"many emoji", [&] { std::string n; for (int i = 0; i < 40; ++i) n += fire; return n; }(), true, ""},
      {"letters after emoji", fire + " 9lives", false, "9L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FriendsScreen f;
    f.ctx->set_record_texts(true);
    f.app.emoji.content_location = BRUSK_SOURCE_DIR "/app/social/tests/game";
    f.app.social.net.model.friend_list = FriendList{};
    f.app.social.net.model.friend_list->friends = {FriendEntry{"H1", c.name, true, {}, {}, 0, {}}};
    f.app.social.net.model.friend_list->requests = {TextPair{"R1", c.name}};
    f.settle();
    const auto* accept = f.widget("Accept");
    const auto* row = f.widget(c.name);
    ASSERT_NE(accept, nullptr);
    ASSERT_NE(row, nullptr);

    // The request row: every text left of Accept on its line, one line.
    const look::Rect band{{row->rect.min.x, accept->rect.min.y - 2}, {accept->rect.min.x, accept->rect.max.y + 2}};
    // What stands on the row's line (the headings above and below it
    // reach into the band).
    const auto on_line = [&](const look::Rect& r) {
      return r.intersects(band) && r.center().y > accept->rect.min.y && r.center().y < accept->rect.max.y;
    };
    std::vector<const look::TextRecord*> texts;
    for (const auto& t : f.ctx->texts())
      if (on_line(t.rect)) texts.push_back(&t);
    std::vector<look::Rect> pictures;
    for (const auto& p : f.ctx->pictures())
      if (on_line(p.rect)) pictures.push_back(p.rect);
    ASSERT_FALSE(texts.empty() && pictures.empty()) << "the request's name is not drawn";
    std::string drawn;
    for (const auto* t : texts) {
      EXPECT_GE(t->rect.min.x, band.min.x - 0.5f) << t->text;
      EXPECT_LE(t->rect.max.x, band.max.x + 0.5f) << t->text << " runs under Accept";
      EXPECT_NEAR(t->rect.center().y, accept->rect.center().y, 3) << t->text << " off the row's line";
      EXPECT_EQ(t->text.find('\n'), std::string::npos) << t->text;
      EXPECT_EQ(t->text.find(fire), std::string::npos) << "an emoji drawn as characters";
      drawn += t->text;
    }
    for (const auto& p : pictures) {
      EXPECT_LE(p.max.x, band.max.x + 0.5f);
      EXPECT_NEAR(p.center().y, accept->rect.center().y, 3);
    }
    EXPECT_EQ(drawn.ends_with(ellipsis), c.cut) << drawn;
    if (!c.cut && c.initials == "HO") {
      EXPECT_EQ(drawn, c.name);
    }

    // The friend row's square: left of the name, which starts 48 points in.
    const look::Rect square{row->rect.min, {row->rect.min.x + 50, row->rect.max.y}};
    std::vector<std::string> letters;
    for (const auto& t : f.ctx->texts())
      if (t.rect.intersects(square)) letters.push_back(t.text);
    std::vector<look::Rect> emoji;
    for (const auto& p : f.ctx->pictures())
      if (p.rect.intersects(square)) emoji.push_back(p.rect);
    if (c.initials.empty()) {
      EXPECT_TRUE(letters.empty()) << letters.front();
      ASSERT_EQ(emoji.size(), 2u) << "two emoji pictures in the square";
      EXPECT_LE(emoji[0].max.x, emoji[1].min.x + 0.5f) << "the two emoji overlap";
      for (const auto& p : emoji) {
        EXPECT_TRUE(p.min.x >= square.min.x && p.max.x <= square.max.x && p.min.y >= square.min.y &&
                    p.max.y <= square.max.y);
        EXPECT_NEAR(p.center().y, row->rect.center().y, 1.5f);
        EXPECT_GE(p.width(), 10.0f) << "too small to be seen";
      }
    } else {
      EXPECT_EQ(letters, std::vector<std::string>{c.initials});
      EXPECT_TRUE(emoji.empty());
    }
  }
}

TEST(ChatBoxes, BoxesFoldCloseAndSendWhispers) {
  Screen s;
  AppState app;
  Link link(app.social, false);
  app.social.link_connected = true;
  s.draw = [&](look::Area& ui) { chat_composer(app, ui, {{20, 100}, {960, 740}}); };
  open_chat_tab(app.social, "A1");
  open_chat_tab(app.social, "B2");
  s.settle();
  EXPECT_EQ(s.all("Write a message").size(), 2u);
  s.type_and_enter("Write a message", "hi");
  const auto sent = link.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(0, 2), "05");
  s.settle();
  const auto folds = s.all("_");
  ASSERT_EQ(folds.size(), 2u);
  s.click_at(folds[0]->rect.center());
  const int folded = app.social.chat_tabs[0].folded + app.social.chat_tabs[1].folded;
  EXPECT_EQ(folded, 1);
  s.settle();
  EXPECT_EQ(s.all("Write a message").size(), 1u);
  const auto closes = s.all("x");
  ASSERT_EQ(closes.size(), 2u);
  s.click_at(closes[0]->rect.center());
  EXPECT_EQ(app.social.chat_tabs.size(), 1u);
}

// Emoji in the chat surfaces' names and previews are the game's pictures,
// never text (the toolkit's glyphs stop at U+FFFF).
TEST(ChatSurfaces, EmojiInNamesAndPreviewsArePictures) {
  const std::string fire = "\xF0\x9F\x94\xA5";
  struct Case {
    const char* surface;
    std::function<void(Screen&, AppState&)> set_up;
    std::function<look::Rect(Screen&)> where;
  };
  auto whole = [](Screen&) { return look::Rect{{0, 0}, {1280, 760}}; };
  const Case cases[] = {
      {"recent chats",
       [&](Screen& s, AppState& app) {
         app.social.link_connected = true;
         app.social.net.model.own_code = "ME";
         app.social.net.model.conversations["H1"] = {ChatLine{"H1", "Hollis", "Ready? " + fire, 1'700'000'000, false}};
         s.draw = [&app](look::Area& ui) { chat_window(app, ui, kChatRect, app.look); };
       },
       [&](Screen& s) {
         const auto* row = s.widget("H1: Hollis: Ready? " + fire);
         return row ? row->rect : look::Rect{};
       }},
      {"docked box title",
       [&](Screen& s, AppState& app) {
         app.social.net.model.friend_list = FriendList{};
         app.social.net.model.friend_list->friends = {FriendEntry{"H1", "Hollis " + fire, true, {}, {}, 0, {}}};
         open_chat_tab(app.social, "H1");
         s.draw = [&app](look::Area& ui) { chat_composer(app, ui, {{20, 100}, {960, 740}}); };
       },
       whole},
      {"friend row",
       [&](Screen& s, AppState& app) {
         app.social.net.model.friend_list = FriendList{};
         app.social.net.model.friend_list->friends = {FriendEntry{"H1", "Hollis " + fire, true, {}, {}, 0, {}}};
         s.draw = [&app, &s](look::Area&) {
           ImGui::SetCursorScreenPos({1000, 120});
           ImGui::BeginChild("column", {240, 480}, false, ImGuiWindowFlags_NoBackground);
           look::Area inside(*s.ctx);
           friends_panel(app, inside, app.look);
           ImGui::EndChild();
         };
       },
       whole},
  };
  // Names on the look kit's buttons: the strip's channel and conversation
  // buttons and the Chat channels window's rows. Each keeps its name as its
  // record; the channel's own picture is a different emoji.
  auto name_button = [](std::string label) {
    return [label](Screen& s) {
      const auto* w = s.widget(label);
      return w ? w->rect : look::Rect{};
    };
  };
  const std::string sword = "\xE2\x9A\x94";
  const Case buttons[] = {
      {"channel button",
       [&](Screen& s, AppState& app) {
         app.social.channel_list = {ChannelInfo{ChannelKey::private_channel(7), "Bonfire " + fire, sword, true, true,
                                                false, {}}};
         open_chat_tab(app.social, "B1");  // the strip shows with a view to switch to
         s.draw = [&app](look::Area& ui) { chat_window(app, ui, kChatRect, app.look); };
       },
       name_button("Bonfire " + fire)},
      {"conversation button",
       [&](Screen& s, AppState& app) {
         app.social.net.model.friend_list = FriendList{};
         app.social.net.model.friend_list->friends = {FriendEntry{"H1", "Hollis " + fire, true, {}, {}, 0, {}}};
         open_chat_tab(app.social, "H1");
         s.draw = [&app](look::Area& ui) { chat_window(app, ui, kChatRect, app.look); };
       },
       name_button("Hollis " + fire)},
      {"channels window row",
       [&](Screen& s, AppState& app) {
         app.social.channel_list = {ChannelInfo{ChannelKey::private_channel(7), "Bonfire " + fire, sword, true, true,
                                                false, {}}};
         app.social.channels_window_open = true;
         s.draw = [&app](look::Area& ui) {
           chat_window(app, ui, kChatRect, app.look);
           chat_channels_window(app, ui, kPage);
         };
       },
       name_button("Bonfire " + fire)},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(buttons), std::end(buttons));
  for (const auto& c : all) {
    Screen s;
    AppState app;
    app.emoji.content_location = BRUSK_SOURCE_DIR "/app/social/tests/game";
    c.set_up(s, app);
    s.settle();
    const look::Texture picture = look::emoji_picture(app.emoji, *s.ctx, "1f525");
    ASSERT_TRUE(picture) << "the test game has no 1f525 picture";
    ImGui::SetCurrentContext(s.ctx->imgui());
    EXPECT_GE(testing::picture_corners_in(picture, c.where(s)), 4) << c.surface;
  }
}


// Where the game has no picture of an emoji, a chat line shows the emoji's
// own characters in the line's colour, and the picker leaves its cell empty.
TEST(ChatSurfaces, AnEmojiWithoutAPictureShowsItsCharacters) {
  const std::string clap = "\xF0\x9F\x91\x8F";
  Screen s;
  AppState app;  // no game content: no pictures at all
  app.social.link_connected = true;
  app.social.net.model.own_code = "ME";
  app.social.net.model.conversations["H1"] = {ChatLine{"H1", "Hollis", "Well played " + clap, 1'700'000'000, false}};
  s.draw = [&app](look::Area& ui) { chat_window(app, ui, kChatRect, app.look); };
  s.settle();
  const auto* row = s.widget("H1: Hollis: Well played " + clap);
  ASSERT_NE(row, nullptr);
  look::Texture characters;
  for (const auto& [key, texture] : app.emoji.pictures)
    if (texture && key.ends_with(clap)) characters = texture;
  ASSERT_TRUE(characters) << "the hands drawn from the emoji face";
  ImGui::SetCurrentContext(s.ctx->imgui());
  EXPECT_GE(testing::picture_corners_in(characters, row->rect), 4);
  const auto mark = app.emoji.pictures.find("drawn-mark");
  if (mark != app.emoji.pictures.end() && mark->second) {
    EXPECT_EQ(testing::picture_corners_in(mark->second, row->rect), 0);
  }
}

TEST(ChatWindow, APickerCellWithoutAPictureStaysEmpty) {
  ChatScreen c;
  Link link(c.app.social);
  c.app.social.room_views[kWorldRoom].notice = RoomNotice::clear();
  c.click("Emoji");
  ASSERT_TRUE(c.app.social.emoji_picker_open);
  c.settle();
  const auto* cell = c.widget(":grinning: grinning face");
  ASSERT_NE(cell, nullptr);
  ImGui::SetCurrentContext(c.ctx->imgui());
  int drawn = 0;
  for (const auto& [key, texture] : c.app.emoji.pictures)
    if (texture) drawn += testing::picture_corners_in(texture, cell->rect);
  EXPECT_EQ(drawn, 0);
  // Still there to click.
  c.click(":grinning: grinning face");
  EXPECT_EQ(c.app.social.room_drafts[kWorldRoom], "\xF0\x9F\x98\x80");
}

// ---- a whisper on a stalled link: the real link thread against Brusk
// Net's stand-in, which greets and then stops in the middle of a frame while
// it goes on reading

std::string recorded_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Draws frames, as the window does while events come, until `done`.
template <class Pred>
bool frames_until(Screen& c, Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    c.frame();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string server_frame_hex(const protocol::ServerMessage& m) { return basics::hex_lower(protocol::write_server_message(m)); }

// A whisper sent while the peer is stuck mid-frame is shown greyed, then as
// not delivered (at its deadline, the link still "Online"), with its words;
// one sent later is not delivered once the stalled link is dropped. On the
// next link "Send again" delivers it, and "Let go" removes the other.
TEST(WhisperDelivery, AWhisperOnAStalledLinkIsShownNotDeliveredWithItsWords) {
  ChatScreen c;
  const fs::path record = c.dir.path / "record";
  fs::create_directories(record);
  const std::string welcome = "send " + server_frame_hex(protocol::Welcome{"ME", "Rook"});
  const fs::path stall = c.dir.path / "stall.txt", serve = c.dir.path / "serve.txt";
  std::ofstream(stall) << welcome << "\nsend-part 4000 10\n";
  std::ofstream(serve) << welcome << "\nserve\n";
  const auto net = journey::start_social_stand_in(
      {"--record", record.string(), "--script", stall.string(), "--script", serve.string()});
  ASSERT_GT(net->ws_port, 0) << "the stand-in did not start";

  auto [requests, request_end] = net_client::RequestChannel::make();
  auto [event_end, events] = net_client::LinkEventChannel::make();
  net_client::LinkThreadStart start{std::move(request_end), std::move(event_end),
                                    net_client::SocialAddress{"127.0.0.1", static_cast<std::uint16_t>(net->ws_port), false},
                                    [] { return std::optional<basics::SecretBuffer>(basics::SecretBuffer("pass")); }};
  start.read_wait = std::chrono::milliseconds(50);
  start.keep_alive = std::chrono::milliseconds(2000);  // a peer silent for twice this is dropped
  start.delay_unit = std::chrono::milliseconds(50);
  ASSERT_TRUE(net_client::spawn_social_link_thread(std::move(start)));
  SocialState& s = c.app.social;
  s.link_sender.emplace(std::move(requests));
  s.link_receiver.emplace(std::move(events));
  ASSERT_TRUE(frames_until(c, [&] { return s.link_connected; }));

  open_chat_tab(s, "A1");
  c.type_and_enter("Write a message", "are you there?");
  // Greyed while it waits; it went out on the stalled link.
  EXPECT_NE(c.widget("You: are you there?"), nullptr);
  EXPECT_EQ(c.widget("Not delivered"), nullptr);
  const std::string whisper = basics::hex_lower(protocol::write_client_message(protocol::Whisper{"A1", "are you there?"}));
  ASSERT_TRUE(frames_until(c, [&] { return recorded_text(record / "frames-0.txt").find(whisper) != std::string::npos; }));

  // Its deadline passes with the link still up (the peer reads our frames).
  poll_social(s, MonoClock::now() + kDeliveryDeadline + std::chrono::seconds(1));
  c.settle();
  EXPECT_TRUE(s.link_connected);
  EXPECT_NE(c.widget("You: are you there?"), nullptr);
  EXPECT_NE(c.widget("Not delivered"), nullptr);
  EXPECT_NE(c.widget("Send again"), nullptr);
  EXPECT_NE(c.widget("Let go"), nullptr);
  EXPECT_FALSE(s.net.model.conversations.contains("A1"));

  // The next whisper waits until the stalled link is dropped.
  c.type_and_enter("Write a message", "still there?");
  ASSERT_TRUE(frames_until(c, [&] { return !s.link_connected; }));
  c.settle();
  EXPECT_EQ(c.all("Not delivered").size(), 2u);
  const auto lines = outbox_whispers(s.outbox, "A1");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]->text, "still there?");
  EXPECT_EQ(lines[1]->reason, kLinkEndedFirst);
  EXPECT_FALSE(c.widget("Send again")->enabled);  // not while the link is down

  // The next link serves: sent again, the service echoes it into the
  // conversation; the other is let go.
  ASSERT_TRUE(frames_until(c, [&] { return s.link_connected; }));
  c.settle();
  c.click_at(c.all("Send again").at(1)->rect.center());
  ASSERT_TRUE(frames_until(c, [&] { return outbox_whispers(s.outbox, "A1").size() == 1; }));
  ASSERT_TRUE(s.net.model.conversations.contains("A1"));
  EXPECT_EQ(s.net.model.conversations.at("A1").back().text, "still there?");
  EXPECT_TRUE(s.net.model.conversations.at("A1").back().mine);
  c.settle();
  EXPECT_EQ(c.widget("You: still there?"), nullptr);
  c.click_at(c.widget("Let go")->rect.center());
  EXPECT_TRUE(s.outbox.lines.empty());
  c.settle();
  EXPECT_EQ(c.widget("You: are you there?"), nullptr);
}

// A private channel line sent by two Enters on a slow link that ends before
// its echo (TLS ended cleanly, or the socket dropped; over TLS and plain) is
// one line not delivered: one row with its words, which the box lets go of.
// Sent again on the next link, it comes back into the channel once.
TEST(ChannelDelivery, TwoEntersOnALinkThatEndsLeaveOneLineNotDelivered) {
  const net_client::testing::TestAuthority authority;
  ASSERT_TRUE(authority.made());
  const ChannelKey raiders = ChannelKey::private_channel(7);
  const std::string post =
      basics::hex_lower(protocol::write_client_message(channel_request(SayInChannel{raiders, "muster"})));
  for (const bool secure : {true, false}) {
    for (const std::string ending : {"end", "hangup"}) {
      SCOPED_TRACE(std::string(secure ? "TLS, " : "plain, ") + ending);
      ChatScreen c;
      const fs::path record = c.dir.path / "record";
      fs::create_directories(record);
      const std::string welcome = "send " + server_frame_hex(protocol::Welcome{"DEMO42", "Rook"});
      const fs::path ends = c.dir.path / "ends.txt", serves = c.dir.path / "serves.txt";
      std::ofstream(ends) << welcome << "\nexpect " << post << "\n" << ending << "\n";
      std::ofstream(serves) << welcome << "\nserve\n";
      std::vector<std::string> args{"--demo",   "--answer-delay", "1500",         "--record",
                                    record.string(), "--script",  ends.string(), "--script",
                                    serves.string()};
      if (secure)
        for (const auto& a : authority.serving()) args.push_back(a);
      const auto net = journey::start_social_stand_in(args);
      ASSERT_GT(net->ws_port, 0) << "the stand-in did not start";

      auto [requests, request_end] = net_client::RequestChannel::make();
      auto [event_end, events] = net_client::LinkEventChannel::make();
      net_client::LinkThreadStart start{
          std::move(request_end), std::move(event_end),
          net_client::SocialAddress{secure ? "localhost" : "127.0.0.1", static_cast<std::uint16_t>(net->ws_port), secure},
          [] { return std::optional<basics::SecretBuffer>(basics::SecretBuffer("pass")); }};
      if (secure) start.tls_source = authority.trusting();
      start.read_wait = std::chrono::milliseconds(50);
      start.delay_unit = std::chrono::milliseconds(50);
      ASSERT_TRUE(net_client::spawn_social_link_thread(std::move(start)));
      SocialState& s = c.app.social;
      s.link_sender.emplace(std::move(requests));
      s.link_receiver.emplace(std::move(events));
      s.channel_list = {ChannelInfo{raiders, "Raiders", "\xE2\x9A\x94", true, true, false, {}}};
      s.chosen_channel = raiders;
      ASSERT_TRUE(frames_until(c, [&] { return s.link_connected; }));

      c.type_and_enter("Write to channel", "muster");
      c.frame({-1, -1}, false, {kEnter});
      c.frame();
      ASSERT_TRUE(frames_until(c, [&] { return !s.link_connected; }));
      c.settle();
      EXPECT_EQ(c.all("Not delivered").size(), 1u);
      EXPECT_EQ(c.all("You: muster").size(), 1u);
      ASSERT_EQ(outbox_channel(s.outbox, raiders).size(), 1u);
      const std::string* draft = find_by_key(s.channel_drafts, raiders);
      EXPECT_TRUE(!draft || draft->empty()) << *draft;
      const std::vector<ChatLine>* before = find_by_key(s.channel_lines, raiders);
      EXPECT_TRUE(!before || before->empty());

      // The next link serves: sent again from its row, it comes back once.
      ASSERT_TRUE(frames_until(c, [&] { return s.link_connected; }));
      c.click("Send again");
      ASSERT_TRUE(frames_until(c, [&] { return s.outbox.lines.empty(); }));
      const std::vector<ChatLine>* lines = find_by_key(s.channel_lines, raiders);
      ASSERT_NE(lines, nullptr);
      EXPECT_EQ(std::count_if(lines->begin(), lines->end(), [](const ChatLine& l) { return l.text == "muster"; }), 1);
      const std::string second_link = recorded_text(record / "frames-1.txt");
      ASSERT_NE(second_link.find(post + "\n"), std::string::npos);
      EXPECT_EQ(second_link.find(post + "\n"), second_link.rfind(post + "\n"));
      c.settle();
      EXPECT_EQ(c.widget("Not delivered"), nullptr);
    }
  }
}

}  // namespace
}  // namespace brusk::app::social
