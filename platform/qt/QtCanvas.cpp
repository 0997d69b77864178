// The Qt drawing surface of a view: a backing image and the widget that shows it.
#include "platform/qt/QtCanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QString>
#include <algorithm>

namespace z102::platform {

namespace {

// A colour is a system colour only when its whole high byte is FF.
constexpr std::uint32_t kSystemFlag = 0xFF000000u;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const Rect& r) {
    // Rect right and bottom are exclusive, and QRect built from points is inclusive. For example,
    // left 0 and right 10 give a width of 10.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

}  // namespace

QtCanvas::QtCanvas(QSize size, const QPalette& palette)
    : image_(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32),
      palette_(palette),
      font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    font_.setPointSize(size_);
    font_.setBold(false);
    // The text colour is system colour 8 (Text) and the brush is 5 (Base); the image starts filled
    // with the brush.
    fontColor_ = ToColor(kSystemFlag + 8);
    brushColor_ = ToColor(kSystemFlag + 5);
    image_.fill(brushColor_);
}

QColor QtCanvas::ToColor(std::uint32_t color) const {
    if ((color & kSystemFlag) == kSystemFlag) {
        QPalette::ColorRole role = QPalette::Window;
        // The low 24 bits choose the palette role; any number not listed falls back to Window.
        switch (color & 0x00FFFFFFu) {
            case 5: role = QPalette::Base; break;
            case 8: role = QPalette::Text; break;
            case 4: role = QPalette::Window; break;
            case 2: role = QPalette::Highlight; break;
            case 3: role = QPalette::Mid; break;
            default: break;
        }
        return palette_.color(QPalette::Active, role);
    }
    // Low byte is red, then green, then blue; for example 0x00FF0000 is blue 255. A high byte
    // other than FF is ignored.
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

void QtCanvas::Resize(QSize size) {
    size = size.expandedTo(QSize(1, 1));
    // An unchanged size keeps the image as it is. Otherwise the old image is drawn at the origin,
    // so shrinking crops the right and bottom.
    if (size == image_.size()) return;
    QImage next(size, QImage::Format_RGB32);
    // New area takes Base, not the current brush colour.
    next.fill(ToColor(kSystemFlag + 5));
    QPainter p(&next);
    p.drawImage(QPoint(0, 0), image_);
    p.end();
    image_ = std::move(next);
}

void QtCanvas::SetFontColor(std::uint32_t color) { fontColor_ = ToColor(color); }
void QtCanvas::SetBrushColor(std::uint32_t color) { brushColor_ = ToColor(color); }

int QtCanvas::FontSize() const { return size_; }

void QtCanvas::SetFont(int size, bool bold) {
    size_ = std::max(1, size);
    font_.setPointSize(size_);
    font_.setBold(bold);
}

int QtCanvas::TextHeight(std::string_view) {
    // The height does not depend on the text; the metrics are taken against the image as paint
    // device.
    return QFontMetrics(font_, &image_).height();
}

int QtCanvas::TextWidth(std::string_view text) {
    return QFontMetrics(font_, &image_).horizontalAdvance(FromUtf8(text));
}

void QtCanvas::TextOut(int x, int y, std::string_view text) {
    const QString s = FromUtf8(text);
    QPainter p(&image_);
    p.setFont(font_);
    const QFontMetrics fm = p.fontMetrics();
    // The text's box is filled with the brush first. The text is drawn on the baseline, so y is
    // its top edge.
    p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), brushColor_);
    p.setPen(fontColor_);
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

void QtCanvas::FillRect(const Rect& r) {
    // Empty or inverted rectangles draw nothing.
    if (r.right <= r.left || r.bottom <= r.top) return;
    QPainter p(&image_);
    p.fillRect(ToQRect(r), brushColor_);
}

void QtCanvas::CopyRect(const Rect& dest, const Rect& src) {
    // Clip the source to the image, moving the destination along with it.
    const QRect bounds = image_.rect();
    const QRect s = ToQRect(src);
    const QRect clipped = s.intersected(bounds);
    if (clipped.isEmpty()) return;
    // If the source starts 5 pixels left of the image, the clip starts at 0 and the destination
    // moves 5 to the right.
    const QPoint to = QPoint(dest.left, dest.top) + (clipped.topLeft() - s.topLeft());
    // A copy of the source first: source and destination may overlap.
    const QImage part = image_.copy(clipped);
    QPainter p(&image_);
    // Source mode writes the copied pixels unchanged.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(to, part);
}

QtCanvasWidget::QtCanvasWidget(QWidget* parent) : QWidget(parent), canvas_(QSize(1, 1), palette()) {
    // The backing image covers the widget, so no background is erased before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtCanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Only the exposed rectangle is copied, at the same place in image and widget.
    p.drawImage(event->rect(), canvas_.Image(), event->rect());
}

void QtCanvasWidget::resizeEvent(QResizeEvent* event) {
    // The palette is taken before resizing, so new area gets the current Base colour.
    canvas_.SetPalette(palette());
    canvas_.Resize(event->size());
    QWidget::resizeEvent(event);
}

}  // namespace z102::platform
