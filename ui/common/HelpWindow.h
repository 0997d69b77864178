#pragma once
// The help window: our own HTML pages by help context, one page per context and language in the
// folder help/<language>/ beside the program (help/ger/140.html, help/usa/140.html); the contents
// page of a language is index.html, shown for a context that has no page. Every window of the
// program has its help context: F1 anywhere in the window and its Help button open that page.

#include <QString>
#include <functional>

class QTextBrowser;
class QWidget;

namespace z102::ui {

// The help context of the main window, and of a window that has none of its own.
inline constexpr int kHelpMainWindow = 140;

// The help folder, with a trailing '/': the folder "help" beside the program binary, or the one
// SetHelpFolder gave.
QString HelpFolder();
// Another help folder (tests use the pages of the source tree); an empty one goes back to the
// folder beside the binary.
void SetHelpFolder(const QString& folder);
// The page of a context in the language (0 German, else English) under folder.
QString HelpPage(const QString& folder, int context, int language);
// Shows the page of the context in the language of the settings, in the one help window of the
// main window (created on first use, non-modal, closed with the main window or with Esc). Opened
// from a modal dialog, the window stays usable while the dialog runs.
void ShowHelp(int context, QWidget* mainWindow);
// The page browser of the main window's help window; nullptr when none is open.
QTextBrowser* HelpBrowser(const QWidget* mainWindow);
// The context last shown by ShowHelp in the main window's help window; 0 when there is none.
int HelpShownContext(const QWidget* mainWindow);
// After a language switch: an open help window shows the page it shows in the language of the
// settings, and takes that page's title.
void HelpLanguageChanged(QWidget* mainWindow);

// Gives a window its help context: F1 anywhere in the window (whichever control has the focus)
// shows that page in the help window of owner, the main window; without an owner, in that of the
// window's top-level ancestor. beforeHelp runs first when F1 is pressed (a window that closes on
// every key closes). The first call installs the application's F1 handler.
void SetHelpContext(QWidget* window, int context, QWidget* owner = nullptr, std::function<void()> beforeHelp = {});
// The help context of the window, or of the window that holds it; kHelpMainWindow when neither
// has one.
int HelpContext(const QWidget* window);
// Shows the page of the window's help context, as F1 does (the Help buttons).
void ShowWindowHelp(QWidget* window);

}  // namespace z102::ui
