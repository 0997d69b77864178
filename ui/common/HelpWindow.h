#pragma once
// The help window: our own HTML pages by help context, one page per context and language in the
// folder help/<language>/ beside the program (help/ger/140.html, help/usa/140.html); the contents
// page of a language is index.html, shown for a context that has no page.

#include <QString>

class QTextBrowser;
class QWidget;

namespace z102::ui {

// The help folder beside the program binary, with a trailing '/'.
QString HelpFolder();
// The page of a context in the language (0 German, else English) under folder.
QString HelpPage(const QString& folder, int context, int language);
// Shows the page of the context in the language of the settings, in the one help window of the
// main window (created on first use, non-modal, closed with the main window). Opened from a
// modal dialog, the window stays usable while the dialog runs.
void ShowHelp(int context, QWidget* mainWindow);
// The page browser of the main window's help window; nullptr when none is open.
QTextBrowser* HelpBrowser(const QWidget* mainWindow);

}  // namespace z102::ui
