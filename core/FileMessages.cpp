// Messages about files the program did not read.
#include "core/FileMessages.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace z102::core {
namespace {

// Falls back to the English wording when the program text n comes back empty; the shared helper
// used by every message below.
std::string TextOr(int n, const char* fallback, const std::vector<FmtArg>& args) { return TextOrEnglish(n, fallback, args); }

}  // namespace

std::string TextOrEnglish(int n, const char* english, const std::vector<FmtArg>& args) {
    const std::string t = TxtHolen(n);
    // An empty text from TxtHolen means the texts are not loaded or lack n. The English format
    // then takes the same arguments.
    return FormatChecked(t.empty() ? std::string_view(english) : std::string_view(t), args);
}

std::string WrongIdentificationReason(std::uint64_t offset, const std::string& found, const std::string& expected) {
    return TextOrEnglish(kTxtWrongIdentification, "its identification at offset %d is %s instead of %s",
                         {static_cast<unsigned long long>(offset), found, expected});
}

std::string ReadRefusalReason(const FileBytes& r) {
    const auto limit = static_cast<unsigned long long>(r.limit);
    switch (r.refusal) {
        case ReadRefusal::None:
            return {};
        case ReadRefusal::Missing:
        case ReadRefusal::Failed:
            // Missing and Failed both give the system's own text for the stored errno, so this
            // reason is never a program text.
            return std::strerror(r.error);
        case ReadRefusal::NotRegular:
            return TextOr(kTxtNotRegularFile, "it is not a regular file", {});
        case ReadRefusal::TooLarge:
            return TextOr(kTxtFileTooLarge, "it is larger than %d bytes", {limit});
        case ReadRefusal::WrongSize:
            return TextOr(kTxtFileWrongSize, "it is not exactly %d bytes long", {limit});
    }
    // Reached only for a refusal value outside the enumerators.
    return {};
}

// The three refusals the program judges itself get their own text, with the name and the limit as
// arguments. Every other refusal shares kTxtFileNotRead.
FileNotReadText FileNotReadTextOf(const std::string& file, const FileBytes& r) {
    const std::string name = EscapeControls(file);
    const auto limit = static_cast<unsigned long long>(r.limit);
    switch (r.refusal) {
        case ReadRefusal::NotRegular:
            return {kTxtFileNotRegular, {name}};
        case ReadRefusal::TooLarge:
            return {kTxtFileNotReadLarge, {name, limit}};
        case ReadRefusal::WrongSize:
            return {kTxtFileNotReadSize, {name, limit}};
        case ReadRefusal::None:
        case ReadRefusal::Missing:
        case ReadRefusal::Failed:
            break;
    }
    // The reason string is worked out now, so unlike the format it keeps the language loaded at
    // this moment.
    return {kTxtFileNotRead, {name, ReadRefusalReason(r)}};
}

std::string FileNotReadMessage(const std::string& file, const FileBytes& r) {
    const FileNotReadText t = FileNotReadTextOf(file, r);
    // The fallback is chosen by text number so that its placeholders match t.args. For example,
    // TooLarge with limit 1000 gives "Cannot read x: it is larger than 1000 bytes."
    const char* fallback = "Cannot read %s: %s.";
    switch (t.text) {
        case kTxtFileNotRegular: fallback = "Cannot read %s: it is not a regular file."; break;
        case kTxtFileNotReadLarge: fallback = "Cannot read %s: it is larger than %d bytes."; break;
        case kTxtFileNotReadSize: fallback = "Cannot read %s: it is not exactly %d bytes long."; break;
        default: break;
    }
    return TextOr(t.text, fallback, t.args);
}

std::string FileToLoadMessage(const std::string& file) {
    std::error_code ec;
    // The status follows links, so a link to a regular file counts as regular.
    const std::filesystem::file_status st = std::filesystem::status(file, ec);
    if (st.type() == std::filesystem::file_type::regular) return {};
    FileBytes r;
    // This is tested before ec, so a missing name always gets "File not found", whether or not ec
    // was also set.
    if (st.type() == std::filesystem::file_type::not_found) {
        return TextOr(kTxtFileNotFound, "File not found: %s", {EscapeControls(file)});
    }
    if (ec) {
        r.refusal = ReadRefusal::Failed;
        r.error = ec.value();
    } else {
        // The kind is known but is not regular: a folder, a FIFO, a device or a socket.
        r.refusal = ReadRefusal::NotRegular;
    }
    return FileNotReadMessage(file, r);
}

}  // namespace z102::core
