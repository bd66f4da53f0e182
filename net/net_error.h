#pragma once
// The error of every operation of the general HTTPS client. Its texts are
// lower-case phrases without a final full stop; callers put them inside
// sentences of their own.
#include <cstdint>
#include <string>

namespace brusk::net {

struct NetError {
  enum class Kind : std::uint8_t {
    Offline,
    NoAnswer,
    Stalled,
    Status,
    TooLarge,
    NotUnderstood,
    AddressNotAllowed,
    Cancelled,
    SaveFailed,
  };
  Kind kind = Kind::NoAnswer;
  std::uint16_t status = 0;  // Status
  std::string detail;        // NotUnderstood, AddressNotAllowed, SaveFailed

  static NetError offline() { return {Kind::Offline, 0, {}}; }
  static NetError no_answer() { return {Kind::NoAnswer, 0, {}}; }
  static NetError stalled() { return {Kind::Stalled, 0, {}}; }
  static NetError bad_status(std::uint16_t code) { return {Kind::Status, code, {}}; }
  static NetError too_large() { return {Kind::TooLarge, 0, {}}; }
  static NetError not_understood(std::string why) { return {Kind::NotUnderstood, 0, std::move(why)}; }
  static NetError not_allowed(std::string why) { return {Kind::AddressNotAllowed, 0, std::move(why)}; }
  static NetError cancelled() { return {Kind::Cancelled, 0, {}}; }
  static NetError save_failed(std::string why) { return {Kind::SaveFailed, 0, std::move(why)}; }

  // "this PC is offline", "the server answered 404", ...
  std::string text() const;
  bool operator==(const NetError&) const = default;
};

}  // namespace brusk::net
