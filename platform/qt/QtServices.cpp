// Qt implementations of the platform services.
#include "platform/qt/QtServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace z102::platform {
namespace {

QMessageBox::Icon IconOf(DialogType t) {
    switch (t) {
        case DialogType::Warning:
            return QMessageBox::Warning;
        case DialogType::Error:
            return QMessageBox::Critical;
        case DialogType::Information:
            return QMessageBox::Information;
        case DialogType::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return QMessageBox::Ok;
        case Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Answer AnswerOf(int button) {
    switch (button) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::Ok;
    }
}

// The answer of a box closed unanswered, because the program is ending: it agrees to nothing.
Answer Unanswered(Buttons buttons) {
    switch (buttons) {
        case Buttons::YesNoCancel:
        case Buttons::OkCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::Ok:
            break;
    }
    return Answer::Ok;
}

}  // namespace

// Without a screen nobody can answer a dialog: the message goes to stderr and the default
// button (OK, or No for a question) is taken.
bool QtPrompt::Unattended() const {
    if (boxesWithoutScreen_) return false;
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

QPoint PromptPlace(const QRect& frame, int bottom, int openBoxes) {
    // Each box open beneath moves the new one a step down and right: the box beneath keeps its
    // title bar and its left edge in view, so two messages never stand exactly on top of each
    // other.
    constexpr int kStep = 32;
    const int step = std::max(openBoxes, 0) * kStep;
    return {frame.left() + frame.width() / 5 + step, bottom + 30 + step};
}

void QtPrompt::SetMainWindow(QWidget* w, std::function<int()> statusGridBottom) {
    main_ = w;
    gridBottom_ = std::move(statusGridBottom);
}

Answer QtPrompt::Show(const std::string& message, DialogType type, Buttons buttons) {
    if (Unattended()) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::No;
    }
    // Once the program is ending nobody is waited for: the message goes to stderr.
    if (ending_) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return Unanswered(buttons);
    }
    QMessageBox box(IconOf(type), QApplication::applicationName(), QString::fromStdString(message), ButtonsOf(buttons), main_);
    if (main_) {
        if (!main_->isActiveWindow()) {
            if (main_->isMinimized()) main_->showNormal();
            main_->activateWindow();
        }
        const QRect g = main_->frameGeometry();
        const int bottom = gridBottom_ ? main_->mapToGlobal(QPoint(0, gridBottom_())).y() : g.bottom();
        box.move(PromptPlace(g, bottom, static_cast<int>(boxes_.size())));
    }
    const int r = Run(box);
    if (box.clickedButton() == nullptr) return Unanswered(buttons);
    return AnswerOf(r);
}

void QtPrompt::ShowCentred(const std::string& message, DialogType type) {
    // Without a screen, or once the program is ending, the caller has written it to stderr already.
    if (Unattended() || ending_) return;
    QMessageBox box(IconOf(type), QApplication::applicationName(), QString::fromStdString(message), QMessageBox::Ok);
    Run(box);
}

int QtPrompt::Run(QMessageBox& box) {
    boxes_.push_back(&box);
    const int r = box.exec();
    boxes_.pop_back();
    return r;
}

void QtPrompt::EndAll() {
    ending_ = true;
    // Each box's own loop ends as soon as the loops of the boxes opened above it have ended.
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
        if (QMessageBox* box = it->data(); box != nullptr) box->done(QDialog::Rejected);
    }
}

std::uint64_t QtClock::SteadyMs() { return SystemSteadyMs(); }

LocalTime QtClock::Now() { return SystemLocalTime(); }

std::uint64_t QtClock::SteadyNs() { return SystemSteadyNs(); }

LocalTime QtClock::NowFine(std::uint32_t& nsPastMs) { return SystemLocalTimeFine(nsPastMs); }

void QtClock::ProcessEvents() { QCoreApplication::processEvents(); }

void QtClock::SleepMs(unsigned ms) { QThread::msleep(ms); }

void QtCursor::Wait() {
    if (depth_++ == 0 && qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtCursor::Normal() {
    if (depth_ > 0 && --depth_ == 0 && qApp) QApplication::restoreOverrideCursor();
}

void QtPost::SetReceiver(QObject* receiver, Handler handler) {
    receiver_ = receiver;
    handler_ = std::move(handler);
}

bool QtPost::Post(int message, std::intptr_t wparam, std::intptr_t lparam) {
    if (!receiver_ || !handler_) return false;
    Handler h = handler_;
    return QMetaObject::invokeMethod(
        receiver_, [h, message, wparam, lparam] { h(message, wparam, lparam); }, Qt::QueuedConnection);
}

QtServices::QtServices() : old_(Install({&prompt, &clock, &cursor, &post})) {}

QtServices::~QtServices() { Install(old_); }

}  // namespace z102::platform
