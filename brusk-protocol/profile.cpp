#include "brusk-protocol/profile.h"

#include <algorithm>

namespace brusk::protocol {

std::expected<ProfileCard, WireError> read_profile(WireReader& r) {
  ProfileCard card;
  if (!read_value(r, card)) return std::unexpected(r.error());
  return card;
}

std::expected<std::vector<RecordedMoment>, WireError> read_recorded_moment_list(WireReader& r) {
  std::vector<RecordedMoment> list;
  if (!read_value(r, list)) return std::unexpected(r.error());
  return list;
}

std::expected<std::vector<ProfileBlock>, WireError> read_profile_block_list(WireReader& r) {
  std::vector<ProfileBlock> list;
  if (!read_value(r, list)) return std::unexpected(r.error());
  return list;
}

std::vector<std::uint8_t> profile_block_order(std::span<const std::uint8_t> stored) {
  if (stored.empty()) return {0, 1, 2, 3, 4, 5};
  std::vector<std::uint8_t> order;
  for (std::uint8_t b : stored)
    if (std::find(order.begin(), order.end(), b) == order.end()) order.push_back(b);
  return order;
}

}  // namespace brusk::protocol
