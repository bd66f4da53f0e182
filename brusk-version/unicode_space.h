#pragma once
#include "brusk-basics/text.h"

namespace brusk::version {
using basics::trim_unicode_space;
}  // namespace brusk::version
