// Printed pages through a QPrinter: text lines in a fixed-pitch font between fixed margins.
#include "platform/qt/QtPageSink.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int QtPageSink::PageWidth() const {
    return printer_->pageLayout().fullRectPixels(printer_->resolution()).width();
}

int QtPageSink::MarginLeft() const { return printer_->resolution() / 3; }
int QtPageSink::MarginTop() const { return printer_->resolution() / 2; }

namespace {

bool IsPdfFile(const QPrinter* printer) {
    return printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty();
}

}  // namespace

bool QtPageSink::ProbePdfFile() {
    const QByteArray name = QFile::encodeName(printer_->outputFileName());
    struct stat st {};
    createdFile_ = ::stat(name.constData(), &st) != 0;
    // Not blocking on a pipe without a reader, and no terminal becoming ours.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = errno != 0 ? errno : EIO;
        createdFile_ = false;
        return false;
    }
    int rc = 0;
    if (::fstat(fd, &st) != 0) rc = errno != 0 ? errno : EIO;
    else if (S_ISDIR(st.st_mode)) rc = EISDIR;
    else if (!S_ISREG(st.st_mode)) rc = ENODEV;  // the same reason a text file gets
    ::close(fd);
    if (rc != 0) {
        error_ = rc;
        createdFile_ = false;
        return false;
    }
    return true;
}

bool QtPageSink::CheckPdfFile() {
    // The PDF writer reports no write error: a complete file ends with its end-of-file marker.
    QFile f(printer_->outputFileName());
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = EIO;
        return false;
    }
    const qint64 size = f.size();
    constexpr qint64 kTail = 32;
    if (size <= 0 || !f.seek(std::max<qint64>(0, size - kTail)) || !f.read(kTail).contains("%%EOF")) {
        error_ = EIO;
        return false;
    }
    return true;
}

bool QtPageSink::Begin(const std::string& title) {
    if (!printer_ || painter_.isActive()) return false;
    aborted_ = false;
    error_ = 0;
    y_ = 0;
    if (IsPdfFile(printer_) && !ProbePdfFile()) return false;
    printer_->setDocName(QString::fromStdString(title));
    // The margins are the sink's own: painter coordinates start at the paper's corner.
    printer_->setFullPage(true);
    if (!painter_.begin(printer_)) {
        if (IsPdfFile(printer_)) {
            if (error_ == 0) error_ = EIO;
            if (createdFile_) QFile::remove(printer_->outputFileName());
        }
        return false;
    }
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

std::size_t QtPageSink::LineFits(std::string_view text) const {
    if (!printer_) return text.size();
    const QFontMetrics fm(font_, printer_);
    const int room = PageWidth() - 2 * MarginLeft();
    const auto width = [&](std::size_t n) {
        return fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(n)));
    };
    if (width(text.size()) <= room) return text.size();
    // The places a line may be cut: the start of each character (not a UTF-8 continuation octet).
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    // The longest start that fits: the widths grow with the cut.
    std::size_t lo = 0;
    std::size_t hi = cuts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (width(cuts[mid - 1]) <= room) lo = mid;
        else hi = mid - 1;
    }
    // Not even the first character fits: it goes alone, so that the line still moves on.
    return lo == 0 ? (cuts.empty() ? text.size() : cuts[0]) : cuts[lo - 1];
}

void QtPageSink::End() {
    if (!painter_.isActive()) return;
    const bool ended = painter_.end();
    if (IsPdfFile(printer_) && !aborted_ && (!ended || !CheckPdfFile())) {
        if (error_ == 0) error_ = EIO;
        aborted_ = true;
    } else if (!ended) {
        aborted_ = true;
    }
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
