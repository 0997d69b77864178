#pragma once
// Program start and end.

#include <string>

namespace z102::core {

// Exit code of a start whose program text file is missing or wrong.
inline constexpr int kExitTextsMissing = 99;
// Exit code of a start that took no instance slot because a lock file could not be used.
inline constexpr int kExitSlotUnusable = 98;

// AllgVar.ProgDir := the program folder (with a trailing '/'); the first tick length, 60 ms.
void ProgVerzInit(const std::string& programFolder);
// Takes the first free of two instance slots; sets AllgVar.first and AllgVar.pnr.
bool GetInstanceSlot();
// The message of a start whose last GetInstanceSlot took no slot because a lock file could not be
// used (opened or locked): each such file with the system's reason, and that this instance ends.
// Empty when every slot not taken is held by another instance (two instances run).
std::string SlotUnusableMessage();
// Releases the slot locks (tests; a program keeps its slot until it ends).
void ReleaseInstanceSlots();
// Folder of the slot lock files.
std::string InstanceLockDir();

// The start: returns 0 to go on (a window is shown when AllgVar.first), or the exit code.
int ProgStartInit(const std::string& programFolder);
// The end: frees the frame lists of the send telegrams and, when this instance holds a slot and
// has its texts loaded, writes the settings file.
void ProgStartFinal();

}  // namespace z102::core
