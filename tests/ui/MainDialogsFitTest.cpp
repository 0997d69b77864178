// Every window of the program lies inside the screen's available area when it opens and after it
// grows, and every label, button, entry field, combo entry, list entry, column heading, tab, status
// line and colour sample of the dialogs and the editors shows its whole text, in both languages: a
// text that does not fit is shortened with "…" only where its hint names it whole, and a drop-down
// list's chosen entry only where its window has no room for it.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/MainWindowSupport.h"
#include "core/Protocol.h"
#include "ui/common/ControlTexts.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/ChannelDialog.h"
#include "ui/dialogs/ColoursDialog.h"
#include "ui/dialogs/FilterDialog.h"
#include "ui/dialogs/GeneralParametersDialog.h"
#include "ui/dialogs/LinkTestWindow.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/PrintDialog.h"
#include "ui/dialogs/TypeCauseColours.h"
#include "ui/dialogs/TypePickList.h"
#include "ui/editors/EditorWindow.h"

namespace z102::testing {
namespace {

constexpr int kEnglish = 1;
constexpr int kGerman = 0;
const QChar kEllipsis(0x2026);

// With Z102_SCREENSHOTS set to a folder, a picture of the window is kept there (PNG).
void KeepPicture(QWidget& w, std::string name) {
    const QString folder = qEnvironmentVariable("Z102_SCREENSHOTS");
    if (folder.isEmpty()) return;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == ',' || c == '/'; }, '_');
    w.grab().save(folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

// The available area of the screen that holds the window's centre.
QRect Available(const QWidget* w) {
    const QScreen* s = QGuiApplication::screenAt(w->frameGeometry().center());
    return (s != nullptr ? s : w->screen())->availableGeometry();
}

// The text a label or button shows: an access key's "&" is not drawn, "&&" is one "&".
QString Shown(const QString& text) {
    QString s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        s += text[i];
    }
    return s;
}

int Advance(const QWidget* w, const QString& text) {
    int most = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) most = std::max(most, w->fontMetrics().horizontalAdvance(line));
    return most;
}

// What a text that does not fit may do: be shortened with "…" while the control's hint holds it
// whole.
bool ElidedWithHint(const QString& shown, const QString& hint) {
    return shown.contains(kEllipsis) && !hint.isEmpty() && !hint.contains(kEllipsis);
}

// The room a row of controls leaves at its window's right edge: the controls right of control
// could move over by as much (the margin of the window's layout is kept, 8 px where it has none).
int RoomRightOf(const QWidget* control) {
    const QWidget* window = control->window();
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    const int right = window->width() - (window->layout() ? window->layout()->contentsMargins().right() : 8);
    int rowRight = r.right() + 1;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w == control || !w->isVisible() || w->isWindow() || w->isAncestorOf(control) || control->isAncestorOf(w)) continue;
        const QRect o(w->mapTo(window, QPoint(0, 0)), w->size());
        if (o.left() > r.right() && o.top() <= r.bottom() && o.bottom() >= r.top()) rowRight = std::max(rowRight, o.right() + 1);
    }
    return std::max(right - rowRight, 0);
}

