#pragma once
// The data folder, the data file names and the settings file.

#include <string>

#include "core/Z2Dat.h"

namespace z102::core {

inline constexpr int kTxtSetupFile = 1131;
inline constexpr int kTxtLogFile = 1199;
inline constexpr int kTxtParamFile = 1222;
inline constexpr int kTxtNameTableFile = 1371;

// Stand-ins for the shell's special folders.
enum class SpecialFolder { AppData, ProgramFiles };
std::string SpezOrdner(SpecialFolder f);

// The remembered data folder ("DataDirectory" of the program's key in the user's config folder).
std::string RegDatenVerzLesen();
bool RegDatenVerzSchreiben(const std::string& folder);
// The file that holds the remembered data folder.
std::string RegFile();

// True when the system's primary language is German.
bool SystemIsGerman();

void DatenVerzInit();
bool SetupLaden(const std::string& name, T_Setup& buffer);
// Writes the settings file (atomically) and remembers the data folder; false on failure.
bool SetupSpeichern();

std::string PnrStr();
std::string DateiName(int n);
std::string DatPfad(int n);
// Copies source to target when the source exists, the target does not exist yet and the two
// are not the same file. False only when a copy was attempted and failed.
bool FileCopy(const std::string& source, const std::string& target);
// Copies source over target (a file the user chose to replace): through a temporary file beside
// the target and a rename, so a failed copy leaves the target as it was. False when it failed.
bool FileCopyReplace(const std::string& source, const std::string& target);
// Two names of one file: the same file on disk when both exist, else the same absolute
// normalised path. Empty names are never the same file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace z102::core
