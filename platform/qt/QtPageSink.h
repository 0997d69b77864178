#pragma once
// Printed pages through a QPrinter: text lines in a fixed-pitch font at 10 points, each at the
// left margin (a third of an inch), the first line of a page below a top margin of half an inch.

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
    void End() override;
    void Abort() override;
    bool Aborted() const override;

private:
    int LineHeight() const;
    int PageHeight() const;
    int MarginLeft() const;
    int MarginTop() const;

    QPrinter* printer_;
    QPainter painter_;
    QFont font_;
    int y_ = 0;  // lines printed on the current page
    bool aborted_ = false;
};

}  // namespace z102::platform
