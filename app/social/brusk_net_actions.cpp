// What the player's requests in the Brusk Net window send: a composer line,
// the profile page's actions.
#include "app/social/brusk_net_parts.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-protocol/text.h"

namespace brusk::app::social {

using net_client::PlaceKey;
using net_window::open_home_page;
using protocol::SocialAction;

// Builds the line that the open page would send (a Chat channel, or a guild channel while the rail
// shows a group) and asks the outbox whether that line is still waiting. Other pages, and words
// that are empty once trimmed, never count as waiting.
bool composer_line_waiting(const SocialState& social, std::string_view words) {
  const auto& talk = social.net.talk;
  const PlaceKey& page = talk.open_place;
  OutgoingLine line;
  line.text = std::string(protocol::trim_white_space(words));
  if (page.tag == PlaceKey::Chat) {
    line.channel = page.channel;
  } else if (page.tag == PlaceKey::GroupChannel && talk.rail.is_group()) {
    line.group.emplace();
    line.group->group = talk.rail.id;
    line.group->channel = page.channel_id;
  } else {
    return false;
  }
  return !line.text.empty() && outbox_waiting(social.outbox, line);
}

// Returns nothing when the trimmed line is empty or longer than 512 bytes, when disconnected, or
// while the same words still wait for their echo.
std::vector<SocialAction> send_composer_line(SocialState& social, std::string_view text) {
  auto& talk = social.net.talk;
  const std::string line(protocol::trim_white_space(text));
  std::vector<SocialAction> out;
  if (line.empty() || line.size() > 512 || !talk.connected) return out;
  if (composer_line_waiting(social, line)) return out;
  const PlaceKey& page = talk.open_place;
  // A whisper drops its page's draft at once; a whisper page without a name sends nothing.
  if (page.tag == PlaceKey::Whispers && !page.text.empty()) {
    talk.drafts.erase(page.text);
    out.push_back(protocol::SendRequest{protocol::Whisper{page.text, line}});
  } else if (page.tag == PlaceKey::Room || page.tag == PlaceKey::Chat) {
    // Room 0 is World and any other room is LFG. The draft is set to the trimmed line, so it keeps
    // the sent words until they come back.
    const protocol::ChannelKey key = page.tag == PlaceKey::Chat ? page.channel
                                     : page.room == 0           ? protocol::ChannelKey::world()
                                                                : protocol::ChannelKey::lfg();
    if (std::string* draft = net_client::composer_text(talk)) *draft = line;
    out.push_back(protocol::SendRequest{protocol::channel_request(protocol::SayInChannel{key, line})});
  } else if (page.tag == PlaceKey::GroupChannel && talk.rail.is_group()) {
    const auto kind = static_cast<protocol::GroupKind>(talk.rail.kind);
    const auto* place = net_ui::find_place(talk, talk.rail.id, kind);
    if (!place) return out;
    for (const auto& c : place->channels)
      if (c.id == page.channel_id && c.can_write)
        out.push_back(net_client::say_in_group_channel(talk.pending, {talk.rail.id, kind}, c.id, line));
  }
  return out;
}

void carry_out_profile_actions(SocialState& social, std::vector<net_ui::ProfileAction> list,
                               std::vector<SocialAction>& actions) {
  auto& talk = social.net.talk;
  for (auto& a : list) {
    switch (a.kind) {
      case net_ui::ProfileAction::AddFriend:
        // The code is normalized before it goes into the friend request.
        actions.push_back(protocol::SendRequest{protocol::FriendAction{0, protocol::normalize_friend_code(a.name)}});
        break;
      case net_ui::ProfileAction::Whisper: open_home_page(social, PlaceKey::whispers(a.name), actions); break;
      case net_ui::ProfileAction::Block: actions.push_back(protocol::AskBlock{a.name}); break;
      case net_ui::ProfileAction::ReportProfile: actions.push_back(protocol::AskReport{a.name, std::nullopt}); break;
      case net_ui::ProfileAction::EditProfile:
        // Editing copies the profile page's card into profile_extra, and only when a page record
        // exists. Clearing profile_extra when the editor closes also lets brusk_net_frame drop a
        // draft that was saved.
        if (talk.profile_page_record) talk.profile_extra = talk.profile_page_record->card;
        break;
      case net_ui::ProfileAction::CloseEditor: talk.profile_extra.reset(); break;
      case net_ui::ProfileAction::SaveLook:
        actions.push_back(protocol::SendRequest{net_ui::save_look_request(a.look)});
        break;
      case net_ui::ProfileAction::SaveVisibility:
        actions.push_back(protocol::SendRequest{net_ui::save_visibility_request(a.visibility)});
        break;
      default: break;  // party and guild invitations and watching are the game's
    }
  }
}

}  // namespace brusk::app::social
