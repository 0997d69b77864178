// The printout of the print and export dialog read back from its PDF file: the lines of the log
// output wider than the page (a port's event line with its counters) go on in the next printed
// lines, so that every character stands on the paper and the printout holds what the text file of
// the same log holds.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QByteArray>
#include <QComboBox>
#include <QRegularExpression>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Protocol.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "log/LogOutput.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "log/ScrRing.h"
#include "tests/fakes/Fakes.h"
#include "tests/ui/LoggedFrame.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/PrintDialog.h"

namespace z102::ui {
namespace {

std::string ReadFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void AppendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of a PDF file as the printer of this program writes it (one font, each glyph placed
// with Td and shown with Tj, page coordinates scaled by the first cm of each page): per page, the
// lines from top to bottom, each with the x of its last glyph in points.
struct PdfText {
    struct Line {
        std::string text;
        double lastX = 0;
    };
    std::vector<std::vector<Line>> pages;
    double pageWidth = 0;
};

PdfText ReadPdfText(const std::string& file) {
    const QByteArray pdf = QByteArray::fromStdString(ReadFile(file));
    PdfText out;
    const QRegularExpression box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    if (const auto m = box.match(QString::fromLatin1(pdf)); m.hasMatch()) out.pageWidth = m.captured(1).toDouble();
    // Every stream, inflated where it is compressed.
    std::vector<QByteArray> streams;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") continue;
        const qsizetype from = at + 7;
        const qsizetype end = pdf.indexOf("endstream", from);
        if (end < 0) break;
        const QByteArray raw = pdf.mid(from, end - from);
        QByteArray sized(4, '\0');
        const quint32 guess = static_cast<quint32>(raw.size()) * 8 + 64;  // grown when too small
        for (int i = 0; i < 4; ++i) sized[i] = static_cast<char>((guess >> (8 * (3 - i))) & 0xFF);
        const QByteArray inflated = qUncompress(sized + raw);
        streams.push_back(inflated.isEmpty() ? raw : inflated);
        at = end;
    }
    // The glyph codes to characters (ranges of codes, each with its list of characters).
    std::map<unsigned, char32_t> chars;
    const QRegularExpression range(R"(<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> \[([^\]]*)\])");
    const QRegularExpression code(R"(<([0-9A-Fa-f]{4})>)");
    for (const QByteArray& s : streams) {
        if (!s.contains("beginbfrange")) continue;
        for (auto it = range.globalMatch(QString::fromLatin1(s)); it.hasNext();) {
            const auto m = it.next();
            unsigned c = m.captured(1).toUInt(nullptr, 16);
            for (auto u = code.globalMatch(m.captured(3)); u.hasNext(); ++c) {
                const char32_t ch = u.next().captured(1).toUInt(nullptr, 16);
                chars[c] = ch == U'\t' ? U' ' : ch;  // the blank's glyph is named by the tab
            }
        }
    }
    // The pages: glyphs at the text position that Tm sets and Td moves; a line per y.
    const QRegularExpression op(R"(([-0-9. ]+) (cm|Tm|Td)|<([0-9A-Fa-f]+)> Tj)");
    for (const QByteArray& s : streams) {
        if (!s.contains(" Tj")) continue;
        double scale = 1;
        bool scaled = false;
        double x = 0;
        double y = 0;
        std::map<double, std::vector<std::pair<double, char32_t>>> rows;
        for (auto it = op.globalMatch(QString::fromLatin1(s)); it.hasNext();) {
            const auto m = it.next();
            if (!m.captured(3).isEmpty()) {
                const QString hex = m.captured(3);
                for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) rows[y].push_back({x * scale, chars[hex.mid(i, 4).toUInt(nullptr, 16)]});
                continue;
            }
            const QStringList n = m.captured(1).trimmed().split(' ', Qt::SkipEmptyParts);
            if (m.captured(2) == "cm" && n.size() == 6 && !scaled) {
                scale = n[0].toDouble();
                scaled = true;
            } else if (m.captured(2) == "Tm" && n.size() == 6) {
                x = n[4].toDouble();
                y = n[5].toDouble();
            } else if (m.captured(2) == "Td" && n.size() >= 2) {
                x += n[n.size() - 2].toDouble();
                y += n[n.size() - 1].toDouble();
            }
        }
        std::vector<PdfText::Line> page;
        // Text space runs downwards here (y grows negative down the page).
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            PdfText::Line line;
            for (const auto& [gx, ch] : r->second) {
                AppendUtf8(line.text, ch);
                line.lastX = std::max(line.lastX, gx);
            }
            page.push_back(line);
        }
        out.pages.push_back(page);
    }
    return out;
}