// The texts of a window that are not shown whole, each with its control's kind and the widths.
std::vector<std::string> CutTexts(QWidget* window) {
    std::vector<std::string> cut;
    const auto note = [&cut](const char* kind, const QString& text, int need, int have) {
        cut.push_back(std::string(kind) + " \"" + text.toStdString() + "\" needs " + std::to_string(need) + " px, has " +
                      std::to_string(have));
    };
    // No control reaches past its window's edge.
    for (const QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() || !w->isVisible() || window->rect().contains(w->geometry())) continue;
        note("control", QString::fromLatin1(w->metaObject()->className()), w->geometry().right() + 1, window->width());
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
        const QRect r = l->contentsRect();
        const int indent = l->indent() > 0 ? l->indent() : 0;
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) > l->height()) note("wrapped label", l->text(), l->heightForWidth(l->width()), l->height());
            continue;
        }
        const QString text = l->buddy() ? Shown(l->text()) : l->text();
        const int need = Advance(l, text) + indent + 2 * l->margin();
        if (need > r.width() && !ElidedWithHint(text, l->toolTip())) note("label", text, need, r.width());
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        if (b->sizeHint().width() > b->width()) note("button", Shown(b->text()), b->sizeHint().width(), b->width());
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>()) {
        if (!g->isVisible() || g->title().isEmpty()) continue;
        if (g->minimumSizeHint().width() > g->width()) note("group", Shown(g->title()), g->minimumSizeHint().width(), g->width());
    }
    for (QComboBox* c : window->findChildren<QComboBox*>()) {
        if (!c->isVisible()) continue;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        // The chosen entry is drawn 1 px inside the text field on either side.
        const int have = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 2;
        const int chosen = c->currentIndex();
        // The entry the window opens with shows whole where the window has room for it.
        if (chosen >= 0 && Advance(c, c->itemText(chosen)) > have && RoomRightOf(c) >= Advance(c, c->itemText(chosen)) - have)
            note("chosen combo entry, with room beside it", c->itemText(chosen), Advance(c, c->itemText(chosen)), have);
        for (int i = 0; i < c->count(); ++i) {
            const QString text = c->itemText(i);
            const int need = Advance(c, text);
            if (need <= have) continue;
            // An entry wider than the box, chosen: the box's hint names it whole.
            c->setCurrentIndex(i);
            if (c->toolTip() != text) note("combo entry", text, need, have);
        }
        c->setCurrentIndex(chosen);
    }
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        // The fields of spin, date and drop-down boxes are laid out by their boxes.
        if (!e->isVisible() || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) continue;
        if (qobject_cast<QAbstractSpinBox*>(e->parentWidget()) || qobject_cast<QComboBox*>(e->parentWidget())) continue;
        // A field draws its text 2 px inside its contents (its frame and text margins taken off)
        // on either side, and scrolls it sideways unless the text and the 1 px cursor fit.
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->contentsRect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        opt.features = QStyleOptionFrame::None;
        const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        const int have = contents.width() - 2 * 2;
        const int need = Advance(e, e->text()) + 1;
        if (need > have) note("field", e->text(), need, have);
    }
    for (QListWidget* l : window->findChildren<QListWidget*>()) {
        if (!l->isVisible() || l->count() == 0) continue;
        // No entry needs the list scrolled sideways; the entries of a list that runs from left to
        // right stand side by side.
        const int have = l->viewport()->width();
        int entries = 0;
        for (int i = 0; i < l->count(); ++i) {
            const int w = l->sizeHintForIndex(l->model()->index(i, 0)).width() + 2 * l->spacing();
            entries = l->flow() == QListView::LeftToRight ? entries + w : std::max(entries, w);
        }
        if (entries > have) note("list entries", l->item(0)->text(), entries, have);
        // A list that cannot be scrolled sideways names an entry it shortens whole in the entry's
        // hint. The entry's text stands a focus margin and 1 px inside its rectangle, right of its
        // check box where it has one.
        if (l->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) continue;
        const int margin = l->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, l) + 1;
        for (int i = 0; i < l->count(); ++i) {
            const QListWidgetItem* item = l->item(i);
            int need = Advance(l, item->text()) + 2 * margin;
            if (item->flags() & Qt::ItemIsUserCheckable) need += l->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, l) + margin;
            if (need > have && item->toolTip() != item->text()) note("list entry", item->text(), need, have);
        }
    }
    for (QHeaderView* h : window->findChildren<QHeaderView*>()) {
        if (!h->isVisible() || h->orientation() != Qt::Horizontal) continue;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c)) continue;
            const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
            if (h->sectionSizeHint(c) > h->sectionSize(c)) note("column heading", text, h->sectionSizeHint(c), h->sectionSize(c));
        }
    }
    for (QTabBar* t : window->findChildren<QTabBar*>()) {
        if (!t->isVisible()) continue;
        // Every tab in the bar at the width it asks for, none behind scroll buttons.
        if (t->sizeHint().width() > t->width()) note("tabs", Shown(t->tabText(t->count() - 1)), t->sizeHint().width(), t->width());
    }
    return cut;
}

