// The data folder: finding and creating it, the data file names and the settings file.
#include "core/DataDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "core/ConfigFile.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/Texts.h"

namespace z102::core {
namespace fs = std::filesystem;
namespace {

constexpr const char* kProgramSubPath = "Morvel/DemoZedra102/";
constexpr const char* kRegSection = "[General]";
constexpr const char* kRegValue = "DataDirectory=";

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }

std::string WithSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

bool DirExists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

// Messages of the settings file and the data folder.
constexpr int kTxtSettingsNotWritten = 2040;    // settings file, reason
constexpr int kTxtSettingsDamaged = 2041;       // settings file, its new name
constexpr int kTxtSettingsUnreadable = 2042;    // settings file, reason, its new name
constexpr int kTxtSettingsNotAside = 2043;      // settings file, reason
constexpr int kTxtDataDirInstead = 2044;        // folder, reason, folder used instead
constexpr int kTxtDataDirNone = 2045;           // folder, reason
constexpr int kTxtRegNotWritten = 2046;         // file that remembers the data folder, reason
constexpr int kTxtSettingsNotRegular = 1722;    // settings file

// A message of the data folder search, shown once the texts of the user's language are loaded.
struct StartReport {
    int text;
    std::vector<FmtArg> args;
    platform::DialogType type;
};
std::vector<StartReport> gReports;

// The folder used in place of a remembered one that cannot be written: it is not remembered, so
// the user's own choice is tried again at the next start.
std::string gFallbackDir;
// The image and folder last written: a change that changes nothing writes nothing.
std::optional<T_Setup> gLastWritten;
std::string gLastWrittenDir;
// A failed write has been shown; cleared by the next write that succeeds.
bool gWriteFailShown = false;
// The settings file the start found to be no regular file and said so.
std::string gNotRegularReported;

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

void Report(int text, std::vector<FmtArg> args, platform::DialogType type) {
    // An instance without a slot ends at once and tells nothing.
    if (AllgVar.first) gReports.push_back({text, std::move(args), type});
}

// Loads the settings file name into Setup; true when it did. A file that exists but cannot be
// used is renamed aside and reported, so that the settings saved later do not replace it unseen;
// in a folder the program cannot write nothing would replace it, and it is left alone.
bool LoadSettingsOf(const std::string& name) {
    T_Setup buffer;
    int error = 0;
    const SettingsFileState state = ReadSettingsFile(name, buffer, error);
    if (state == SettingsFileState::Ok) {
        Setup = buffer;
        return true;
    }
    if (state == SettingsFileState::NotRegular && AllgVar.first) {
        // A FIFO, a device or a link to one is none of the program's files: it is left where it
        // is, and the settings are not written over it. The message says that too, so a save
        // that fails for it tells nothing new.
        Report(kTxtSettingsNotRegular, {EscapeControls(name)}, platform::DialogType::Warning);
        gNotRegularReported = name;
        return false;
    }
    int probeError = 0;
    if (state == SettingsFileState::Missing || state == SettingsFileState::NotRegular || !AllgVar.first ||
        !FolderWritable(fs::path(name).parent_path().string(), probeError))
        return false;
    int renameError = 0;
    const std::string aside = KeepAside(name, renameError);
    if (aside.empty()) {
        Report(kTxtSettingsNotAside, {EscapeControls(name), Reason(renameError)}, platform::DialogType::Warning);
    } else if (state == SettingsFileState::Damaged) {
        Report(kTxtSettingsDamaged, {EscapeControls(name), EscapeControls(aside)}, platform::DialogType::Warning);
    } else {
        Report(kTxtSettingsUnreadable, {EscapeControls(name), Reason(error), EscapeControls(aside)},
               platform::DialogType::Warning);
    }
    return false;
}

// The fields every settings file written holds.
void PrepareImage(T_Setup& s) {
    s.paramFile.set(AllgVar.dtSeTeLi);
    s.oldDataPath.clear();
    s.size = kSetupSize;
    s.version = kSetupVersion;
    s.telFarb.ilo = 1;
}

}  // namespace

std::string SpezOrdner(SpecialFolder f) {
    switch (f) {
        case SpecialFolder::AppData:
            return EnvOr("XDG_DATA_HOME", Home() + "/.local/share");
        case SpecialFolder::ProgramFiles:
            return "/usr/";
    }
    return {};
}

