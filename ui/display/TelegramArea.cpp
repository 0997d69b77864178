// The telegram area of the main window: the views' drawing surface, status grid and scroll bar.
#include "ui/display/TelegramArea.h"

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <deque>

#include "core/Records.h"
#include "log/LogView.h"
#include "log/OnlineView.h"

namespace z102::ui {

namespace {

constexpr int kPosMax = 1000;
constexpr int kPauseMs = 12;
// Blocks counted per event-loop turn: a few milliseconds of work, so the window stays responsive.
constexpr std::int64_t kCountBlocksPerStep = 128;
// Counting the blocks no paint needed takes up to this many milliseconds of an event-loop turn.
constexpr qint64 kBackgroundTurnMs = 6;
constexpr int kProgressWidth = 300;
constexpr int kProgressHeight = 24;

bool LogViewShown() { return !log::ScrOnlineShown(); }

// Whole blocks can hold no passing record only when the display filter is on or good fixed frames
// are hidden; otherwise a paint never walks far to find one, and nothing needs counting.
bool CountingMayBeLong() {
    return LogViewShown() && core::AllgVar.LogAusg && (core::ParAlg.fltAnz.ein != 0 || core::Setup.showLinkLayer == 0);
}

}  // namespace

int ScrollKeyCode(int action, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (static_cast<QAbstractSlider::SliderAction>(action)) {
        case QAbstractSlider::SliderSingleStepSub:
            return log::kKeyLineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return log::kKeyLineDown;
        case QAbstractSlider::SliderPageStepSub:
            if (shift && ctrl) return log::kKeyPageUpShiftCtrl;
            if (shift) return log::kKeyPageUpShift;
            if (ctrl) return log::kKeyPageUpCtrl;
            return log::kKeyPageUp;
        case QAbstractSlider::SliderPageStepAdd:
            if (shift && ctrl) return log::kKeyPageDownShiftCtrl;
            if (shift) return log::kKeyPageDownShift;
            if (ctrl) return log::kKeyPageDownCtrl;
            return log::kKeyPageDown;
        case QAbstractSlider::SliderMove:
            return log::kKeyRepaint;
        case QAbstractSlider::SliderToMinimum:
            return log::kKeyHome;
        case QAbstractSlider::SliderToMaximum:
            return log::kKeyEnd;
        case QAbstractSlider::SliderNoAction:
            return -1;
    }
    return -1;
}

struct TelegramArea::Impl {
    // A paint of the view: a redraw request (after the pause), a scroll bar action, or a repaint
    // that goes on filling a screen whose further records were not found yet (more).
    struct Job {
        int key = 0;
        int pos = -1;
        bool request = false;
        bool more = false;
    };

    explicit Impl(TelegramArea* owner)
        : self(owner),
          canvas(QSize(1, 1), owner->palette()),
          grid(new StatusGrid(owner)),
          bar(new QScrollBar(Qt::Vertical, owner)),
          progress(new QProgressBar(owner)) {}

    TelegramArea* self;
    platform::QtCanvas canvas;
    StatusGrid* grid;
    QScrollBar* bar;
    QProgressBar* progress;
    QTimer pause;
    QTimer step;
    QTimer background;
    std::deque<Job> jobs;
    bool running = false;
    bool counting = false;    // the pass counts are being completed after the paints
    bool forwarding = false;  // a key is on its way from the area to the scroll bar
    std::int64_t counted = 0;

    bool Busy() const { return running || !jobs.empty(); }

    void Enqueue(const Job& j) {
        // A screen still being filled gives way to the new paint, which draws its own.
        for (auto it = jobs.begin() + (running && !jobs.empty() ? 1 : 0); it != jobs.end();)
            it = it->more ? jobs.erase(it) : it + 1;
        // Thumb tracking that could not be drawn yet: only its newest position matters.
        if (!j.request && j.key == log::kKeyRepaint && !jobs.empty() && !jobs.back().request && !jobs.back().more &&
            jobs.back().key == log::kKeyRepaint) {
            jobs.back().pos = j.pos;
            return;
        }
        jobs.push_back(j);
        if (!running) Start();
    }

    void Start() {
        if (jobs.empty()) {
            StartBackground();
            return;
        }
        running = true;
        counted = 0;
        if (jobs.front().request) pause.start(kPauseMs);
        else step.start(0);
    }

    // One counting step for what the next paint needs before its first record, or that paint.
    void Step() {
        if (jobs.empty()) {
            running = false;
            Start();
            return;
        }
        const Job j = jobs.front();
        if (j.more && jobs.size() > 1) {
            jobs.pop_front();
            running = false;
            Start();
            return;
        }
        const std::int64_t left = CountingMayBeLong() ? log::LogViewPrepare(j.key & 0xFFFF, j.pos, kCountBlocksPerStep) : 0;
        if (left > 0) {
            counted += kCountBlocksPerStep;
            ShowProgress(counted, counted + left, true);
            step.start(0);
            return;
        }
        jobs.pop_front();
        Paint(j);
        running = false;
        Start();
    }

