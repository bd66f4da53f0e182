#include "brusk-protocol/records.h"

namespace brusk::protocol {
namespace {
template <class T>
std::expected<T, WireError> one(WireReader& r) {
  T value{};
  if (!read_value(r, value)) return std::unexpected(r.error());
  return value;
}
}  // namespace

std::expected<GroupInfo, WireError> read_group_info(WireReader& r) { return one<GroupInfo>(r); }
std::expected<std::vector<GroupInfo>, WireError> read_group_info_list(WireReader& r) {
  return one<std::vector<GroupInfo>>(r);
}
std::expected<Crest, WireError> read_crest(WireReader& r) { return one<Crest>(r); }
std::expected<GroupInvite, WireError> read_group_invite(WireReader& r) { return one<GroupInvite>(r); }
std::expected<GroupLine, WireError> read_group_line(WireReader& r) { return one<GroupLine>(r); }
std::expected<std::vector<GroupLine>, WireError> read_group_line_list(WireReader& r) {
  return one<std::vector<GroupLine>>(r);
}
std::expected<std::vector<Reaction>, WireError> read_reaction_list(WireReader& r) {
  return one<std::vector<Reaction>>(r);
}
std::expected<std::vector<GroupEntry>, WireError> read_group_entry_list(WireReader& r) {
  return one<std::vector<GroupEntry>>(r);
}
std::expected<ChannelLine, WireError> read_channel_line(WireReader& r) { return one<ChannelLine>(r); }
std::expected<std::vector<TextPair>, WireError> read_text_pair_list(WireReader& r) {
  return one<std::vector<TextPair>>(r);
}

}  // namespace brusk::protocol
