#pragma once
// Printed pages as the log output sees them: a print job of text lines on pages of a fixed
// number of lines and a fixed width. The printer implementation measures its page and font; tests
// use a fixed page height and width. The printer prints in the main window's telegram font at 10 points, each line at
// the left margin (a third of an inch), the first line of a page below a top margin of half an inch.

#include <cstddef>
#include <string>
#include <string_view>

namespace z102::platform {

class PageSink {
public:
    virtual ~PageSink() = default;
    // Starts the print job; false when the printer cannot be used (nothing is printed then).
    virtual bool Begin(const std::string& title) = 0;
    // Lines one page holds, its header lines included; at least 1.
    virtual int PageLines() const = 0;
    // Ends the current page and starts the next one.
    virtual void NewPage() = 0;
    // Prints text (UTF-8) as the next line of the page, at the left margin.
    virtual void Line(std::string_view text) = 0;
    // How many bytes from the start of text (UTF-8) fit on one printed line between the left
    // margin and the right one (as wide as the left), cut at a character's start, and at least the
    // first character; what is cut off goes on the next lines. A sink without a page edge takes
    // every line whole.
    virtual std::size_t LineFits(std::string_view text) const { return text.size(); }
    // Ends the job: the pages go to the printer.
    virtual void End() = 0;
    // Aborts the job: nothing more is printed.
    virtual void Abort() = 0;
    // The job was aborted (by Abort or by the printer system); lines are no longer printed.
    virtual bool Aborted() const = 0;
};

}  // namespace z102::platform
