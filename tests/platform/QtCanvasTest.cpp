// The Qt canvas: colours, text, fills and scrolling copies in its backing image, and the widget
// that shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include "platform/qt/QtCanvas.h"

namespace z102::platform {
namespace {

constexpr std::uint32_t kRed = 0x000000FFu;    // $00BBGGRR
constexpr std::uint32_t kGreen = 0x0000FF00u;
constexpr std::uint32_t kBlue = 0x00FF0000u;
constexpr std::uint32_t kSys = 0xFF000000u;

QPalette TestPalette() {
    QPalette p;
    p.setColor(QPalette::Base, QColor(1, 2, 3));
    p.setColor(QPalette::Text, QColor(4, 5, 6));
    p.setColor(QPalette::Window, QColor(7, 8, 9));
    p.setColor(QPalette::Highlight, QColor(10, 11, 12));
    p.setColor(QPalette::Mid, QColor(13, 14, 15));
    return p;
}

QRgb At(const QtCanvas& c, int x, int y) { return c.Image().pixel(x, y) & 0xFFFFFFu; }
QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFFu; }

TEST(QtCanvas, PlainAndSystemColours) {
    QtCanvas c(QSize(40, 10), TestPalette());
    EXPECT_EQ(c.ToColor(kRed), QColor(255, 0, 0));
    EXPECT_EQ(c.ToColor(kGreen), QColor(0, 255, 0));
    EXPECT_EQ(c.ToColor(kBlue), QColor(0, 0, 255));
    EXPECT_EQ(c.ToColor(0x00123456u), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(c.ToColor(kSys + 5), QColor(1, 2, 3));     // window background
    EXPECT_EQ(c.ToColor(kSys + 8), QColor(4, 5, 6));     // window text
    EXPECT_EQ(c.ToColor(kSys + 4), QColor(7, 8, 9));     // menu
    EXPECT_EQ(c.ToColor(kSys + 2), QColor(10, 11, 12));  // active caption
    EXPECT_EQ(c.ToColor(kSys + 3), QColor(13, 14, 15));  // inactive caption
    EXPECT_EQ(c.ToColor(kSys + 15), QColor(7, 8, 9));    // any other

    // A new image shows the window background; fills use the brush colour, plain or system.
    EXPECT_EQ(At(c, 0, 0), Rgb(1, 2, 3));
    c.SetBrushColor(0x00123456u);
    c.FillRect({0, 0, 10, 10});
    c.SetBrushColor(kSys + 2);
    c.FillRect({10, 0, 20, 10});
    EXPECT_EQ(At(c, 5, 5), Rgb(0x56, 0x34, 0x12));
    EXPECT_EQ(At(c, 15, 5), Rgb(10, 11, 12));
    EXPECT_EQ(At(c, 25, 5), Rgb(1, 2, 3));
}

TEST(QtCanvas, FillRectExcludesRightAndBottom) {
    QtCanvas c(QSize(20, 20), TestPalette());
    c.SetBrushColor(kGreen);
    c.FillRect({0, 0, 20, 20});
    c.SetBrushColor(kRed);
    c.FillRect({5, 6, 10, 12});
    EXPECT_EQ(At(c, 5, 6), Rgb(255, 0, 0));
    EXPECT_EQ(At(c, 9, 11), Rgb(255, 0, 0));
    EXPECT_EQ(At(c, 10, 11), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, 9, 12), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, 4, 6), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, 5, 5), Rgb(0, 255, 0));
    // An empty rectangle fills nothing.
    c.FillRect({3, 3, 3, 8});
    EXPECT_EQ(At(c, 3, 3), Rgb(0, 255, 0));
}

TEST(QtCanvas, MetricsFollowTheFont) {
    QtCanvas c(QSize(10, 10));
    EXPECT_EQ(c.FontSize(), 10);
    const int h10 = c.TextHeight("Xg");
    const int w10 = c.TextWidth("M");
    EXPECT_GT(h10, 0);
    EXPECT_GT(w10, 0);
    EXPECT_EQ(c.TextWidth(""), 0);
    // Fixed pitch: narrow and wide characters are alike; widths add up per character (an
    // advance may be fractional, so each character's width may round by a pixel).
    EXPECT_NEAR(c.TextWidth("MMMM"), 4 * w10, 4);
    EXPECT_EQ(c.TextWidth("iiii"), c.TextWidth("MMMM"));
    // The height is that of the font, whatever the text.
    EXPECT_EQ(c.TextHeight("..."), h10);

    c.SetFont(c.FontSize() + 1, true);  // the way the output code marks a heading
    EXPECT_EQ(c.FontSize(), 11);
    c.SetFont(20, false);
    EXPECT_EQ(c.FontSize(), 20);
    EXPECT_GT(c.TextHeight("Xg"), h10);
    EXPECT_GT(c.TextWidth("M"), w10);
    c.SetFont(10, false);
    EXPECT_EQ(c.TextHeight("Xg"), h10);
    EXPECT_EQ(c.TextWidth("M"), w10);
}

