#pragma once
// The small operations the social windows run over the talk state and the
// social model while they draw.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-net-client/talk_state.h"
#include "brusk-protocol/profile.h"

namespace brusk::net_client {

MemberRow member_row_for_name(const TalkState& talk, const SocialModel& model, std::string_view code);

// The composer text of the open page, created empty when missing; null for
// pages without a composer.
std::string* composer_text(TalkState& talk);

// Remembers the line as the channel's pending text and gives the action.
// The caller has checked the channel may be written in and the text's length.
protocol::SocialAction say_in_group_channel(TalkMap<std::string>& pending, GroupKey group,
                                            std::uint64_t channel_id, std::string_view text);

// Forgets the group's invitations (of either kind) and gives the answer.
ClientMessage answer_group_invite(TalkState& talk, std::uint64_t group_id, std::uint8_t answer);

std::uint64_t unread_count(const TalkState& talk, const SocialModel& model, const PlaceKey& page);

std::vector<Notice> bell_entries(const TalkState& talk, const SocialModel& model);

protocol::StoredLine make_chat_line(std::string_view sender, const protocol::ChannelLine& line,
                                    std::string_view own_code);

void sort_places_by_name(std::vector<const Place*>& places);
void sort_allegiances_by_name(std::vector<const Place*>& places);

std::string name_initials(std::string_view name);

inline protocol::ProfileCard clone_profile(const protocol::ProfileCard& card) { return card; }
inline std::vector<protocol::RecordedMoment> copy_profile_entries(const std::vector<protocol::RecordedMoment>& list) {
  return list;
}

}  // namespace brusk::net_client
