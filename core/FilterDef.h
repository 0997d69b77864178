#pragma once
#include "core/Records.h"

namespace z102::core {
// Rebuilds the condition rows for the current address structures and derives the summary flags.
void FltInit(T_FltDef& f);
}  // namespace z102::core