std::string RegFile() { return EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/Morvel/DemoZedra102.conf"; }

std::string RegDatenVerzLesen() {
    // Read only as a regular file of bounded size: a FIFO or a device in its place cannot hold up
    // the start. A file that is there and not read is reported once (with the start's messages).
    const std::string file = RegFile();
    const FileBytes r = ReadFileBounded(file, kConfigFileMax);
    // The failure last reported: the file is read again at every save, and says so again only
    // after it was readable (or gone) in between.
    static std::string reported;
    if (r.Ok() || r.refusal == ReadRefusal::Missing) {
        reported.clear();
        return r.Ok() ? DataDirectoryFromText(r.bytes) : std::string();
    }
    if (const std::string message = FileNotReadMessage(file, r); message != reported) {
        reported = message;
        FileNotReadText text = FileNotReadTextOf(file, r);
        Report(text.text, std::move(text.args), platform::DialogType::Error);
    }
    return {};
}

bool RegDatenVerzSchreiben(const std::string& folder) {
    // A line break would end the value early and could start a line of its own in the file.
    if (folder.find_first_of("\r\n") != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    std::vector<std::string> lines;
    // Only a config file the reader takes is kept; anything else is replaced.
    if (const FileBytes r = ReadFileBounded(RegFile(), kConfigFileMax); r.Ok()) lines = DecodeTextLines(r.bytes);
    // Replace the value in its section, keeping every other line of the file.
    bool inSection = false, done = false;
    std::size_t sectionEnd = lines.size();
    bool haveSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '[') {
            if (inSection) sectionEnd = i;
            inSection = lines[i] == kRegSection;
            if (inSection) {
                haveSection = true;
                sectionEnd = lines.size();
            }
            continue;
        }
        if (inSection && lines[i].rfind(kRegValue, 0) == 0) {
            lines[i] = kRegValue + folder;
            done = true;
        }
    }
    if (!done) {
        if (!haveSection) {
            lines.emplace_back(kRegSection);
            sectionEnd = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), kRegValue + folder);
    }
    std::error_code ec;
    fs::create_directories(fs::path(RegFile()).parent_path(), ec);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return WriteFileAtomic(RegFile(), text);
}

bool SystemIsGerman() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return std::strncmp(v, "de", 2) == 0;
    }
    return false;
}

std::string PnrStr() { return AllgVar.pnr <= 1 ? std::string() : std::to_string(AllgVar.pnr); }

std::string DatPfad(int n) { return AllgVar.DataDir + TxtHolen(n); }

std::string DateiName(int n) {
    std::string name = AllgVar.DataDir + TxtHolen(n) + PnrStr();
    if (n == kTxtLogFile && Setup.options[kOptDailyLog]) {
        const int day = std::clamp(AllgVar.syszt.day, 0, 99);
        name += static_cast<char>('0' + day / 10);
        name += static_cast<char>('0' + day % 10);
    }
    return name + TxtHolen(n + 1);
}

bool SetupLaden(const std::string& name, T_Setup& buffer) {
    int error = 0;
    return ReadSettingsFile(name, buffer, error) == SettingsFileState::Ok;
}

SettingsFileState ReadSettingsFile(const std::string& name, T_Setup& buffer, int& error) {
    // Only a regular file of the image's size is read: a folder, device or FIFO of that name is
    // never read from, and nothing larger is taken into memory.
    const FileBytes r = ReadFileBounded(name, sizeof(T_Setup), true);
    error = r.error;
    switch (r.refusal) {
        case ReadRefusal::None:
            return SettingsFromImage(r.bytes, buffer);
        case ReadRefusal::Missing:
            return SettingsFileState::Missing;
        case ReadRefusal::Failed:
            std::memset(static_cast<void*>(&buffer), 0, sizeof buffer);
            return SettingsFileState::Unreadable;
        case ReadRefusal::NotRegular: {
            std::memset(static_cast<void*>(&buffer), 0, sizeof buffer);
            // A folder is kept aside like a damaged file; anything else that is no regular file
            // is left alone.
            std::error_code ec;
            return fs::is_directory(name, ec) ? SettingsFileState::Damaged : SettingsFileState::NotRegular;
        }
        case ReadRefusal::TooLarge:
        case ReadRefusal::WrongSize:
            break;
    }
    std::memset(static_cast<void*>(&buffer), 0, sizeof buffer);
    return SettingsFileState::Damaged;
}

SettingsFileState SettingsFromImage(std::string_view bytes, T_Setup& buffer) {
    std::memset(static_cast<void*>(&buffer), 0, sizeof buffer);
    if (bytes.size() != sizeof buffer) return SettingsFileState::Damaged;
    std::memcpy(static_cast<void*>(&buffer), bytes.data(), sizeof buffer);
    const bool valid = buffer.version == kSetupVersion && buffer.magic == kSetupMagic && buffer.size == kSetupSize;
    return valid ? SettingsFileState::Ok : SettingsFileState::Damaged;
}

