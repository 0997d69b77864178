#pragma once
// The about box: fixed program texts, the legal notice and the version of the program.
//
// The program carries its version information compiled in (Linux executables have no version
// resource); the lines are built from an optional version record, so a program without one
// shows "?.?.?.?" and the placeholder notice.

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace z102::ui {

// The strings of the version information, reached through its translation table.
struct VersionStrings {
    std::optional<std::string> legalNotice;     // the legal notice (copyright) line
    std::optional<std::string> productVersion;  // the product version text
};

struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion{};  // major, minor, release, build
    std::optional<VersionStrings> strings;       // absent: no translation table
};

// The version information compiled into the program.
VersionInfo ProgramVersion();
// The notice line shown when there is no legal notice.
std::string InfoPlaceholderNotice();
// The eight lines of the box.
std::vector<std::string> InfoLines(const std::optional<VersionInfo>& version);

class TfmInfo final : public QDialog {
public:
    TfmInfo(QWidget* mainWindow, const std::vector<std::string>& lines);

    QListWidget* lbInfo = nullptr;  // the eight lines
    QPushButton* btnOK = nullptr;

protected:
    // Keys reach the form first: any key closes the box like OK (F1 then shows its help page).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the box modally.
void InfoExec(QWidget* mainWindow);

}  // namespace z102::ui
