#pragma once
// The data folder, the data file names and the settings file.

#include <string>
#include <string_view>
#include <system_error>

#include "core/Records.h"

namespace z102::core {

// Program texts of the data file names: base name, then the extension in the text after it.
inline constexpr int kTxtSetupFile = 1131;       // settings file
inline constexpr int kTxtLogFile = 1199;         // log file
inline constexpr int kTxtParamFile = 1222;       // parameter file
inline constexpr int kTxtNameTableFile = 1371;   // the default name-table file (in the program folder)

// Stand-ins for the shell's special folders.
enum class SpecialFolder { AppData, ProgramFiles };
// The path of a special folder (not created): the user's data folder, or the folder of installed
// programs.
std::string SpezOrdner(SpecialFolder f);

// The remembered data folder ("DataDirectory" of the program's key in the user's config folder);
// empty when none is remembered.
std::string RegDatenVerzLesen();
// Remembers the data folder (creating the file when needed); false on failure.
bool RegDatenVerzSchreiben(const std::string& folder);
// The file that holds the remembered data folder.
std::string RegFile();

// True when the system's primary language is German.
bool SystemIsGerman();

// Finds the data folder and loads the settings. A data folder that exists but cannot be written
// is left for the next usable one of the search; a settings file that exists but cannot be used is
// renamed aside. Both are reported by ShowDataDirReports (once the texts of the user's language
// are loaded); only an instance that holds a slot renames or reports anything.
void DatenVerzInit();
// The messages of DatenVerzInit, each shown once; the list is emptied.
void ShowDataDirReports();
// Reads and checks a settings file into buffer: true when it is a sound settings file.
bool SetupLaden(const std::string& name, T_Setup& buffer);

// What reading a settings file found.
enum class SettingsFileState { Ok, Missing, Unreadable, Damaged, NotRegular };
// Reads and checks a settings file into buffer (untouched when the file is missing). NotRegular: a
// FIFO, a device, a socket or a link to one, never read; Damaged: a folder, not 4360 bytes, or a
// wrong magic, size field or version. error gets the system's reason of Unreadable.
SettingsFileState ReadSettingsFile(const std::string& name, T_Setup& buffer, int& error);
// The check of a settings image held in memory (the bytes of a file): Ok or Damaged; buffer
// gets the bytes when their size is right, zeros otherwise.
SettingsFileState SettingsFromImage(std::string_view bytes, T_Setup& buffer);
// Renames a file that cannot be used to the first free name of "<name>.damaged",
// "<name>.damaged2", ... so that nothing replaces it. The new name, or empty with error set.
std::string KeepAside(const std::string& name, int& error);
// Whether files can be made in folder (a probe file is made and removed); error gets the reason.
bool FolderWritable(const std::string& folder, int& error);

// Writes the settings file (atomically) and remembers the data folder; false on failure. A
// failure is shown once, with the file and the system's reason, until a write succeeds again. A
// FIFO, a device or a link to one at the settings file's name is not replaced: the settings are
// not written while it is there.
bool SetupSpeichern();
// Whether this instance writes the settings file: it holds an instance slot and has its program
// texts loaded (more than 100).
bool SettingsWritable();
// A dialog or menu command changed what the settings file holds: it is written at once (when
// SettingsWritable and the image differs from the one last written), so that the change survives
// a crash of the program.
void SettingsChanged();

// The instance suffix of the data file names: empty for slot 1, else the slot number.
std::string PnrStr();
// The full name of data file n (kTxt...File): data folder, base name, instance suffix, for the
// log with one log file per day the day of the month, and the extension (text n + 1).
std::string DateiName(int n);
// The data folder followed by program text n.
std::string DatPfad(int n);
// Copies source to target when the source exists, the target does not exist yet and the two
// are not the same file. False only when a copy was attempted and failed.
bool FileCopy(const std::string& source, const std::string& target);
// Copies source over target (a file the user chose to replace): through a temporary file of its own beside
// the target and a rename, so a failed copy leaves the target as it was. False when it failed;
// then why (when given) holds the system's reason.
bool FileCopyReplace(const std::string& source, const std::string& target, std::error_code* why = nullptr);
// Two names of one file: the same file on disk when both exist, else the same absolute
// normalised path. Empty names are never the same file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace z102::core
