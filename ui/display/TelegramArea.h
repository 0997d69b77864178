#pragma once
// The telegram area of the main window: the drawing surface of the online view and the log view,
// with the status grid at its top (online view) and the log view's scroll bar at its right.

#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "platform/qt/QtCanvas.h"
#include "ui/display/StatusGrid.h"

namespace z102::ui {

// The key code of the log view for a scroll bar action (QAbstractSlider::SliderAction) with these
// modifiers; -1: the action draws nothing.
int ScrollKeyCode(int action, Qt::KeyboardModifiers modifiers);

class TelegramArea final : public QWidget {
    Q_OBJECT
public:
    explicit TelegramArea(QWidget* parent = nullptr);
    ~TelegramArea() override;

    StatusGrid& Grid();
    QScrollBar& ScrollBar();     // scbrLog, range 0..1000
    platform::QtCanvas& Canvas();

    // The telegram font size (points); the screen metrics follow.
    void SetTelegramFont(int size);
    // Recomputes the screen metrics from the area's size and the font (ScrMetricsInit).
    void MetricsInit();

    // The status grid is shown in the online view, whose keys the area takes, the scroll bar
    // (taking the keys) in the log view.
    void ShowOnlGrid(bool onlineView);

    // A redraw request (WM_LOGAUSGABE with its code): pending events run first, then after 12 ms
    // the view is drawn (LogViewPaint) and, in the log view, the scroll bar takes the position.
    // Never blocks the window: what a filtered paint must count before its first record is
    // counted in steps, a screen whose further records are far away is filled in steps, and the
    // counts no paint needed are completed in steps afterwards, each with a progress display.
    void WMLogUpdate(int code);
    // No redraw request waiting or running, and no counting going on.
    bool Idle() const;

    // Scroll bar action of the log view with the keyboard's modifiers at the time: the key code
    // handed to the log view; returns the new position.
    int ScrollAction(int action, Qt::KeyboardModifiers modifiers, int position);
    // The view keys: Up, Down, Esc in the online view ask for the log view, Esc in the log view for
    // the online view; only with the view-key option on. True when the key was taken.
    bool TelKeyDown(int key);
    // Mouse wheel: one line up or down in the log view; nothing in the online view.
    void WheelScroll(bool down);

    // Set by the main window: switch to the log view / the online view.
    std::function<void()> onShowLogView;
    std::function<void()> onShowOnlView;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Shows the backing image; drawing into it is the views' work, never the paint event's.
    void paintEvent(QPaintEvent* e) override;
    // The scroll bar's keys go through TelKeyDown first; its wheel moves by lines.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Impl;
    Impl* d_;
};

}  // namespace z102::ui
