// The printer page sink, printing to PDF files: pages and their lines, abort, and a PDF file that
// cannot be written failing with the system's reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>

#include <string>

#include "platform/qt/QtPageSink.h"

namespace z102::platform {
namespace {

// The page objects of a PDF file (the page tree's "/Type /Pages" is not one).
int PdfPages(const QByteArray& pdf) {
    const QByteArray key = "/Type /Page";
    int n = 0;
    for (qsizetype i = pdf.indexOf(key); i >= 0; i = pdf.indexOf(key, i + 1)) {
        const qsizetype after = i + key.size();
        if (after < pdf.size() && pdf.at(after) == 's') continue;
        ++n;
    }
    return n;
}

class QtPageSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath("out.pdf");
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(file_);
        printer_.setPageSize(QPageSize(QPageSize::A4));
    }
    QByteArray Contents() const {
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    QTemporaryDir dir_;
    QString file_;
    QPrinter printer_{QPrinter::HighResolution};
};

TEST_F(QtPageSinkTest, PageLinesFitTheFontOnThePage) {
    QtPageSink sink(&printer_);
    const int a4 = sink.PageLines();
    // 10-point lines on an A4 page less its margins: some 55 to 75 lines.
    EXPECT_GT(a4, 40);
    EXPECT_LT(a4, 100);
    printer_.setPageSize(QPageSize(QPageSize::A5));
    const int a5 = sink.PageLines();
    EXPECT_GE(a5, 1);
    EXPECT_LT(a5, a4);
}

TEST_F(QtPageSinkTest, PrintsThreePagesToPdf) {
    QtPageSink sink(&printer_);
    ASSERT_TRUE(sink.Begin("Log 2026-12-14"));
    EXPECT_FALSE(sink.Aborted());
    const int lines = sink.PageLines();
    ASSERT_GE(lines, 1);
    for (int page = 1; page <= 3; ++page) {
        if (page > 1) sink.NewPage();
        for (int i = 0; i < lines; ++i) sink.Line("Page " + std::to_string(page) + " line " + std::to_string(i) + " äöü");
    }
    sink.End();
    EXPECT_FALSE(sink.Aborted());
    EXPECT_EQ(printer_.docName(), QString("Log 2026-12-14"));

    ASSERT_TRUE(QFileInfo::exists(file_));
    const QByteArray pdf = Contents();
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(PdfPages(pdf), 3);
}

TEST_F(QtPageSinkTest, AbortLeavesNoDocument) {
    QtPageSink sink(&printer_);
    ASSERT_TRUE(sink.Begin("aborted"));
    sink.Line("first line");
    sink.NewPage();
    sink.Line("second page");
    sink.Abort();
    EXPECT_TRUE(sink.Aborted());
    // Later calls print nothing and do no harm.
    sink.Line("after the abort");
    sink.NewPage();
    sink.End();
    EXPECT_TRUE(sink.Aborted());
    // The PDF engine cannot abort a file, so the sink removes it.
    EXPECT_FALSE(QFileInfo::exists(file_));
}

TEST_F(QtPageSinkTest, BeginFailsWhenThePrinterCannotStart) {
    printer_.setOutputFileName(dir_.filePath("no/such/folder/out.pdf"));
    QtPageSink sink(&printer_);
    EXPECT_FALSE(sink.Begin("nowhere"));
    EXPECT_EQ(sink.Error(), ENOENT);
    sink.Line("ignored");
    sink.End();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("no/such/folder/out.pdf")));
}

TEST_F(QtPageSinkTest, APdfFileThatCannotBeWrittenFailsWithTheSystemsReason) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.filePath("pipe.pdf")).constData(), 0600), 0);
    const struct {
        const char* file;
        int error;
    } cases[] = {
        {"folder.pdf", EISDIR},
        {"pipe.pdf", ENXIO},  // no reader: the sink does not wait for one
        {"missing/out.pdf", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        printer_.setOutputFileName(dir_.filePath(c.file));
        QtPageSink sink(&printer_);
        EXPECT_FALSE(sink.Begin("refused"));
        EXPECT_EQ(sink.Error(), c.error);
    }
    EXPECT_TRUE(QFileInfo(dir_.filePath("folder.pdf")).isDir());
}

TEST_F(QtPageSinkTest, AnExistingFileIsReplacedAndAGoodJobHasNoError) {
    {
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    QtPageSink sink(&printer_);
    ASSERT_TRUE(sink.Begin("again"));
    sink.Line("one line");
    sink.End();
    EXPECT_FALSE(sink.Aborted());
    EXPECT_EQ(sink.Error(), 0);
    const QByteArray pdf = Contents();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_FALSE(pdf.contains("xxxx"));
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(QtPageSinkTest, AFileNotCompleteAtTheEndFailsTheJob) {
    QtPageSink sink(&printer_);
    ASSERT_TRUE(sink.Begin("vanishing"));
    sink.Line("a line");
    // The file is gone from its folder while the job writes it: what was printed is nowhere.
    ASSERT_TRUE(QFile::remove(file_));
    sink.End();
    EXPECT_TRUE(sink.Aborted());
    EXPECT_EQ(sink.Error(), EIO);
}

// A printed line takes what fits between the left margin and an equal right margin in the sink's
// font (fixed pitch, 10 points): the piece fits, one character more would not, a line that fits
// is taken whole, and a cut never splits a character's UTF-8 octets.
TEST_F(QtPageSinkTest, ALineTakesWhatFitsBetweenTheMargins) {
    struct Case {
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        std::string unit;  // repeated to a line wider than any page
    };
    const Case cases[] = {
        {QPageSize::A4, QPageLayout::Portrait, "X"},
        {QPageSize::A4, QPageLayout::Landscape, "Rx1: 0 frames, 0 errors "},
        {QPageSize::A5, QPageLayout::Portrait, "\xC3\xA4\xC3\xB6\xC3\xBC"},  // äöü
        {QPageSize::Letter, QPageLayout::Portrait, "a\xE2\x82\xAC "},          // a€ and a blank
    };
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    for (const Case& c : cases) {
        printer_.setPageSize(QPageSize(c.size));
        printer_.setPageOrientation(c.orientation);
        QtPageSink sink(&printer_);
        const QFontMetrics fm(font, &printer_);
        const int room = printer_.pageLayout().fullRectPixels(printer_.resolution()).width() - 2 * (printer_.resolution() / 3);
        const auto width = [&](std::string_view t) { return fm.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))); };
        std::string line;
        while (width(line) <= 2 * room) line += c.unit;
        SCOPED_TRACE(::testing::Message() << "page " << int{c.size} << ", orientation " << int{c.orientation} << ", " << c.unit);
        const std::size_t n = sink.LineFits(line);
        ASSERT_GT(n, 0u);
        ASSERT_LT(n, line.size());
        EXPECT_NE(static_cast<unsigned char>(line[n]) & 0xC0, 0x80) << "cut inside a character";
        EXPECT_LE(width(std::string_view(line).substr(0, n)), room);
        std::size_t more = n + 1;
        while (more < line.size() && (static_cast<unsigned char>(line[more]) & 0xC0) == 0x80) ++more;
        EXPECT_GT(width(std::string_view(line).substr(0, more)), room) << "one character more would fit";
        const std::string shortLine = line.substr(0, n);
        EXPECT_EQ(sink.LineFits(shortLine), shortLine.size());
        EXPECT_EQ(sink.LineFits(""), 0u);
    }
}

}  // namespace
}  // namespace z102::platform
