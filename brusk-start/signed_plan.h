#pragma once
// The signed start plan file: one signature line, then the plan body.
//   ed25519:<128 lower-case hexadecimal digits>\n<body>
// The signature covers the body's bytes exactly as they follow the line.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::start {

inline constexpr std::string_view kStartPlanFileName = "start-plan.signed";
// The largest body the start passes on.
inline constexpr std::size_t kStartPlanBodyCap = 65536;
inline constexpr std::string_view kSignaturePrefix = "ed25519:";

using SignerKey = std::array<std::uint8_t, 32>;
using PlanSignature = std::array<std::uint8_t, 64>;

struct SplitPlan {
  PlanSignature signature{};
  std::string_view body;
};
// Splits off the signature line; "signature line unreadable" when it breaks
// the form, "too large" when the body is over the cap.
std::expected<SplitPlan, std::string> split_signed_plan(std::string_view file);

bool verify_ed25519(const SignerKey& key, const PlanSignature& signature, std::string_view message);

// The body signed with a 32-byte Ed25519 private key, as the whole file's
// text; for packaging tools and tests.
std::expected<std::string, std::string> sign_start_plan(std::span<const std::uint8_t> private_key,
                                                        std::string_view body);

// Keys as 64 hexadecimal digits each, separated by commas or white space.
// An empty text is an empty list.
std::expected<std::vector<SignerKey>, std::string> parse_signer_keys(std::string_view text);

}  // namespace brusk::start
