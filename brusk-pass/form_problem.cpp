/*
 * Maps each FormProblem byte to the sentence the sign-in form shows, indexed by the enum's value,
 * so kTexts must keep the enum's order.
 */
#include "brusk-pass/form_problem.h"

#include <array>

namespace brusk::pass {

namespace {
// Position i holds the text of the problem whose code is i; std::array refuses more than
// kFormProblemCount initializers.
constexpr std::array<std::string_view, kFormProblemCount> kTexts = {
    "Enter your e-mail.",
    "That doesn't look like an e-mail address.",
    "That e-mail is too long.",
    "Use at least 10 characters for your password.",
    "That password is too long (128 bytes at most).",
    "The password has a character that can't be typed.",
    "Don't use your e-mail as your password.",
    "The two passwords don't match.",
    "Wrong e-mail or password.",
    "Couldn't sign in. If this e-mail already had an account, sign in with that account's password.",
    "Too many tries. Wait a few minutes and try again.",
    "Invite only for now: use the invite code you were given.",
    "Password reset isn't available right now.",
    "You need to be online to play.",
    "The game service is not answering. Try again soon.",
    "This account cannot play.",
    "Please update the game to keep playing.",
    "Sign in to see your friends.",
    "That code is wrong, used or too old. Ask for a new one.",
    "That isn't a code.",
    "Too many tries, wait a minute.",
    "Wait a few minutes.",
    "",
    "Password reset isn't available right now.",
    "At least 10 characters (128 bytes at most), and not your e-mail. A short sentence works well.",
    "Pick a player name: 1 to 24 characters, no @.",
    "That name isn't allowed. Please pick another.",
    "Kalum Brusk Thandrels is for players 18 and older. Tick the box to confirm you are.",
    "That didn't work. Try again soon.",
};
}  // namespace

std::string_view problem_text(std::uint8_t code) {
  // A code past the table falls back to Failed's sentence, so code 40 gives "That didn't work. Try
  // again soon."
  return code < kTexts.size() ? kTexts[code] : kTexts[code_of(FormProblem::Failed)];
}

}  // namespace brusk::pass
