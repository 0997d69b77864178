// The command line's arguments classified.
#include "core/CommandLine.h"

#include "core/Texts.h"

namespace z102::core {
namespace {

// ASCII letters in upper case; other bytes stay.
std::string Upper(std::string s) {
    // Only the bytes 'a'..'z' change, so bytes of other scripts, as in UTF-8 names, compare
    // exactly as written.
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

bool HasExt(const std::string& name, int n) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    std::string ext;
    // A dot counts only after the last slash: "dir.v2/name" has no extension, while "a/b.Par"
    // gives ".Par".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = name.substr(dot);
    return Upper(ext) == Upper(TxtHolen(n));
}

CmdLine ParseCmdLine(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& fileUsable) {
    CmdLine cmd;
    const std::string offline = Upper(TxtHolen(kTxtWordOffline));
    const std::string online = Upper(TxtHolen(kTxtWordOnline));
    for (const std::string& arg : args) {
        // fileUsable is asked only when the extension matches; an argument it refuses falls
        // through to the word comparisons below.
        if (HasExt(arg, kTxtExtLog) && fileUsable(arg)) {
            cmd.logFile = arg;
        } else if (HasExt(arg, kTxtExtParam) && fileUsable(arg)) {
            cmd.paramFile = arg;
        } else if (HasExt(arg, kTxtExtNameTable) && fileUsable(arg)) {
            cmd.nameTableFile = arg;
        } else if (const std::string word = Upper(arg); word == offline) {
            cmd.startOnline = 0;
        } else if (word == online) {
            cmd.startOnline = 1;
        }
    }
    return cmd;
}

bool CmdLineT2(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        // Exactly three characters: "-t2" and "/T2" count, "--t2" or "-t2x" do not.
        if (a.size() == 3 && (a[0] == '-' || a[0] == '/') && Upper(a.substr(1)) == "T2") return true;
    }
    return false;
}

}  // namespace z102::core
