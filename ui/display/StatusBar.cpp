// The status bar of the main window: its six panels and their colours.
#include "ui/display/StatusBar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

#include "core/Texts.h"
#include "core/Records.h"
#include "ui/display/DisplayFont.h"

namespace z102::ui {

namespace {

using core::TxtHolen;

constexpr int kPanels = 6;
constexpr std::array<int, kPanels> kPanelWidth = {60, 136, 112, 140, 140, 200};
constexpr int kDrawnPanels = 4;
constexpr int kTextLeft = 4;
constexpr int kTextTop = 2;
constexpr int kHintPercent = 70;
// The last panel (name-table file) gives way to a narrow window down to this width; its hint
// names the file whole.
constexpr int kLastPanelMinWidth = 40;

constexpr std::uint32_t kColourOffline = 0xA6CAF0;
constexpr std::uint32_t kColourOnline = 0x00FF00;
constexpr std::uint32_t kColourOnlineView = 0xC0DCC0;
constexpr std::uint32_t kColourFilterOn = 0xA6CAF0;
constexpr std::uint32_t kSystemColour = 0xFF000000u;

constexpr int kTxtOffline = 673;
constexpr int kTxtLogView = 1142;
constexpr int kTxtDisplayFilter = 1145;
constexpr int kTxtRecordingFilter = 1146;
constexpr int kTxtOff = 1139;
constexpr int kTxtLog = 1194;
constexpr int kTxtNames = 1192;

QColor FromBgr(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu), static_cast<int>((c >> 16) & 0xFFu));
}

std::string WithoutFolder(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string OffOn(bool on) { return TxtHolen(kTxtOff + (on ? 1 : 0)); }

}  // namespace

// One panel: its text at left + 4, top + 2 on its own background where it has one.
class StatusPanel final : public QWidget {
public:
    explicit StatusPanel(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);  // the bar shows the hint
    }
    std::string text;
    std::optional<std::uint32_t> color;
    int wanted = 0;  // the width it asks for: its own or what its text needs

    QSize sizeHint() const override { return {wanted, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A system colour leaves the bar's own background, as no colour does.
        if (color && (*color & kSystemColour) != kSystemColour) p.fillRect(rect(), FromBgr(*color));
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        p.drawText(QPoint(kTextLeft, kTextTop + fm.ascent()), QString::fromStdString(text));
    }
};

StatusPanel* StatusBar::Panel(int n) const { return n >= 0 && n < kPanels ? panels_[static_cast<std::size_t>(n)] : nullptr; }

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setFont(DisplayFont());
    setMouseTracking(true);
    const int height = QFontMetrics(font()).height() + 2 * kTextTop + 2;
    for (int i = 0; i < kPanels; ++i) {
        auto* panel = new StatusPanel(this);
        panel->setFont(font());
        panel->wanted = kPanelWidth[static_cast<std::size_t>(i)];
        panel->setFixedSize(panel->wanted, height);
        if (i == kPanels - 1) {
            panel->setMinimumWidth(kLastPanelMinWidth);
            panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }
        addWidget(panel);
        panels_[static_cast<std::size_t>(i)] = panel;
    }
}

void StatusBar::SetPanelText(int n, const std::string& text) {
    StatusPanel* p = Panel(n);
    if (!p) return;
    p->text = text;
    // The panel's width is the larger of its own and what its text needs in the panel's font, so
    // a long name or a longer word of another language is shown whole.
    // The last panel may be narrowed by the window down to kLastPanelMinWidth, so other panels and
    // notices never make the window wider than it is.
    const int needed = QFontMetrics(p->font()).horizontalAdvance(QString::fromStdString(text)) + 2 * kTextLeft;
    p->wanted = std::max(kPanelWidth[static_cast<std::size_t>(n)], needed);
    if (n == kPanels - 1) {
        p->setMaximumWidth(p->wanted);
        p->updateGeometry();
    } else {
        p->setFixedWidth(p->wanted);
    }
    p->update();
}

std::string StatusBar::PanelText(int n) const {
    const StatusPanel* p = Panel(n);
    return p ? p->text : std::string();
}

void StatusBar::SetPanelColor(int n, std::optional<std::uint32_t> color) {
    StatusPanel* p = n < kDrawnPanels ? Panel(n) : nullptr;
    if (!p) return;
    p->color = color;
    p->update();
}

std::optional<std::uint32_t> StatusBar::PanelColor(int n) const {
    const StatusPanel* p = n < kDrawnPanels ? Panel(n) : nullptr;
    return p ? p->color : std::nullopt;
}

QRect StatusBar::PanelRect(int n) const {
    const StatusPanel* p = Panel(n);
    return p ? p->geometry() : QRect();
}

std::string StatusBar::HintAt(int x) const {
    if (x > width() * kHintPercent / 100) return core::AllgVar.dtOaTxt;
    return core::AllgVar.dtLog;
}

void StatusBar::mouseMoveEvent(QMouseEvent* e) {
    setToolTip(QString::fromStdString(HintAt(static_cast<int>(e->position().x()))));
    QStatusBar::mouseMoveEvent(e);
}

void ShowOnlPanel(StatusBar& bar) {
    const bool online = core::Setup.startOnline != 0;
    bar.SetPanelText(0, TxtHolen(kTxtOffline + (online ? 1 : 0)));
    bar.SetPanelColor(0, online ? kColourOnline : kColourOffline);
}

void ShowAusgPanel(StatusBar& bar) {
    const bool onlineView = core::Setup.startOnlineView != 0;
    bar.SetPanelText(1, TxtHolen(kTxtLogView + (onlineView ? 1 : 0)));
    bar.SetPanelColor(1, onlineView ? std::optional<std::uint32_t>(kColourOnlineView) : std::nullopt);
}

void ShowLFltPanel(StatusBar& bar) {
    const bool on = core::ParAlg.fltLog.ein != 0;
    bar.SetPanelText(2, TxtHolen(kTxtRecordingFilter) + OffOn(on));
    bar.SetPanelColor(2, on ? std::optional<std::uint32_t>(kColourFilterOn) : std::nullopt);
}

void ShowAFltPanel(StatusBar& bar) {
    const bool on = core::ParAlg.fltAnz.ein != 0;
    bar.SetPanelText(3, TxtHolen(kTxtDisplayFilter) + OffOn(on));
    bar.SetPanelColor(3, on ? std::optional<std::uint32_t>(kColourFilterOn) : std::nullopt);
}

void ShowLogPanel(StatusBar& bar) { bar.SetPanelText(4, TxtHolen(kTxtLog) + WithoutFolder(core::AllgVar.dtLog)); }

void ShowOaTxtPanel(StatusBar& bar) { bar.SetPanelText(5, TxtHolen(kTxtNames) + WithoutFolder(core::AllgVar.dtOaTxt)); }

}  // namespace z102::ui
