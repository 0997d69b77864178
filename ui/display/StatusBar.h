#pragma once
// The status bar of the main window: six panels (online state, view, recording filter, display
// filter, log file, name-table file); panels 0..3 are drawn with their own background colour.

#include <QStatusBar>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace z102::ui {

class StatusPanel;

class StatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // The text of panel n; the panel widens beyond its own width where the text needs it.
    void SetPanelText(int n, const std::string& text);
    std::string PanelText(int n) const;
    // Background of a drawn panel (0..3), $BBGGRR; nullopt: the bar's own background.
    void SetPanelColor(int n, std::optional<std::uint32_t> color);
    std::optional<std::uint32_t> PanelColor(int n) const;
    // Where panel n lies in the bar (empty for a panel that does not exist).
    QRect PanelRect(int n) const;

    // The hint for the mouse at x: the full log file name, or the full name-table file name right
    // of 70 % of the bar's width (names from AllgVar).
    std::string HintAt(int x) const;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    StatusPanel* Panel(int n) const;
    std::array<StatusPanel*, 6> panels_{};
};

// The panels' contents from the program state (AllgVar, Setup, ParAlg).
void ShowOnlPanel(StatusBar& bar);    // panel 0: online or offline
void ShowAusgPanel(StatusBar& bar);   // panel 1: the view shown
void ShowLFltPanel(StatusBar& bar);   // panel 2: recording filter
void ShowAFltPanel(StatusBar& bar);   // panel 3: display filter
void ShowLogPanel(StatusBar& bar);    // panel 4: log file
void ShowOaTxtPanel(StatusBar& bar);  // panel 5: name-table file

}  // namespace z102::ui
