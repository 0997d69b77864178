#pragma once
// The parameter file: the user's test set-up in one image of exactly 512000 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Records.h"
#include "log/LogFormat.h"

namespace z102::log {

inline constexpr std::int32_t kParFileSize = 512000;
inline constexpr std::int32_t kParNameSize = 256;

#pragma pack(push, 1)
// The image of a parameter file.
struct T_ParDatei {
    std::uint8_t head[kLogHdrHeadSize];     // the first 2000 bytes of a log header; bytes 4..7 hold 512000
    core::T_SeTeTab seTe;                   // size dword 7876; frame-list slots stored as 0
    core::T_SeLiTab seLi;                   // size dword 435460
    core::T_TypUrsFarben pft;               // colour pairs by type identification
    core::T_TypUrsFarben pfu;               // colour pairs by cause of transmission
    core::T_Modem wm;                       // channel 1's modem record
    std::int32_t nameLg;                    // size of the name field that follows: 256
    core::ShortString<255> oaTxt;           // name-table file, Windows-1252
    std::uint8_t res[65140];                // 0
};
#pragma pack(pop)
static_assert(sizeof(T_ParDatei) == 512000);
static_assert(offsetof(T_ParDatei, seTe) == 2000);
static_assert(offsetof(T_ParDatei, seLi) == 9876);
static_assert(offsetof(T_ParDatei, pft) == 445336);
static_assert(offsetof(T_ParDatei, pfu) == 445872);
static_assert(offsetof(T_ParDatei, wm) == 446408);
static_assert(offsetof(T_ParDatei, nameLg) == 446600);
static_assert(offsetof(T_ParDatei, oaTxt) == 446604);
static_assert(offsetof(T_ParDatei, res) == 446860);
static_assert(offsetof(T_ParDatei, pft) + offsetof(core::T_TypUrsFarben, lg) == 445856);
static_assert(offsetof(T_ParDatei, pfu) + offsetof(core::T_TypUrsFarben, lg) == 446392);

// Writes the parameter file atomically (a temporary file, fsync, rename: a failed save leaves the
// old file as it was). On failure an error message (program text 1217 and the name); false.
bool ParSave(const std::string& name);

// Writes the parameter set in force to a new file beside the parameter file name, never over any
// file: "<stem>.unsaved<ext>", else "<stem>.unsaved2<ext>" ...; name itself stays as it was. When
// that folder cannot be written, the file goes into the data folder, and when that cannot be
// written either, into the folder of the program's configuration (made when missing). Says which
// file holds the set now (program text 2090, or 1721 with each place that failed and why), or,
// when none could be written, each place and why (2091). Returns the name written, empty when none
// was.
std::string ParSaveUnsaved(const std::string& name);

// Loads the parameter file section by section, each only when its size field is right and every
// section before it was taken; values the program cannot use are replaced by their defaults.
// 1 when the set-up was taken (or the default file is simply missing); 0 after an error message
// (program text 1216 and the name), nothing taken. In every case the frame lists of the send
// telegrams of pseudo type 133 are loaded afterwards.
// The file is read only when it is a regular file of exactly 512000 bytes; the message of a file
// not read or not taken names the system's reason, the size, or, for a file whose identification
// (the magic number at offset 0, 2000 at offset 8) is wrong, the value found and the one expected.
// A file taken only in part (a
// section reached whose size field is wrong) is reported once, as a warning: the file, that
// section, the sections taken and those not taken.
int ParLoad(const std::string& name);
// ParLoad of the bytes of a file called name, as read.
int ParLoadBytes(std::string_view bytes, const std::string& name);

}  // namespace z102::log