    // Draws; a screen whose further records are still to be found goes on in the next turn.
    int Paint(const Job& j) {
        const bool counts = CountingMayBeLong();
        const int r = log::LogViewPaint(j.key & 0xFFFF, j.pos, counts ? kCountBlocksPerStep : -1);
        if (LogViewShown()) {
            const QSignalBlocker block(bar);
            bar->setValue(r);
        }
        self->update();
        if (counts && log::LogViewPaintIncomplete() && jobs.empty()) {
            jobs.push_back({log::kKeyRepaint, -1, false, true});
            const std::int64_t left = log::LogViewCountPass(0);
            counted += kCountBlocksPerStep;
            ShowProgress(counted, counted + left, false);
        } else if (jobs.empty()) {
            HideProgress();
        }
        return r;
    }

    // The pass counts that no paint needed are completed in steps while no paint waits, so that
    // later steps find them.
    void StartBackground() {
        if (!CountingMayBeLong()) {
            counting = false;
            HideProgress();
            return;
        }
        if (!counting) counted = 0;
        counting = true;
        if (!background.isActive()) background.start(0);
    }
    void Background() {
        if (Busy()) return;  // taken up again when the paints are done (Start)
        QElapsedTimer turn;
        turn.start();
        std::int64_t left = 0;
        do {
            left = CountingMayBeLong() ? log::LogViewCountPass(kCountBlocksPerStep) : 0;
            if (left > 0) counted += kCountBlocksPerStep;
        } while (left > 0 && turn.elapsed() < kBackgroundTurnMs);
        if (left > 0) {
            ShowProgress(counted, counted + left, false);
            background.start(0);
            return;
        }
        counting = false;
        HideProgress();
    }

    void ShowProgress(std::int64_t done, std::int64_t total, bool busy) {
        progress->setRange(0, static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)));
        progress->setValue(static_cast<int>(std::min<std::int64_t>(done, INT32_MAX)));
        if (progress->isHidden()) {
            PlaceProgress();
            progress->show();
            progress->raise();
        }
        if (busy) self->setCursor(Qt::BusyCursor);
        else self->unsetCursor();
    }
    void HideProgress() {
        if (progress->isHidden()) return;
        progress->hide();
        self->unsetCursor();
    }
    // At the bottom of the area, where it hides no record at the top of the screen.
    void PlaceProgress() {
        const int w = std::min(kProgressWidth, std::max(1, self->width() - bar->width()));
        progress->setGeometry((self->width() - bar->width() - w) / 2, std::max(0, self->height() - 2 * kProgressHeight), w,
                              kProgressHeight);
    }
    void Layout() {
        grid->move(0, 0);
        const int bw = bar->sizeHint().width();
        bar->setGeometry(self->width() - bw, 0, bw, self->height());
        PlaceProgress();
    }
};

TelegramArea::TelegramArea(QWidget* parent) : QWidget(parent), d_(new Impl(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    d_->bar->setObjectName(QStringLiteral("scbrLog"));
    d_->bar->setRange(0, kPosMax);
    d_->bar->setSingleStep(1);
    d_->bar->setPageStep(10);
    d_->bar->installEventFilter(this);
    d_->progress->hide();
    d_->progress->setTextVisible(false);
    d_->pause.setSingleShot(true);
    d_->pause.setTimerType(Qt::PreciseTimer);
    d_->step.setSingleShot(true);
    d_->background.setSingleShot(true);
    connect(&d_->pause, &QTimer::timeout, this, [this] { d_->Step(); });
    connect(&d_->step, &QTimer::timeout, this, [this] { d_->Step(); });
    connect(&d_->background, &QTimer::timeout, this, [this] { d_->Background(); });
    connect(d_->bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        QScrollBar* b = d_->bar;
        b->setSliderPosition(ScrollAction(action, QGuiApplication::keyboardModifiers(), b->sliderPosition()));
    });
    d_->grid->InitGrid();
    d_->Layout();
    // The surface starts in the current colour pair.
    log::ScrSetSurface(&d_->canvas);
}

TelegramArea::~TelegramArea() {
    if (log::ScrSurface() == &d_->canvas) log::ScrSetSurface(nullptr);
    // The children outlive Impl by a little: nothing of theirs may reach it any more.
    d_->bar->removeEventFilter(this);
    disconnect(d_->bar, nullptr, this, nullptr);
    delete d_;
    d_ = nullptr;
}

StatusGrid& TelegramArea::Grid() { return *d_->grid; }
QScrollBar& TelegramArea::ScrollBar() { return *d_->bar; }
platform::QtCanvas& TelegramArea::Canvas() { return d_->canvas; }

