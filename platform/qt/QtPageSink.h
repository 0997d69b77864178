#pragma once
// Printed pages through a QPrinter: text lines in a fixed-pitch font at 10 points, each at the
// left margin (a third of an inch), the first line of a page below a top margin of half an inch;
// a line ends an equal margin before the right edge of the paper (LineFits).
//
// A printer that writes a PDF file: the file must be one that can be written (a regular file, or a
// new one); when it cannot be, or the finished file is incomplete, the job fails and Error() gives
// the system's reason. A file the sink created for a job that did not start is removed again.

#include <QFont>
#include <QPainter>

#include "platform/PageSink.h"

class QPrinter;

namespace z102::platform {

class QtPageSink final : public PageSink {
public:
    // printer: set up by the caller (the print dialog, or a PDF file in tests); not owned, and it
    // must outlive the sink.
    explicit QtPageSink(QPrinter* printer);
    ~QtPageSink() override;
    QtPageSink(const QtPageSink&) = delete;
    QtPageSink& operator=(const QtPageSink&) = delete;

    bool Begin(const std::string& title) override;
    int PageLines() const override;
    void NewPage() override;
    void Line(std::string_view text) override;
    std::size_t LineFits(std::string_view text) const override;
    void End() override;
    void Abort() override;
    bool Aborted() const override;
    // Why the PDF file could not be written (an errno value); 0 when nothing failed so.
    int Error() const { return error_; }

private:
    // Checks that the PDF file can be written before the printer opens it; false with error_ set.
    bool ProbePdfFile();
    // After the end of a PDF file: false with error_ set when the file is not complete.
    bool CheckPdfFile();

    int LineHeight() const;
    int PageHeight() const;
    int PageWidth() const;
    int MarginLeft() const;
    int MarginTop() const;

    QPrinter* printer_;
    QPainter painter_;
    QFont font_;
    int y_ = 0;  // lines printed on the current page
    bool aborted_ = false;  // the printout was given up (no further pages)
    int error_ = 0;  // errno of the failure, 0 none
    bool createdFile_ = false;  // the PDF file did not exist before Begin
};

}  // namespace z102::platform
