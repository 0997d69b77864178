// The printer page sink, printing to PDF files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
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
    sink.Line("ignored");
    sink.End();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("no/such/folder/out.pdf")));
}

}  // namespace
}  // namespace z102::platform