// The status line shows each hint of the window's controls, and each text it was given, whole:
// on one line, shortened with "…" while its hint names it whole, or wrapped within the lines of a
// label of its own that shows its message.
std::vector<std::string> CutStatusTexts(QWidget* window) {
    std::vector<std::string> cut;
    for (QStatusBar* bar : window->findChildren<QStatusBar*>()) {
        if (!bar->isVisible()) continue;
        std::vector<QString> texts;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() == window && w->focusPolicy() != Qt::NoFocus && ui::CtrlTag(w) > 0) texts.push_back(ui::Txt(ui::CtrlTag(w)));
        }
        const QString before = bar->currentMessage();
        for (const QString& text : texts) {
            ui::SetStatusText(bar, text);
            QApplication::processEvents();
            QLabel* wrapping = nullptr;
            for (QLabel* l : bar->findChildren<QLabel*>())
                if (l->isVisible() && l->wordWrap() && l->text() == text) wrapping = l;
            if (wrapping != nullptr) {
                const int need = wrapping->heightForWidth(wrapping->width());
                if (need > wrapping->height() || !bar->rect().contains(wrapping->geometry()))
                    cut.push_back("status line \"" + text.toStdString() + "\" needs " + std::to_string(need) + " px high, has " +
                                  std::to_string(wrapping->height()));
                continue;
            }
            // The message's room: the status bar's own margins of 6 px left and 12 px right.
            const int have = bar->width() - 18;
            const int need = Advance(bar, text);
            if (need > have && bar->toolTip() != text)
                cut.push_back("status line \"" + text.toStdString() + "\" needs " + std::to_string(need) + " px, has " + std::to_string(have));
        }
        ui::SetStatusText(bar, before);
    }
    return cut;
}

// The first and last rows of a picture that hold a pixel other than the background's, and their
// count (0 without any).
int InkRows(const QImage& img, const QColor& background, int* top = nullptr) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixelColor(x, y) == background) continue;
            if (first < 0) first = y;
            last = y;
            break;
        }
    if (top != nullptr) *top = first;
    return first < 0 ? 0 : last - first + 1;
}

// The colour samples of the font and colours dialog show their names whole: as many rows of
// letters as the name has when it is written where nothing cuts it, none touching the sample's
// top or bottom edge.
std::vector<std::string> CutSamples(QWidget* window) {
    std::vector<std::string> cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        auto* sample = dynamic_cast<ui::ColourSample*>(w);
        if (sample == nullptr || !sample->isVisible()) continue;
        const QImage shot = sample->grab().toImage();
        const QColor fill = shot.pixelColor(shot.width() - 1, shot.height() / 2);
        int top = 0;
        const int rows = InkRows(shot, fill, &top);
        const QFontMetrics fm(sample->font());
        QImage free(fm.horizontalAdvance(sample->Text()) + 20, 3 * fm.height(), QImage::Format_ARGB32);
        free.fill(Qt::white);
        {
            QPainter p(&free);
            p.setFont(sample->font());
            p.setPen(Qt::black);
            p.drawText(10, 2 * fm.height(), sample->Text());
        }
        const int whole = InkRows(free, Qt::white);
        if (rows < whole - 1 || top <= 0 || top + rows >= shot.height())
            cut.push_back("sample \"" + sample->Text().toStdString() + "\" shows " + std::to_string(rows) + " rows of its " +
                          std::to_string(whole) + " from row " + std::to_string(top) + " in " + std::to_string(shot.height()));
    }
    return cut;
}