void TelegramArea::SetTelegramFont(int size) {
    d_->canvas.SetFont(size, false);
    MetricsInit();
}

void TelegramArea::MetricsInit() {
    log::ScrWindow w;
    w.clientWidth = width();
    w.clientHeight = height();
    w.statusBarHeight = 0;
    w.controlBarHeight = 0;
    w.gridBottom = d_->grid->y() + d_->grid->height();
    w.scrollBarWidth = d_->bar->width();
    log::ScrMetricsInit(w);
}

void TelegramArea::ShowOnlGrid(bool onlineView) {
    if (onlineView) d_->grid->ShowGridAll();
    // The online view's keys are the area's: it takes the focus before the scroll bar goes, which
    // would otherwise hand it on to the next control of the window (a tool button).
    if (onlineView) setFocus(Qt::OtherFocusReason);
    d_->grid->setVisible(onlineView);
    d_->bar->setVisible(!onlineView);
    if (!onlineView) d_->bar->setFocus();
}

void TelegramArea::WMLogUpdate(int code) { d_->Enqueue({code, -1, true}); }

bool TelegramArea::Idle() const { return !d_->Busy() && !d_->counting; }

int TelegramArea::ScrollAction(int action, Qt::KeyboardModifiers modifiers, int position) {
    const int key = ScrollKeyCode(action, modifiers);
    if (key < 0) return position;
    const Impl::Job j{key, position, false};
    // In order behind waiting requests, and never a long count inside the event handler: a paint
    // whose record before the top one is still to be found is drawn in the next turn.
    if (d_->Busy() ||
        (CountingMayBeLong() && (log::LogViewPrepare(key, position, kCountBlocksPerStep) > 0 || log::LogViewPrepareLeftBefore()))) {
        d_->Enqueue(j);
        return position;
    }
    // Requests made meanwhile (a message box of the paint runs the event loop) wait for this one.
    d_->running = true;
    const int r = d_->Paint(j);
    d_->running = false;
    d_->Start();
    return r;
}

bool TelegramArea::TelKeyDown(int key) {
    if (core::Setup.options[core::kOptF9View] == 0) return false;
    if (log::ScrOnlineShown()) {
        if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Escape) return false;
        if (onShowLogView) onShowLogView();
        return true;
    }
    if (key != Qt::Key_Escape) return false;
    if (onShowOnlView) onShowOnlView();
    return true;
}

void TelegramArea::WheelScroll(bool down) {
    if (log::ScrOnlineShown()) return;
    QScrollBar* b = d_->bar;
    const int r = ScrollAction(down ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub,
                               QGuiApplication::keyboardModifiers(), b->value());
    const QSignalBlocker block(b);
    b->setValue(r);
}

void TelegramArea::resizeEvent(QResizeEvent* e) {
    d_->canvas.SetPalette(palette());
    d_->canvas.Resize(e->size());
    d_->Layout();
    MetricsInit();
    WMLogUpdate(log::kKeyRepaint);
    QWidget::resizeEvent(e);
}

void TelegramArea::changeEvent(QEvent* e) {
    // System colours of the telegram colours follow the palette: the surface takes them anew and
    // the view is drawn again in them.
    if (e->type() == QEvent::PaletteChange) {
        d_->canvas.SetPalette(palette());
        if (log::ScrSurface() == &d_->canvas) log::ScrSetCurrentPair(core::AllgVar.cli);
        WMLogUpdate(log::kKeyRepaint);
    }
    QWidget::changeEvent(e);
}

void TelegramArea::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.drawImage(e->rect(), d_->canvas.Image(), e->rect());
}

void TelegramArea::keyPressEvent(QKeyEvent* e) {
    // A key the scroll bar left unhandled comes back here from the bar, its child: it ends here.
    // Handing it on again would send it round between the two until the stack overflows.
    if (d_->forwarding) {
        e->accept();
        return;
    }
    if (TelKeyDown(e->key())) return;
    if (LogViewShown() && !d_->bar->isHidden()) {
        // The log view's keys belong to its scroll bar; the keys it does not take end with it.
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), static_cast<ushort>(e->count()));
        const QScopedValueRollback<bool> forwarding(d_->forwarding, true);
        QCoreApplication::sendEvent(d_->bar, &copy);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TelegramArea::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy != 0) WheelScroll(dy < 0);
    e->accept();
}

bool TelegramArea::eventFilter(QObject* watched, QEvent* e) {
    if (d_ && watched == d_->bar) {
        if (e->type() == QEvent::KeyPress && TelKeyDown(static_cast<QKeyEvent*>(e)->key())) return true;
        if (e->type() == QEvent::Wheel) {
            wheelEvent(static_cast<QWheelEvent*>(e));
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace z102::ui
