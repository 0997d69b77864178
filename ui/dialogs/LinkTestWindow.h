#pragma once
// The link test window: while it is open, each ticked item makes one channel break one link rule
// (the flags se.lt of that channel's record, read by the link engine when it builds and sends
// frames). Non-modal, on top of the other windows, one window at a time for either channel.
// Closing it (its button, its close box, Esc), or its destruction with the main window, clears
// all 13 flags of its channel.

#include <QWidget>
#include <string>

#include "core/LinkStates.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace z102::core {
struct T_ComVar;
}

namespace z102::ui {

// Number of link-test flags of a channel.
inline constexpr int kLinkTestFlags = static_cast<int>(core::kLtFlags);

// The number of items the window lists for the count text (program text 1296): a decimal number,
// limited to the 13 flags there are; 0 when the text is no number.
int LnkItemCount(const std::string& countText);

class TfmLnk final : public QWidget {
public:
    // channel: 1 or 2. mainWindow places the window and owns it (may be nullptr in tests).
    TfmLnk(int channel, QWidget* mainWindow);
    ~TfmLnk() override;
    TfmLnk(const TfmLnk&) = delete;
    TfmLnk& operator=(const TfmLnk&) = delete;

    // A box of the list was toggled: the flag of that item follows it.
    void chlbLnkClickCheck(int item);
    // Closes the window (all flags of its channel are cleared).
    void btnExitClick();
    int Channel() const { return channel_; }

    QListWidget* chlbLnk = nullptr;  // one check box per link-test flag
    QLabel* lblHinweis = nullptr;    // the note
    QPushButton* btnExit = nullptr;  // closes the window
    QStatusBar* stbrLnk = nullptr;   // the hint of the list

protected:
    void closeEvent(QCloseEvent* e) override;
    // Esc closes the window, as the close button does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ClearFlags();
    // Sizes the list and the status bar for their texts.
    void FitToTexts();

    int channel_;         // 1 or 2
    core::T_ComVar& ch_;  // the record whose flags se.lt the window sets
};

// Opens the link test window of channel 1 or 2 (any other number counts as 1), or shows the one
// that is open, whichever channel it belongs to. Non-modal; the window closes with mainWindow.
void LnkOpen(int channel, QWidget* mainWindow);
// The open window, nullptr when none is open.
TfmLnk* fmLnk();

}  // namespace z102::ui