// The window's frame lies inside the available area of the screen.
::testing::AssertionResult OnScreen(const QWidget* w) {
    const QRect area = Available(w);
    const QRect f = w->frameGeometry();
    if (area.contains(f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height()
                                         << " beyond the area " << area.x() << "," << area.y() << " " << area.width() << "x"
                                         << area.height();
}

struct Window {
    const char* name;
    // Makes the window (owned by the main window or deleted by the test), shown.
    std::function<QWidget*(ui::TfmMain&)> open;
};

// The telegram editor on telegram 1 of type typ with trigger ausl; a text line holds a line, frames
// from a file name their file.
Window TelegramEditor(const char* name, std::uint8_t typ, int ausl = 0) {
    return {name, [typ, ausl](ui::TfmMain& m) -> QWidget* {
                core::T_SeTe& t = core::SeTeTab.t[0];
                t.k.el.typ = typ;
                t.k.ausl = ausl;
                const std::string line = "A text line\r\n";
                t.rohanz = static_cast<std::int32_t>(line.size());
                std::memcpy(t.roh, line.data(), line.size());
                t.datei.set(typ == core::kTypFrameFile ? "frames.txt" : "");
                m.aPaTeClick(1);
                return m.OpenEditor();
            }};
}

const std::vector<Window>& Windows() {
    static core::T_FltDef filter{};
    static core::T_ParAlg par{};
    static core::T_SeLiEl element{};
    static const std::vector<Window> windows = {
        {"channel 1", [](ui::TfmMain& m) { return new ui::TfmCom(core::ComVar1, &m); }},
        {"channel 2", [](ui::TfmMain& m) { return new ui::TfmCom(core::ComVar2, &m); }},
        {"general parameters", [](ui::TfmMain& m) { par = core::ParAlg; return new ui::TfmAlg(par, &m); }},
        // A long data folder shows whole in its field: the dialog grows with it.
        {"general parameters, a long data folder",
         [](ui::TfmMain& m) {
             const std::string folder = core::AllgVar.DataDir;
             core::AllgVar.DataDir =
                 "/home/operator/Messungen/Umspannwerk-Nord/Abgang-7/Zaehlerfernauslesung/Inbetriebnahme-2024-03/Parameter-und-Protokolle/";
             par = core::ParAlg;
             auto* w = new ui::TfmAlg(par, &m);
             core::AllgVar.DataDir = folder;
             return w;
         }},
        {"display filter", [](ui::TfmMain& m) { return new ui::TfmFlt(filter, 6100, &m); }},
        {"recording filter", [](ui::TfmMain& m) { return new ui::TfmFlt(filter, 6300, &m); }},
        {"options", [](ui::TfmMain& m) { return new ui::TfmOpt(&m); }},
        {"font and colours", [](ui::TfmMain& m) { return new ui::TfmFarb(core::Setup.telFarb, &m); }},
        {"colours by type", [](ui::TfmMain& m) { return new ui::TfmFrbSel(core::Setup.pft, true, &m); }},
        {"colours by cause", [](ui::TfmMain& m) { return new ui::TfmFrbSel(core::Setup.pfu, false, &m); }},
        {"link test", [](ui::TfmMain& m) { return new ui::TfmLnk(1, &m); }},
        {"modem", [](ui::TfmMain& m) { return new ui::TfmWahl(core::ComVar1, &m); }},
        {"print and export", [](ui::TfmMain& m) { return new ui::TfmDruk(&m, QStringList{QStringLiteral("PDF")}); }},
        {"print and export without a printer", [](ui::TfmMain& m) { return new ui::TfmDruk(&m, QStringList{}); }},
        // The note names the data folder: a short one gives a narrow dialog.
        {"print and export, a short data folder",
         [](ui::TfmMain& m) {
             const std::string folder = core::AllgVar.DataDir;
             core::AllgVar.DataDir = "/tmp/";
             auto* w = new ui::TfmDruk(&m, QStringList{QStringLiteral("PDF")});
             core::AllgVar.DataDir = folder;
             return w;
         }},
        {"about", [](ui::TfmMain& m) { return new ui::TfmInfo(&m, ui::InfoLines(ui::ProgramVersion())); }},
        {"type pick list",
         [](ui::TfmMain& m) {
             const QRect area = Available(&m);
             return new ui::TfmTyp(area.right(), area.bottom() - 100, ui::kPickTypes, 3, element, &m);
         }},
        {"cause pick list",
         [](ui::TfmMain& m) {
             const QRect area = Available(&m);
             return new ui::TfmTyp(area.right(), area.bottom() - 100, ui::kPickCauses, 3, element, &m);
         }},
        {"send-list editor",
         [](ui::TfmMain& m) -> QWidget* {
             m.aPaLiClick(1);
             return m.OpenEditor();
         }},
        // The telegram editor in the layouts of several types, and with a timed trigger.
        TelegramEditor("telegram editor, type 1", 1),
        TelegramEditor("telegram editor, type 2", 2),
        TelegramEditor("telegram editor, type 71", 71),
        TelegramEditor("telegram editor, type 120", 120),
        TelegramEditor("telegram editor, type 131", 131),
        TelegramEditor("telegram editor, a text line", core::kRawKindText),
        TelegramEditor("telegram editor, frames from a file", core::kTypFrameFile),
        TelegramEditor("telegram editor, a type no frame can be built of", 200),
        TelegramEditor("telegram editor, every hour at a minute", 1, core::kFirstTimedTrigger),
    };
    return windows;
}

void Close(QWidget* w) {
    if (auto* editor = dynamic_cast<ui::EditorWindow*>(w)) {
        editor->close();
        QApplication::processEvents();
        return;
    }
    delete w;
}

class MainDialogsFitTest : public MainWindowTest {
protected:
    void Language(int language) {
        core::Setup.language = language;
        ASSERT_TRUE(core::TxtLaden(language, true));
        main->ApplyTexts();
    }
    // The main window at the right edge of the screen, at its top or in its lower corner, so that
    // a dialog placed beside it ends at the screen's right edge, and one placed below it would
    // reach past the bottom edge.
    void MainAtTheRightEdge(bool inTheCorner) {
        const QRect area = Available(main.get());
        main->resize(600, 400);
        const int top = inTheCorner ? area.bottom() - main->frameGeometry().height() + 1 : area.top();
        main->move(area.right() - main->frameGeometry().width() + 1, top);
        QApplication::processEvents();
    }
    // Opens each window in each language beside the main window in the screen's lower right
    // corner, shows it, and hands it to check.
    void EveryWindow(const std::function<void(QWidget&, const Window&)>& check) {
        Start();
        main->show();
        for (const int language : {kEnglish, kGerman}) {
            Language(language);
            MainAtTheRightEdge(true);
            for (const Window& window : Windows()) {
                SCOPED_TRACE(std::string(window.name) + (language == kGerman ? ", German" : ", English"));
                QWidget* w = window.open(*main);
                ASSERT_NE(w, nullptr);
                w->show();
                QApplication::processEvents();
                KeepPicture(*w, std::string(window.name) + (language == kGerman ? "-de" : "-en"));
                check(*w, window);
                Close(w);
            }
        }
    }
};

TEST_F(MainDialogsFitTest, EveryWindowOpensWithinTheScreen) {
    EveryWindow([](QWidget& w, const Window&) { EXPECT_TRUE(OnScreen(&w)); });
    EXPECT_TRUE(OnScreen(main.get()));
}

TEST_F(MainDialogsFitTest, EveryWindowShowsItsTextsWhole) {
    EveryWindow([](QWidget& w, const Window&) {
        // Each page of a window with pages.
        QTabWidget* pages = w.findChild<QTabWidget*>();
        for (int page = 0; page < (pages ? pages->count() : 1); ++page) {
            if (pages) pages->setCurrentIndex(page);
            QApplication::processEvents();
            for (const std::string& c : CutTexts(&w)) ADD_FAILURE() << c;
            for (const std::string& c : CutStatusTexts(&w)) ADD_FAILURE() << c;
            for (const std::string& c : CutSamples(&w)) ADD_FAILURE() << c;
        }
    });
}

// The channel dialog opens at the screen's right edge, and a port chosen shows its device beside
// it: the dialog, grown as far as it needs, stays on the screen; the device path shows whole as
// long as the screen has room for it, and one longer still is shortened in the middle with the
// whole path as its hint.
TEST_F(MainDialogsFitTest, TheChannelDialogStaysOnTheScreenWhenAPortIsChosen) {
    const std::filesystem::path longPath =
        Root() / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-with-a-long-name";
    // Wider than the screen.
    const std::filesystem::path tooLong = Root() / "dev" / std::string(200, 'd') / std::string(120, 'e');
    for (const std::filesystem::path& p : {longPath, tooLong}) {
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink("/dev/tty", p);
    }
    Start();
    main->show();
    for (const std::string& device : {std::string("/dev/tty"), longPath.string(), tooLong.string()}) {
        {
            std::ofstream f(Data() / "comports");
            f << "1=" << device << "\n";
        }
        for (const int language : {kEnglish, kGerman}) {
            SCOPED_TRACE(device + (language == kGerman ? ", German" : ", English"));
            Language(language);
            MainAtTheRightEdge(false);
            core::ComVar1.bp.cnr = 0;
            core::ComVar1.bp.pgi = 1;  // the line page
            ui::TfmCom dialog(core::ComVar1, main.get());
            dialog.show();
            QApplication::processEvents();
            EXPECT_TRUE(OnScreen(&dialog)) << "opened";
            const int before = dialog.width();
            dialog.cbCom->setCurrentIndex(dialog.cbCom->findText(QString::fromStdString(ui::ComPortText(1))));
            ASSERT_EQ(ui::ComboPortNr(dialog.cbCom), 1);
            QApplication::processEvents();
            EXPECT_TRUE(OnScreen(&dialog)) << "grown from " << before << " to " << dialog.width() << " px";
            for (const std::string& c : CutTexts(&dialog)) ADD_FAILURE() << c;
            EXPECT_EQ(dialog.lblComDev->toolTip().toStdString(), device);
            if (device == tooLong.string()) EXPECT_TRUE(dialog.lblComDev->text().contains(kEllipsis));
            else EXPECT_EQ(dialog.lblComDev->text().toStdString(), device) << "shown whole: the screen has room";
        }
    }
}

}  // namespace
}  // namespace z102::testing
