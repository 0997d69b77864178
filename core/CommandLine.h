#pragma once
// The command line: file arguments told apart by their extensions (log file, parameter file,
// name-table file), the words for starting offline and online, and the switch "t2".

#include <functional>
#include <string>
#include <vector>

namespace z102::core {

// Program texts of the extensions and words the command line is read by.
inline constexpr int kTxtExtLog = 1200;        // extension of a log file
inline constexpr int kTxtExtParam = 1223;      // extension of a parameter file
inline constexpr int kTxtExtNameTable = 1370;  // extension of a name-table file
inline constexpr int kTxtWordOffline = 673;    // the word that starts the program offline
inline constexpr int kTxtWordOnline = 674;     // the word that starts the program online

// The extension of name (from its last '.' after the last '/', the dot included; empty when there
// is none) equals program text n, letters compared without regard to case.
bool HasExt(const std::string& name, int n);

// What the command line gives, each as its argument was written.
struct CmdLine {
    std::string logFile;        // the log file named, empty for none
    std::string paramFile;      // the parameter file named, empty for none
    std::string nameTableFile;  // the name-table file named, empty for none
    int startOnline = -1;  // -1: no word given; else 0 offline, 1 online (the last word counts)
};
// Reads the arguments in order; each is the first of: a log, parameter or name-table file by its
// extension when fileUsable(argument) (which warns about a file that is not), the word for
// offline, the word for online; anything else is ignored. A later file of a kind replaces an
// earlier one.
CmdLine ParseCmdLine(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& fileUsable);
// The switch "t2" ("-" or "/" before it, any case) is given.
bool CmdLineT2(const std::vector<std::string>& args);

}  // namespace z102::core
