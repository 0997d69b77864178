#pragma once
// Program start and end.

#include <string>

namespace z102::core {

inline constexpr int kExitTextsMissing = 99;

void ProgVerzInit(const std::string& programFolder);
// Takes the first free of two instance slots; sets AllgVar.first and AllgVar.pnr.
bool GetInstanceSlot();
// Releases the slot locks (tests; a program keeps its slot until it ends).
void ReleaseInstanceSlots();
// Folder of the slot lock files.
std::string InstanceLockDir();

// The start: returns 0 to go on (a window is shown when AllgVar.first), or the exit code.
int ProgStartInit(const std::string& programFolder);
void ProgStartFinal();

}  // namespace z102::core