std::string KeepAside(const std::string& name, int& error) {
    error = 0;
    for (int i = 1; i < 100; ++i) {
        const std::string target = name + ".damaged" + (i == 1 ? std::string() : std::to_string(i));
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) continue;
        if (::rename(name.c_str(), target.c_str()) == 0) return target;
        error = errno;
        return {};
    }
    error = EEXIST;
    return {};
}

bool FolderWritable(const std::string& folder, int& error) {
    std::string probe = WithSlash(folder) + ".z102-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    error = 0;
    return true;
}

bool FileCopy(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (!fs::exists(source, ec) || fs::exists(target, ec)) return true;
    if (fs::equivalent(source, target, ec)) return true;
    CursorWarten();
    const bool ok = fs::copy_file(source, target, fs::copy_options::skip_existing, ec) && !ec;
    CursorNormal();
    if (!ok) std::cerr << "copy failed: " << source << " -> " << target << ": " << ec.message() << '\n';
    return ok;
}

bool FileCopyReplace(const std::string& source, const std::string& target, std::error_code* why) {
    std::error_code ec;
    if (SameFile(source, target)) {
        if (why != nullptr) *why = std::make_error_code(std::errc::file_exists);
        return false;
    }
    // A temporary file of its own: a copy made at the same moment by another instance does not
    // take it away.
    fs::path tmp;
    const int fd = CreateTempBeside(target, tmp);
    if (fd < 0) {
        ec = std::error_code(errno, std::system_category());
        std::cerr << "copy failed: " << source << " -> " << target << ": " << ec.message() << '\n';
        if (why != nullptr) *why = ec;
        return false;
    }
    CursorWarten();
    bool ok = fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec) && !ec;
    if (ok) {
        fs::rename(tmp, target, ec);
        ok = !ec;
    }
    // Its descriptor holds the temporary file's lock until it is renamed.
    ::close(fd);
    CursorNormal();
    if (!ok) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        std::cerr << "copy failed: " << source << " -> " << target << ": " << ec.message() << '\n';
        if (why != nullptr) *why = ec ? ec : std::make_error_code(std::errc::io_error);
    }
    return ok;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ea;
    std::error_code eb;
    if (fs::exists(a, ea) && fs::exists(b, eb)) {
        std::error_code ec;
        return fs::equivalent(a, b, ec) && !ec;
    }
    auto normalised = [](const std::string& s) {
        std::error_code ec;
        fs::path p = fs::absolute(fs::path(s), ec);
        if (ec) p = fs::path(s);
        return p.lexically_normal();
    };
    return normalised(a) == normalised(b);
}

