// What a fresh start shows, read from the pictures: the header line of the online view and of the
// log view and the end-of-log line in the heading colours, the log's whole name in the status bar,
// and the link test window wide enough for its items and its note, in both languages.

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <string>

#include "log/OnlineView.h"
#include "tests/ui/MainWindowSupport.h"
#include "ui/display/DisplayFont.h"
#include "ui/dialogs/LinkTestWindow.h"

namespace z102::testing {
namespace {

class MainFirstStart : public MainWindowTest {
protected:
    // A fresh start: no port given to either channel, so nothing is recorded and the log stays empty.
    void StartFresh() {
        core::ComVar1.bp.cnr = 0;
        core::ComVar2.bp.cnr = 0;
        Start({}, {});
        main->show();
        Pump(50);  // the window's first layout asks the view for a redraw
    }
    // Runs the event loop until the telegram area has drawn every request.
    void DrawnAll() {
        Pump(20);  // the request is a queued message to the window
        for (int i = 0; i < 200 && !main->Area().Idle(); ++i) Pump(10);
        ASSERT_TRUE(main->Area().Idle());
    }
    QColor Colour(int index) const { return main->Area().Canvas().ToColor(core::FarbTabAt(index, 0)); }

    // Pixels nearer to the colour fg than to bg in the rows y0..y1 (exclusive) of the telegram
    // area's picture (letters, smoothed at their edges), and the right-most column holding one.
    struct Ink {
        int count = 0;
        int right = -1;
    };
    Ink InkIn(int y0, int y1, const QColor& fg, const QColor& bg) const {
        const QImage& img = main->Area().Canvas().Image();
        const auto distance = [](const QColor& a, const QColor& b) {
            const int r = a.red() - b.red(), g = a.green() - b.green(), u = a.blue() - b.blue();
            return r * r + g * g + u * u;
        };
        Ink ink;
        for (int y = std::max(0, y0); y < std::min(y1, img.height()); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (distance(p, fg) < distance(p, bg)) {
                    ++ink.count;
                    ink.right = std::max(ink.right, x);
                }
            }
        return ink;
    }
    // The width of s in the telegram font, or in the bigger bold font of the header lines.
    int TextWidth(const std::string& s, bool big) const {
        platform::QtCanvas& c = main->Area().Canvas();
        const int size = c.FontSize();
        if (big) c.SetFont(size + 1, true);
        const int w = c.TextWidth(s);
        c.SetFont(size, false);
        return w;
    }
    // A line of text drawn at x = 10 in the rows y0..y1 in the heading colours: its letters in the
    // foreground colour across the width of text, on the heading background.
    void ExpectHeadingLine(int y0, int y1, const std::string& text, bool big, const std::string& what) {
        const core::T_FarbIndex pair = core::Setup.telFarb.fi[4];
        const QColor fg = Colour(pair.fg);
        const QColor bg = Colour(pair.hg);
        ASSERT_NE(fg, bg);
        const Ink ink = InkIn(y0, y1, fg, bg);
        EXPECT_GT(ink.count, 3 * static_cast<int>(text.size())) << what << ": the letters in the heading foreground";
        const int last = 10 + TextWidth(text, big);
        EXPECT_GT(ink.right, last - 12) << what << ": as wide as its text";
        EXPECT_LE(ink.right, last) << what;
        EXPECT_EQ(main->Area().Canvas().Image().pixelColor(main->Area().width() - 30, (y0 + y1) / 2), bg) << what;
    }
};

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The heading colours as a fresh start has them, and a pair of the user's own.
TEST_F(MainFirstStart, HeaderAndEndOfLogAreDrawnInTheHeadingColoursAtTheFirstPaint) {
    const core::T_FarbIndex pairs[] = {core::Setup.telFarb.fi[4], {3, 14}};
    for (const core::T_FarbIndex pair : pairs) {
        SCOPED_TRACE(std::to_string(pair.fg) + "/" + std::to_string(pair.hg));
        core::Setup.telFarb.fi[4] = pair;
        core::Setup.startOnlineView = 1;
        StartFresh();
        main->oOnTimer();  // the first tick draws the online view
        Pump(20);
        ASSERT_TRUE(LogRecords().empty()) << "a fresh start records nothing";
        const auto& L = log::ScrLayout;
        const int headTop = log::ScrWindowGeometry().gridBottom + 6;
        EXPECT_GE(headTop, main->Area().Grid().geometry().bottom()) << "the header stands below the status grid";
        ExpectHeadingLine(headTop, L.top, Trimmed(log::ScrHeadText()), true, "online view header");
        // Nothing else is drawn: the area below the header is the heading background.
        EXPECT_EQ(InkIn(L.top, L.usable, Colour(pair.fg), Colour(pair.hg)).count, 0);

        main->findChild<QAction*>(QStringLiteral("aAusgLog"))->trigger();
        DrawnAll();
        ASSERT_FALSE(core::Setup.startOnlineView);
        ExpectHeadingLine(6, L.top, Trimmed(log::ScrHeadText()), true, "log view header");
        const std::string end = core::TxtHolen(1191);
        ExpectHeadingLine(L.top, L.top + L.lineh, end, false, "end of the log");
        EXPECT_EQ(InkIn(L.top + L.lineh, L.usable, Colour(pair.fg), Colour(pair.hg)).count, 0);
        main.reset();
    }
}

TEST_F(MainFirstStart, StatusBarShowsTheLogsWholeNameInBothLanguages) {
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        core::Setup.language = language;
        ASSERT_TRUE(core::TxtLaden(language, true));
        StartFresh();
        const std::string text = main->Bar().PanelText(4);
        EXPECT_EQ(text, core::TxtHolen(1194) + "Z102Log.lg1");
        const QRect r = main->Bar().PanelRect(4);
        EXPECT_LE(4 + QFontMetrics(ui::DisplayFont()).horizontalAdvance(QString::fromStdString(text)), r.width());
        EXPECT_LE(r.right(), main->width()) << "inside the window at its default width";
        main.reset();
    }
}

TEST_F(MainFirstStart, LinkTestWindowIsWideEnoughForItsItemsAndItsNoteInBothLanguages) {
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        core::Setup.language = language;
        ASSERT_TRUE(core::TxtLaden(language, true));
        StartFresh();
        ui::LnkOpen(1, main.get());
        Pump(30);
        ui::TfmLnk* w = ui::fmLnk();
        ASSERT_NE(w, nullptr);
        QListWidget* list = w->chlbLnk;
        ASSERT_GT(list->count(), 0);
        // Every item whole, none scrolled away.
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        for (int i = 0; i < list->count(); ++i) {
            const QSize hint = list->sizeHintForIndex(list->model()->index(i, 0));
            EXPECT_LE(hint.width(), list->viewport()->width()) << list->item(i)->text().toStdString();
            EXPECT_LE(list->visualItemRect(list->item(i)).bottom(), list->viewport()->height()) << i;
        }
        // The note wraps within the window and shows all its lines.
        QLabel* note = w->lblHinweis;
        EXPECT_FALSE(note->text().isEmpty());
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        EXPECT_LE(note->geometry().right(), w->width());
        // The status bar's hint in one line (the bar keeps 18 pixels of its width for margins).
        const QString hint = w->stbrLnk->currentMessage();
        EXPECT_FALSE(hint.isEmpty());
        EXPECT_LE(QFontMetrics(w->stbrLnk->font()).horizontalAdvance(hint), w->stbrLnk->width() - 18);
        w->close();
        main.reset();
    }
}

}  // namespace
}  // namespace z102::testing
