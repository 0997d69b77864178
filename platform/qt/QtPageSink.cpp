#include "platform/qt/QtPageSink.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <algorithm>

namespace z102::platform {

QtPageSink::QtPageSink(QPrinter* printer)
    : printer_(printer), font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    font_.setPointSize(10);
    font_.setBold(false);
}

QtPageSink::~QtPageSink() {
    if (painter_.isActive()) painter_.end();
}

int QtPageSink::LineHeight() const {
    return std::max(1, QFontMetrics(font_, printer_).lineSpacing());
}

int QtPageSink::PageHeight() const {
    return printer_->pageLayout().fullRectPixels(printer_->resolution()).height();
}

int QtPageSink::MarginLeft() const { return printer_->resolution() / 3; }
int QtPageSink::MarginTop() const { return printer_->resolution() / 2; }

bool QtPageSink::Begin(const std::string& title) {
    if (!printer_ || painter_.isActive()) return false;
    aborted_ = false;
    y_ = 0;
    printer_->setDocName(QString::fromStdString(title));
    // The margins are the sink's own: painter coordinates start at the paper's corner.
    printer_->setFullPage(true);
    if (!painter_.begin(printer_)) return false;
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
    return true;
}

int QtPageSink::PageLines() const {
    if (!printer_) return 1;
    // The bottom margin equals the top margin.
    return std::max(1, (PageHeight() - 2 * MarginTop()) / LineHeight());
}

void QtPageSink::NewPage() {
    if (Aborted() || !painter_.isActive()) return;
    if (!printer_->newPage()) {
        aborted_ = true;
        return;
    }
    y_ = 0;
}

void QtPageSink::Line(std::string_view text) {
    if (Aborted() || !painter_.isActive()) return;
    const QFontMetrics fm(font_, printer_);
    const int top = MarginTop() + y_ * LineHeight();
    painter_.drawText(QPoint(MarginLeft(), top + fm.ascent()),
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    ++y_;
}

void QtPageSink::End() {
    if (painter_.isActive()) painter_.end();
}

void QtPageSink::Abort() {
    if (aborted_) return;
    aborted_ = true;
    if (!printer_ || !painter_.isActive()) return;
    const bool engineAborted = printer_->abort();
    painter_.end();
    // A file output whose engine cannot abort is removed: an aborted job leaves no document.
    if (!engineAborted && printer_->outputFormat() == QPrinter::PdfFormat &&
        !printer_->outputFileName().isEmpty())
        QFile::remove(printer_->outputFileName());
}

bool QtPageSink::Aborted() const {
    return aborted_ || (printer_ && printer_->printerState() == QPrinter::Aborted);
}

}  // namespace z102::platform
