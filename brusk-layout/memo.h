#pragma once
// The memo of recent solves: a window asks for the same layout frame after
// frame, and a solve costs far more than a look-up.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "brusk-layout/inputs.h"
#include "brusk-layout/load.h"
#include "brusk-layout/solve.h"

namespace brusk::layout {

// How many solves a thread's memo keeps.
inline constexpr std::size_t kRememberedSolves = 32;

// The screen solved in the room with the inputs, from this thread's memo
// when it solved the same before; null when the solve fails (a failure is
// remembered too). The key is the screen object itself, the room and the
// inputs, numbers compared as numbers (a NaN never matches, 0 equals -0): a
// reloaded screen is a new object and never takes an old answer, and
// entries for a screen nobody else holds any more are let go.
std::shared_ptr<const LaidOut> remembered_solve(const std::shared_ptr<const Screen>& screen, const Room& room,
                                                const LayoutInputs& inputs);

// How many solves this thread's memo has run, and how many answers it keeps.
std::uint64_t remembered_solves_run();
std::size_t remembered_solves_kept();

}  // namespace brusk::layout
