#pragma once
// The update check: fetch the signed notice, hold it to the launcher's rules
// and turn it into an offer; and update-state.json, which keeps an older
// notice from being served again.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "net/connect.h"
#include "package/keys.h"
#include "package/release.h"
#include "update/types.h"

namespace brusk::update {

inline constexpr std::string_view kUpdateStateName = "update-state.json";
inline constexpr std::string_view kEarliestIssued = "2026-11-12T00:00:00Z";
// The check's failures that mean the feed did not answer (the rest mean it
// answered with something refused, or this PC's folder stood in the way).
inline constexpr std::string_view kCheckTooLong = "the update check took too long";
inline constexpr std::string_view kFeedNotFetched = "the update feed could not be fetched";
bool feed_not_reached(std::string_view failure);

// The check against an explicit clock (seconds since 1970), for tests.
std::expected<UpdateOffer, std::string> check_for_update_at(net::NetClient& client, std::string_view feed_address,
                                                            std::span<const package::TrustedKey> keys,
                                                            std::optional<std::string>& last_issued,
                                                            const std::optional<package::ReleaseEvidence>& installed,
                                                            std::int64_t now_seconds);
std::expected<UpdateOffer, std::string> check_for_update(net::NetClient& client, std::string_view feed_address,
                                                         std::span<const package::TrustedKey> keys,
                                                         std::optional<std::string>& last_issued,
                                                         const std::optional<package::ReleaseEvidence>& installed);

// The notice's rules alone (steps after the signature), for tests and reuse.
std::expected<UpdateOffer, std::string> judge_notice(std::string_view notice_bytes,
                                                     std::optional<std::string>& last_issued,
                                                     const std::optional<package::ReleaseEvidence>& installed,
                                                     std::int64_t now_seconds);

std::optional<std::string> parse_update_state(std::string_view bytes);
std::string serialize_update_state(const std::optional<std::string>& last_issued);
std::optional<std::string> read_update_state(const std::filesystem::path& launcher_folder);
std::optional<std::string> read_update_state();
void write_update_state(const std::filesystem::path& launcher_folder, const std::optional<std::string>& last_issued);
void write_update_state(const std::optional<std::string>& last_issued);

// YYYY-MM-DDThh:mm:ssZ of seconds since 1970 (before 1970 reads as 1970).
std::string iso_utc(std::int64_t seconds);

}  // namespace brusk::update
