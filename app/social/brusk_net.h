#pragma once
// The Brusk Net window: the one full social window over the launcher, with
// its rail of places and the bell, the open place's column with the own
// plate, the talk column (a conversation with its composer, or a page of its
// own: Friends, Whispers, News, Mail, a profile, a guild page) and the
// member list with the player card. It is moved by its title strip and
// resized by its corner grip; every request leaves as a social action that
// the frame sends afterwards.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/social/net_profile.h"
#include "app/social/social_state.h"
#include "brusk-net-ui/crest.h"
#include "brusk-net-ui/guild_pages.h"
#include "brusk-net-ui/window_model.h"
#include "brusk-news/news_feed.h"
#include "look/ui.h"

namespace brusk::app {
class AppState;
}

namespace brusk::app::social {

// What the window keeps between frames (the app's part of it).
struct BruskNetWindow {
  std::optional<look::Rect> rect;  // none until first drawn
  std::optional<std::string> card;  // the player card's friend code
  float rail_offset = 0;
  bool members = true;  // the Members toggle
  std::string friend_code_field;
  // A friend request went from the Friends page: the service's answer ("Friend
  // request sent to Kestrel.") shows there, under the code box.
  bool friend_asked = false;
  // The composer edits the open place's draft through this text, which
  // stays where it is (the toolkit knows the box by it) while the talk
  // state's draft comes and goes: a sent line kept until it comes back.
  std::string composer_edit;
  net_ui::PageDrafts drafts;
  ProfilePageState profile;
  net_ui::RevavororePicture revavorore;
  net_ui::CrestTextures crests;
  std::vector<news::NewsItem> news;
  struct MemberCache {
    std::vector<net_client::MemberRow> rows;
    std::string own_code;
    std::vector<net_ui::MemberGroup> groups;
  };
  std::optional<MemberCache> member_cache;  // the last member list and its groups
  std::optional<std::optional<std::filesystem::file_time_type>> news_seen;  // none: never looked
};

// Drops the window's pictures while it is closed; it decodes them again when
// it opens. What the player typed and chose stays.
void release_brusk_net_pictures(BruskNetWindow& w);

// Draws the window for one frame while `social.brusk_net_open` is set, in
// the screen area `screen`, and sends what the player did.
void brusk_net_frame(AppState& app, look::UiContext& ctx, look::Rect screen);

// The "window:guild-records" preview: the sample guild Emberwatch on the
// rail with its records page open, and the window open.
void seed_guild_records_preview(SocialState& social);

// The window's social actions of one frame from the profile page's actions.
void carry_out_profile_actions(SocialState& social, std::vector<net_ui::ProfileAction> profile_actions,
                               std::vector<protocol::SocialAction>& actions);

// Whether the composer's words, as a line of the open private channel or
// guild channel, are still on their way to Brusk Net: Enter then sends
// nothing more, and the composer says it is sending.
bool composer_line_waiting(const SocialState& social, std::string_view words);

// A whisper, room or guild channel line from the composer: the actions it
// sends; none when it is not sent (it then stays in the draft), also while
// the same words wait for their echo.
std::vector<protocol::SocialAction> send_composer_line(SocialState& social, std::string_view line);

}  // namespace brusk::app::social
