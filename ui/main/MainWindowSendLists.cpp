// The main window's side of the send-list editor: opening it for one of the 12 lists, and the
// progress message of a list that is sent while its editor follows it.

#include "core/Records.h"
#include "ui/editors/SendListEditor.h"
#include "ui/main/MainWindow.h"

namespace z102::ui {

void TfmMain::aPaLiClick(int n) {
    if (n < 1 || n > 12) return;
    // An open editor of either kind keeps its record and only comes forward.
    if (BringEditorForward()) return;
    AdoptEditor(new TfmSeLi(n, this));
}

void TfmMain::WMSeLiStep() {
    auto* editor = dynamic_cast<TfmSeLi*>(OpenEditor());
    TfmSeLi* follower = nullptr;
    for (int i = 0; i < 12; ++i) {
        core::T_SeLi& l = core::SeLiTab.l[i];
        if (l.k.hwnd == 0) continue;
        // Only the open editor of this list with its own token follows it; any other token
        // belongs to an editor that is gone and is never used again.
        if (editor != nullptr && editor->Number() == i + 1 && l.k.hwnd == editor->Token()) follower = editor;
        else l.k.hwnd = 0;
    }
    if (follower != nullptr) follower->SeLiWmFortschritt();
}

}  // namespace z102::ui