void DatenVerzInit() {
    gReports.clear();
    gFallbackDir.clear();
    gLastWritten.reset();
    gWriteFailShown = false;
    gNotRegularReported.clear();
    if (!SystemIsGerman()) Setup.language = 1;
    AllgVar.dtOaTxt = AllgVar.ProgDir + TxtHolen(kTxtNameTableFile);

    // The first folder met that exists (or had to be made) but cannot be written, and why: the
    // search goes on past it, and one message names it with the folder used instead.
    std::string unusable;
    std::string unusableReason;
    const auto usable = [&](const std::string& folder) {
        int error = 0;
        if (FolderWritable(folder, error)) return true;
        if (unusable.empty()) {
            unusable = folder;
            unusableReason = Reason(error);
        }
        return false;
    };
    // Once the folder is chosen: the message about an unusable one, and whether it is remembered.
    const auto chosen = [&] {
        if (unusable.empty()) return;
        if (AllgVar.DataDir != unusable) {
            gFallbackDir = AllgVar.DataDir;
            Report(kTxtDataDirInstead, {EscapeControls(unusable), unusableReason, EscapeControls(AllgVar.DataDir)},
                   platform::DialogType::Error);
        } else {
            Report(kTxtDataDirNone, {EscapeControls(unusable), unusableReason}, platform::DialogType::Error);
            // That message also tells that the settings cannot be saved there.
            gWriteFailShown = true;
        }
    };

    const std::string remembered = RegDatenVerzLesen();
    if (!remembered.empty() && DirExists(remembered)) {
        AllgVar.DataDir = WithSlash(remembered);
        if (usable(AllgVar.DataDir)) {
            LoadSettingsOf(DateiName(kTxtSetupFile));
            return;
        }
        // The user's settings are still read from there; the search goes on for a folder to write.
        T_Setup buffer;
        if (SetupLaden(DateiName(kTxtSetupFile), buffer)) Setup = buffer;
    }

    AllgVar.DataDir = AllgVar.ProgDir;
    if (LoadSettingsOf(DateiName(kTxtSetupFile))) {
        const std::string stored = Setup.oldDataPath.str();
        const std::string d = fs::path(stored).parent_path().string();
        const std::string programFiles = SpezOrdner(SpecialFolder::ProgramFiles);
        if (!d.empty() && DirExists(d) && !programFiles.empty() && !StartsWithNoCase(WithSlash(d), programFiles) &&
            usable(WithSlash(d))) {
            AllgVar.DataDir = WithSlash(d);
            chosen();
            return;
        }
    }

    const std::string oldLog = DateiName(kTxtLogFile);
    const std::string oldPar = DateiName(kTxtParamFile);
    const std::string own = WithSlash(SpezOrdner(SpecialFolder::AppData)) + kProgramSubPath;
    std::error_code ec;
    fs::create_directories(own, ec);
    if (!DirExists(own) && unusable.empty()) {
        unusable = own;
        unusableReason = ec ? ec.message() : Reason(ENOTDIR);
    }
    if (DirExists(own) && usable(own)) {
        AllgVar.DataDir = own;
        AllgVar.dtLog = DateiName(kTxtLogFile);
        FileCopy(oldLog, AllgVar.dtLog);
        AllgVar.dtSeTeLi = DateiName(kTxtParamFile);
        FileCopy(oldPar, AllgVar.dtSeTeLi);
        // Settings this program left in its own folder are taken, also when the remembered
        // folder was lost; a damaged one is kept aside rather than replaced.
        LoadSettingsOf(DateiName(kTxtSetupFile));
    } else {
        AllgVar.DataDir = AllgVar.ProgDir;
        // With no folder to write at all, the first one found stays in use: its files are read.
        if (!usable(AllgVar.DataDir)) AllgVar.DataDir = unusable;
    }
    chosen();
}

void ShowDataDirReports() {
    std::vector<StartReport> reports;
    reports.swap(gReports);
    for (const StartReport& r : reports) Meldung(TxtFormat(r.text, r.args), r.type);
}

bool SetupSpeichern() {
    bool regOk = true;
    int regError = 0;
    // A folder used in place of the remembered one is not remembered; an unchanged value is not
    // written again.
    const bool fallback = !gFallbackDir.empty() && AllgVar.DataDir == gFallbackDir;
    if (!fallback && RegDatenVerzLesen() != AllgVar.DataDir) {
        errno = 0;
        regOk = RegDatenVerzSchreiben(AllgVar.DataDir);
        regError = errno;
    }
    PrepareImage(Setup);
    const std::string name = DateiName(kTxtSetupFile);
    // A FIFO, a device or a link to one in the settings file's place is left there: the rename
    // of the new file would take its name.
    struct stat st {};
    const bool notRegular = ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    errno = 0;
    const bool ok = !notRegular && WriteFileAtomic(name, std::string_view(reinterpret_cast<const char*>(&Setup), sizeof Setup));
    const int error = errno;
    if (ok && regOk) {
        gWriteFailShown = false;
        gLastWritten = Setup;
        gLastWrittenDir = AllgVar.DataDir;
        return true;
    }
    // One message for a run of failures: the next change tries again without another one.
    if (!gWriteFailShown) {
        gWriteFailShown = true;
        if (!ok && notRegular && name == gNotRegularReported) {
            // The start has said it already.
        } else if (!ok) {
            const std::string why = notRegular ? TxtHolen(kTxtNotRegularFile) : Reason(error);
            Meldung(TxtFormat(kTxtSettingsNotWritten, {EscapeControls(name), why}), platform::DialogType::Error);
        } else {
            Meldung(TxtFormat(kTxtRegNotWritten, {EscapeControls(RegFile()), Reason(regError)}),
                    platform::DialogType::Error);
        }
    }
    return false;
}

bool SettingsWritable() { return (AllgVar.pnr == 1 || AllgVar.pnr == 2) && AllgVar.TxtList.size() > 100; }

void SettingsChanged() {
    if (!SettingsWritable()) return;
    T_Setup image = Setup;
    PrepareImage(image);
    if (gLastWritten && gLastWrittenDir == AllgVar.DataDir &&
        std::memcmp(static_cast<const void*>(&image), static_cast<const void*>(&*gLastWritten), sizeof image) == 0)
        return;
    SetupSpeichern();
}

}  // namespace z102::core
