// The main window's side of the editors: opening the telegram editor, bringing an open editor
// forward, keeping track of the one open editor, and closing it before the records under it are
// replaced.

#include "ui/editors/EditorWindow.h"
#include "ui/editors/TelegramEditor.h"
#include "ui/main/MainWindow.h"

namespace z102::ui {

void TfmMain::aPaTeClick(int n) {
    if (n < 1 || n > 12) return;
    // An open editor of either kind keeps its record and only comes forward.
    if (BringEditorForward()) return;
    AdoptEditor(new TfmSeTe(n, this));
}

EditorWindow* TfmMain::OpenEditor() const {
    EditorWindow* e = editor_.data();
    return e != nullptr && !e->Closed() ? e : nullptr;
}

bool TfmMain::BringEditorForward() {
    EditorWindow* e = OpenEditor();
    if (e == nullptr) return false;
    e->BringToFront();
    return true;
}

void TfmMain::AdoptEditor(EditorWindow* editor) {
    if (editor == nullptr) return;
    editor_ = editor;
    // F12 belongs to the editor while it is open, and goes back to the display filter after.
    editor->onClosed = [this] {
        editor_.clear();
        SetShortCuts();
    };
    SetShortCuts();
    editor->BringToFront();
}

bool TfmMain::CloseEditorsFirst() {
    EditorWindow* e = OpenEditor();
    return e == nullptr || e->CloseAsking();
}

}  // namespace z102::ui
