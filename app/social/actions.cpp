/*
 * Carries out the social actions one frame collected. Each request message passes through
 * send_request: a World or LFG say line goes to the rooms sender instead of the link when one is
 * set, and channel changes stamp channel_request_time before the message is sent. A group channel
 * line becomes its request. Opening a profile turns the talk state's follow-up requests into new
 * SendRequest actions and runs them through this same function. Block and report actions only fill
 * report_form.
 */
#include "app/social/actions.h"

#include "app/social/room_lines.h"
#include "brusk-net-client/talk_state.h"

namespace brusk::app::social {

using namespace protocol;

namespace {

// True for every channel request except List and Open, which leave the time of the last channel
// change as it was.
bool stamps_channel_change(const ChannelRequest& r) {
  return !std::holds_alternative<ListChannels>(r) && !std::holds_alternative<OpenChannel>(r);
}

// The name the block and report forms show for `name`, looked up in the net model by
// friend_name_or_code.
std::string shown_name(const SocialState& s, const std::string& name) {
  return net_client::friend_name_or_code(s.net.model, name);
}

// While rooms_sender is set, a say in a World or LFG channel goes to submit_room_line and never
// reaches the link; a refused line's error is kept under its room. Private says and every other
// message are sent to the link, and channel changes other than List and Open are stamped first.
void send_request(SocialState& s, ClientMessage message, MonoClock::time_point now) {
  if (auto* channel = std::get_if<ChannelRequestMessage>(&message)) {
    if (auto* say = std::get_if<SayInChannel>(&channel->request);
        say && say->channel.kind != ChannelKey::Kind::Private && s.rooms_sender) {
      // An Lfg channel maps to the LFG room; every other non-private kind maps to the World room.
      const RoomKind room = say->channel.kind == ChannelKey::Kind::Lfg ? kLfgRoom : kWorldRoom;
      if (auto refused = submit_room_line(s, room, say->text)) s.room_errors[room] = std::move(*refused);
      return;
    }
    if (stamps_channel_change(channel->request)) s.channel_request_time = now;
  }
  send_line_to_link(s, std::move(message), now);
}

}  // namespace

// With `always` set, List and Open requests are stamped as well.
void send_channel_request(SocialState& s, ChannelRequest request, MonoClock::time_point now, bool always) {
  if (always || stamps_channel_change(request)) s.channel_request_time = now;
  send_line_to_link(s, channel_request(std::move(request)), now);
}

void flush_social_actions(SocialState& s, std::vector<SocialAction> actions, MonoClock::time_point now) {
  for (auto& action : actions) {
    if (auto* send = std::get_if<SendRequest>(&action)) {
      send_request(s, std::move(send->message), now);
    } else if (std::holds_alternative<SayInGroupChannel>(action)) {
      if (auto message = request_from_action(action)) send_line_to_link(s, std::move(*message), now);
    } else if (auto* profile = std::get_if<OpenProfile>(&action)) {
      // Opening a profile first goes back to Home (place id 0) and then opens the profile place.
      // Both request lists are sent in that order as SendRequest actions, so any say line among
      // them also takes the room route.
      auto requests = net_client::open_place_by_id(s.net, 0, net_client::RailItem::Home);
      for (auto& r : net_client::open_place(s.net, net_client::PlaceKey::profile(profile->code)))
        requests.push_back(std::move(r));
      std::vector<SocialAction> follow;
      for (auto& r : requests) follow.push_back(SendRequest{std::move(r)});
      flush_social_actions(s, std::move(follow), now);
    } else if (auto* block = std::get_if<AskBlock>(&action)) {
      // Blocking reuses report_form, holding a BlockForm with the raw name and its shown name.
      s.report_form = BlockForm{block->name, shown_name(s, block->name)};
    } else if (auto* report = std::get_if<AskReport>(&action)) {
      // The two optional fields start empty; only the reported line is filled in, and only when
      // the action carries one.
      ReportForm form{report->name, shown_name(s, report->name), std::nullopt, std::nullopt};
      if (report->line) form.line = ReportedChatLine{report->line->text, report->line->line};
      s.report_form = std::move(form);
    }
    // Kinds 5 to 9 are not acted on here.
  }
}

}  // namespace brusk::app::social
