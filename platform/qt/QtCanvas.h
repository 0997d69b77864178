#pragma once
// The Qt drawing surface of a view: a backing image the output code draws into through the
// Canvas interface, and a widget that shows that image.

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include "platform/Canvas.h"

namespace z102::platform {

class QtCanvas final : public Canvas {
public:
    // A backing image of the given size, filled with the window background colour.
    explicit QtCanvas(QSize size = QSize(1, 1), const QPalette& palette = QPalette());

    // Resizes the backing image; the overlapping part of the old contents is kept and new area is
    // filled with the window background colour.
    void Resize(QSize size);
    const QImage& Image() const { return image_; }
    void SetPalette(const QPalette& palette) { palette_ = palette; }
    // The colour a Canvas colour value stands for ($00BBGGRR or $FF000000 + system colour n).
    QColor ToColor(std::uint32_t color) const;

    void SetFontColor(std::uint32_t color) override;
    void SetBrushColor(std::uint32_t color) override;
    int FontSize() const override;
    void SetFont(int size, bool bold) override;
    int TextHeight(std::string_view text) override;
    int TextWidth(std::string_view text) override;
    void TextOut(int x, int y, std::string_view text) override;
    void FillRect(const Rect& r) override;
    void CopyRect(const Rect& dest, const Rect& src) override;

private:
    QImage image_;      // the backing image drawn into
    QPalette palette_;  // system colours
    QFont font_;
    int size_ = 10;  // font size in points
    QColor fontColor_;
    QColor brushColor_;
};

// Shows a QtCanvas; the backing image follows the widget's size.
class QtCanvasWidget final : public QWidget {
    Q_OBJECT
public:
    explicit QtCanvasWidget(QWidget* parent = nullptr);
    QtCanvas& Canvas() { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QtCanvas canvas_;
};

}  // namespace z102::platform
