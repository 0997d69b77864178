#pragma once
// The toolkit's own texts (the standard buttons of the questions, the file dialogs, the names of
// shortcut keys) and the way dates are written follow the program's language, not the system's.

#include <QString>

class QFileDialog;

namespace z102::ui {

// Where the toolkit's translations are looked for: the folder of the installed Qt.
QString ToolkitTranslationsFolder();

// Puts the toolkit's texts and the default locale of the language in force (0 German, 1
// English), replacing those of the language before. German texts come from the toolkit's
// translation "qtbase_de.qm" in folder; without it the toolkit keeps its English texts and the
// program goes on. Whether the toolkit's texts of the language are in force (English always).
bool SetToolkitLanguage(int language, const QString& folder = ToolkitTranslationsFolder());

// The file dialog (the toolkit's own) writes the sizes and dates of its file list in the default locale,
// which the language in force sets; by itself the toolkit writes them in the system's locale.
// Given to a dialog before it is shown.
void ShowFileListInProgramsLanguage(QFileDialog& dialog);

}  // namespace z102::ui
