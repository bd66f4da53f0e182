#pragma once
// What went wrong in the sign-in form: one byte per problem, each with its
// fixed sentence. The local checks of icon.h and the sign-in screen's
// requests give the same codes, so both read them from here.
#include <cstdint>
#include <string_view>

namespace brusk::pass {

enum class FormProblem : std::uint8_t {
  EmailMissing = 0,
  EmailMalformed = 1,
  EmailTooLong = 2,
  PasswordTooShort = 3,
  PasswordTooLong = 4,
  PasswordUntypeable = 5,
  PasswordIsEmail = 6,
  PasswordsDiffer = 7,
  WrongCredentials = 8,
  EmailInUse = 9,
  TooManyTries = 10,
  InviteOnly = 11,
  ResetUnavailable = 12,
  NeedOnline = 13,
  ServiceDown = 14,
  AccountBlocked = 15,
  UpdateNeeded = 16,
  SignInFirst = 17,
  CodeRejected = 18,
  NotACode = 19,
  CodeTooManyTries = 20,
  WaitMinutes = 21,
  NoMailCheck = 22,
  ResetRefused = 23,
  PasswordRejected = 24,
  NameShape = 25,
  NameBlocked = 26,
  NotAdult = 27,
  Failed = 28,
};

inline constexpr std::uint8_t kFormProblemCount = 29;

constexpr std::uint8_t code_of(FormProblem p) { return static_cast<std::uint8_t>(p); }

// The problem's sentence; code 22 has none, and a code outside 0..28 gives
// the text of Failed.
std::string_view problem_text(std::uint8_t code);
inline std::string_view problem_text(FormProblem p) { return problem_text(code_of(p)); }

}  // namespace brusk::pass