class PrintPdfTest : public uitest::FreshDataFolderTest {
protected:
    void SetUp() override {
        uitest::FreshDataFolderTest::SetUp();
        if (HasFatalFailure()) return;
        core::Setup.displayFormat = 3;
        core::ComBaud(core::ComVar1);
        log::Hooks() = log::LogHooks{};
        log::ScrRingClear();
        log::LogOpen(data_ + "Z102Log.lg1", false);
    }
    void TearDown() override {
        log::LogAssign(log::LogVar, std::string());
        log::Hooks() = log::LogHooks{};
        core::Z2DatInit();
    }
    fakes::FakeServices services;
};

TEST_F(PrintPdfTest, EveryCharacterOfALongLineStandsOnThePaper) {
    // Ports opened with their counters, and a frame between them.
    for (int k = 0; k < 3; ++k) {
        core::T_Telegramm te;
        std::memset(static_cast<void*>(&te), 0, sizeof te);
        te.ta = core::kTaText;
        te.stat = core::kStatPortOpened;
        te.la = 3;
        const std::int32_t fields[7] = {1234567, 2, 7654321, 0, 1, 9600, 1};
        std::memcpy(te.b, fields, sizeof fields);
        te.lg = sizeof fields;
        log::LogTelAdd(te);
        uitest::RecordFixedFrame(1);
    }
    interpret::TeleAusgabe = interpret::T_TeleAusgabe{};
    auto job = log::DrukLog(data_ + "log.txt", 0);
    log::LogOutputRun(*job);
    ASSERT_FALSE(job->Result().failed);
    std::vector<std::string> text;
    const std::string t = ReadFile(data_ + "log.txt");
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t end = std::min(t.find("\r\n", pos), t.size());
        text.push_back(t.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_GT(text.size(), 3u);

    interpret::TeleAusgabe = interpret::T_TeleAusgabe{};
    TfmDruk dlg(nullptr, QStringList{});
    dlg.rgrAusgButtons->button(1)->click();
    dlg.fcbFile->setEditText("pages");
    dlg.btnOKClick();
    ASSERT_TRUE(dlg.Running());
    for (int steps = 0; dlg.OutputStep(); ++steps) ASSERT_LT(steps, 100000);
    ASSERT_TRUE(services.prompt.shown.empty());

    const PdfText pdf = ReadPdfText(data_ + "pages.pdf");
    ASSERT_EQ(pdf.pages.size(), 1u);
    ASSERT_GT(pdf.pageWidth, 0);
    std::string joined;
    for (const auto& line : pdf.pages[0]) {
        // A line ends a margin of a third of an inch (24 points) before the paper's edge; its last
        // glyph starts at least its width (6 points at 10 points) before that.
        EXPECT_LE(line.lastX, pdf.pageWidth - 24 - 5) << line.text;
        joined += line.text;
    }
    bool longLine = false;
    for (std::size_t k = 3; k < text.size(); ++k) {
        if (text[k].find("7654321") != std::string::npos) longLine = true;
        EXPECT_NE(joined.find(text[k]), std::string::npos) << "not on the paper: " << text[k];
    }
    EXPECT_TRUE(longLine) << "the port lines with their counters were printed";
}

}  // namespace
}  // namespace z102::ui
