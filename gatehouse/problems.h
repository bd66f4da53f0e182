#pragma once
// What went wrong in the sign-in form: the codes and sentences of
// brusk-pass/form_problem.h, which the local checks share. A result message
// carries 255 for "done".
#include <cstdint>

#include "brusk-pass/form_problem.h"

namespace brusk::gatehouse {

using pass::code_of;
using pass::FormProblem;
using pass::problem_text;

inline constexpr std::uint8_t kDone = 255;
inline constexpr std::uint8_t kProblemCount = pass::kFormProblemCount;

}  // namespace brusk::gatehouse
