#include "core/DataDir.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "core/Dialogs.h"
#include "core/Encoding.h"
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
    const auto bytes = ReadFileBytes(RegFile());
    if (!bytes) return {};
    bool inSection = false;
    for (const auto& line : DecodeTextLines(*bytes)) {
        if (!line.empty() && line[0] == '[') {
            inSection = line == kRegSection;
            continue;
        }
        if (inSection && line.rfind(kRegValue, 0) == 0) return line.substr(std::strlen(kRegValue));
    }
    return {};
}

bool RegDatenVerzSchreiben(const std::string& folder) {
    std::vector<std::string> lines;
    if (const auto bytes = ReadFileBytes(RegFile())) lines = DecodeTextLines(*bytes);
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
    std::error_code ec;
    if (!fs::exists(name, ec)) return false;
    std::memset(static_cast<void*>(&buffer), 0, sizeof buffer);
    const auto bytes = ReadFileBytes(name);
    if (!bytes || bytes->size() != sizeof(T_Setup)) return false;
    std::memcpy(static_cast<void*>(&buffer), bytes->data(), sizeof buffer);
    return buffer.version == kSetupVersion && buffer.magic == kSetupMagic && buffer.size == kSetupSize;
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

bool FileCopyReplace(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (SameFile(source, target)) return false;
    const fs::path tmp = fs::path(target).concat(".tmp~");
    CursorWarten();
    bool ok = fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec) && !ec;
    if (ok) {
        fs::rename(tmp, target, ec);
        ok = !ec;
    }
    CursorNormal();
    if (!ok) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        std::cerr << "copy failed: " << source << " -> " << target << ": " << ec.message() << '\n';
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
    if (!SystemIsGerman()) Setup.language = 1;
    AllgVar.dtOaTxt = AllgVar.ProgDir + TxtHolen(kTxtNameTableFile);

    T_Setup buffer;
    AllgVar.DataDir = RegDatenVerzLesen();
    if (!AllgVar.DataDir.empty() && DirExists(AllgVar.DataDir)) {
        AllgVar.DataDir = WithSlash(AllgVar.DataDir);
        if (SetupLaden(DateiName(kTxtSetupFile), buffer)) Setup = buffer;
        return;
    }

    AllgVar.DataDir = AllgVar.ProgDir;
    if (SetupLaden(DateiName(kTxtSetupFile), buffer)) {
        Setup = buffer;
        const std::string stored = Setup.oldDataPath.str();
        const std::string d = fs::path(stored).parent_path().string();
        const std::string programFiles = SpezOrdner(SpecialFolder::ProgramFiles);
        if (!d.empty() && DirExists(d) && !programFiles.empty() && !StartsWithNoCase(WithSlash(d), programFiles)) {
            AllgVar.DataDir = WithSlash(d);
            return;
        }
    }

    const std::string oldLog = DateiName(kTxtLogFile);
    const std::string oldPar = DateiName(kTxtParamFile);
    AllgVar.DataDir = WithSlash(SpezOrdner(SpecialFolder::AppData)) + kProgramSubPath;
    std::error_code ec;
    fs::create_directories(AllgVar.DataDir, ec);
    if (DirExists(AllgVar.DataDir)) {
        AllgVar.dtLog = DateiName(kTxtLogFile);
        FileCopy(oldLog, AllgVar.dtLog);
        AllgVar.dtSeTeLi = DateiName(kTxtParamFile);
        FileCopy(oldPar, AllgVar.dtSeTeLi);
    } else {
        AllgVar.DataDir = AllgVar.ProgDir;
    }
}

bool SetupSpeichern() {
    const bool regOk = RegDatenVerzSchreiben(AllgVar.DataDir);
    Setup.paramFile.set(AllgVar.dtSeTeLi);
    Setup.oldDataPath.clear();
    Setup.size = kSetupSize;
    Setup.version = kSetupVersion;
    Setup.telFarb.ilo = 1;
    const std::string name = DateiName(kTxtSetupFile);
    const bool ok = WriteFileAtomic(name, std::string_view(reinterpret_cast<const char*>(&Setup), sizeof Setup));
    if (!ok) std::cerr << "cannot write the settings file " << name << '\n';
    if (!regOk) std::cerr << "cannot write " << RegFile() << '\n';
    return ok && regOk;
}

}  // namespace z102::core