TEST(QtCanvas, TextOutDrawsFontColourOnBrushColour) {
    QtCanvas c(QSize(200, 60), TestPalette());
    c.SetBrushColor(kGreen);
    c.FillRect({0, 0, 200, 60});
    c.SetFontColor(kRed);
    c.SetBrushColor(kBlue);
    const int x = 10;
    const int y = 12;
    const int w = c.TextWidth("MWMW#");
    const int h = c.TextHeight("MWMW#");
    c.TextOut(x, y, "MWMW#");

    int fg = 0;
    int bg = 0;
    int other = 0;
    for (int py = y; py < y + h; ++py) {
        for (int px = x; px < x + w; ++px) {
            const QColor col = c.Image().pixelColor(px, py);
            if (col == QColor(0, 0, 255)) ++bg;
            else if (col.red() > 0 && col.green() == 0) ++fg;  // the glyphs (maybe antialiased)
            else ++other;
        }
    }
    EXPECT_GT(fg, 0) << "no glyph pixels";
    EXPECT_GT(bg, 0) << "no background";
    EXPECT_EQ(other, 0) << "the text's box holds only text and brush colour";
    EXPECT_GT(bg, fg);
    // The whole cell is the text's: its corners are background, outside it is untouched.
    EXPECT_EQ(At(c, x, y), Rgb(0, 0, 255));
    EXPECT_EQ(At(c, x + w - 1, y + h - 1), Rgb(0, 0, 255));
    EXPECT_EQ(At(c, x - 1, y), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, x + w, y), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, x, y - 1), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, x, y + h), Rgb(0, 255, 0));

    // Text in the system colours: window text on window background.
    c.SetFontColor(kSys + 8);
    c.SetBrushColor(kSys + 5);
    c.TextOut(x, y + h, "MWMW#");
    bool text = false;
    for (int py = y + h; py < y + 2 * h; ++py)
        for (int px = x; px < x + w; ++px) text = text || At(c, px, py) == Rgb(4, 5, 6);
    EXPECT_TRUE(text);
    EXPECT_EQ(At(c, x, y + h), Rgb(1, 2, 3));
}

TEST(QtCanvas, CopyRectScrollsUpByOneLine) {
    const int W = 50;
    QtCanvas c(QSize(W, 40), TestPalette());
    // Four bands of 10 pixels: red, green, blue, red.
    const std::uint32_t bands[] = {kRed, kGreen, kBlue, kRed};
    for (int i = 0; i < 4; ++i) {
        c.SetBrushColor(bands[i]);
        c.FillRect({0, i * 10, W, i * 10 + 10});
    }
    // Scroll the area from y 0 to 40 up by one line of 10: overlapping source and destination.
    c.CopyRect({0, 0, W, 30}, {0, 10, W, 40});
    EXPECT_EQ(At(c, 0, 0), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, W - 1, 9), Rgb(0, 255, 0));
    EXPECT_EQ(At(c, 3, 10), Rgb(0, 0, 255));
    EXPECT_EQ(At(c, 3, 19), Rgb(0, 0, 255));
    EXPECT_EQ(At(c, 3, 20), Rgb(255, 0, 0));
    EXPECT_EQ(At(c, 3, 29), Rgb(255, 0, 0));
    EXPECT_EQ(At(c, 3, 30), Rgb(255, 0, 0));  // the source's last line stays until refilled

    // And down, with a text line moving along unchanged.
    c.SetBrushColor(kGreen);
    c.FillRect({0, 0, W, 40});
    c.SetFontColor(kRed);
    c.TextOut(2, 0, "Ab");
    const QImage before = c.Image().copy(0, 0, W, 10);
    c.CopyRect({0, 10, W, 40}, {0, 0, W, 30});
    EXPECT_EQ(c.Image().copy(0, 10, W, 10), before);
}

TEST(QtCanvas, ResizeKeepsContents) {
    QtCanvas c(QSize(20, 20), TestPalette());
    c.SetBrushColor(kRed);
    c.FillRect({0, 0, 20, 20});
    c.Resize(QSize(30, 10));
    EXPECT_EQ(c.Image().size(), QSize(30, 10));
    EXPECT_EQ(At(c, 19, 9), Rgb(255, 0, 0));
    EXPECT_EQ(At(c, 20, 0), Rgb(1, 2, 3));
    c.Resize(QSize(0, 0));  // never empty
    EXPECT_FALSE(c.Image().isNull());
}

TEST(QtCanvas, WidgetResizesAndShowsItsCanvas) {
    QtCanvasWidget w;
    w.resize(120, 80);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.Canvas().Image().size(), QSize(120, 80));
    w.Canvas().SetBrushColor(kBlue);
    w.Canvas().FillRect({0, 0, 120, 80});
    w.Canvas().SetBrushColor(kRed);
    w.Canvas().FillRect({60, 40, 120, 80});
    const QImage shown = w.grab().toImage();
    ASSERT_FALSE(shown.isNull());
    const double dpr = shown.devicePixelRatio();
    EXPECT_EQ(shown.pixelColor(static_cast<int>(10 * dpr), static_cast<int>(10 * dpr)), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(static_cast<int>(100 * dpr), static_cast<int>(70 * dpr)), QColor(255, 0, 0));
    // A larger window keeps what was drawn.
    w.resize(160, 100);
    QApplication::processEvents();
    EXPECT_EQ(w.Canvas().Image().size(), QSize(160, 100));
    EXPECT_EQ(w.Canvas().Image().pixelColor(100, 70), QColor(255, 0, 0));
}

}  // namespace
}  // namespace z102::platform
