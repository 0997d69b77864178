#pragma once
// The base of the two editor windows (telegram editor and send-list editor): what the main window
// needs to open, find, bring forward and close the one editor that may be open at a time, and the
// controls both editors fill the same way.
//
// Contract
// - At most one editor is open. While it is, its kind is in AllgVar.ParaSeTeLi: the base
//   constructor sets it (kTelegramEditor or kSendListEditor); closing (or, without a close, the
//   base destructor) sets it back to 0. The main window keeps a QPointer<EditorWindow> to the
//   open editor (TfmMain::editor_); TfmMain::OpenEditor() gives it, nullptr when none is open.
// - The editor is a top-level window owned by the main window (parent = main window, flag
//   Qt::Window, Qt::WA_DeleteOnClose): non-modal, destroyed with the main window at the latest.
// - Opening (in TfmMain, see MainWindowEditors.cpp): when an editor is open, it is brought forward
//   with BringToFront() and keeps its record, whatever number was asked for; otherwise the
//   derived editor is created and handed to TfmMain::AdoptEditor, which keeps the pointer, sets
//   onClosed, takes F12 off the display-filter action (SetShortCuts reads ParaSeTeLi), gives it
//   back when the editor closes, and shows the editor. Both opening routines read:
//       if (BringEditorForward()) return;           // an open editor of either kind
//       AdoptEditor(new TfmSeLi(n, this));          // (or TfmSeTe) derived from EditorWindow
// - Closing: the close box, Cancel and OK close without asking (the derived editor stores on OK
//   before): they call close(). The base's closeEvent ends the editor's time as the open editor
//   at once (ParaSeTeLi := 0, onClosed called once), although the object is deleted later from
//   the event loop; a derived editor does not override closeEvent, and its handlers that run
//   after a nested event loop (a question, a file dialog) check Closed() first.
// - CloseAsking() is the main window's way to close an open editor before the records under it
//   are replaced (parameter file loaded, data folder changed) or the program ends: with a changed
//   working copy it asks program text 1165 and returns false when the user says No, and the
//   caller then stops what it was about to do (TfmMain::CloseEditorsFirst).
// - Derived editors implement Unchanged(): take the controls into the working copy and tell
//   whether it equals the stored record (the fields that never count are left out).
// - Only the main window's destructor deletes an editor directly (after clearing onClosed and
//   closing it); everything else closes it. A derived editor's destructor begins with its entry
//   controller's Detach() and EndWhole(), so nothing of it runs while the base part is destroyed.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/Records.h"

class QCloseEvent;
class QComboBox;

namespace z102::ui {

class EditorWindow : public QWidget {
public:
    // The values of AllgVar.ParaSeTeLi while an editor is open.
    static constexpr int kTelegramEditor = 1;
    static constexpr int kSendListEditor = 2;

    // kind: kTelegramEditor or kSendListEditor; number: the telegram or list edited (1..12).
    EditorWindow(int kind, int number, QWidget* mainWindow);
    ~EditorWindow() override;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    int Kind() const { return kind_; }
    int Number() const { return number_; }

    // True when the working copy (after taking the controls into it) equals the stored record.
    virtual bool Unchanged() = 0;

    // Closes the editor now, asking program text 1165 first when the working copy differs from
    // the stored record. False when the user answered No: the editor stays open as it was.
    // True when it is closed (it is deleted later, from the event loop).
    virtual bool CloseAsking();

    // Shows the window, restores it when minimised and raises it above the other windows.
    void BringToFront();

    // True from the moment the editor closed (or began to be destroyed) on.
    bool Closed() const { return closed_; }

    // Called once when the editor stops being the open editor (closed, or destroyed with its
    // owner). Set by the main window; whoever destroys the main window clears it first.
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* e) final;

    // Ends the editor while the derived editor is still whole: it stops being the open editor and
    // is hidden, so the focus leaves its fields now and not while the base destructors run (when
    // a focus change would call checks and handlers of an editor already destroyed). Each derived
    // editor's destructor calls it first, after letting go of its entry checks.
    void EndWhole();

private:
    // ParaSeTeLi := 0 while this is the open editor, then onClosed; only the first call acts.
    void Finish();

    int kind_;  // kTelegramEditor or kSendListEditor
    int number_;  // the telegram or list edited, 1..12
    bool closed_ = false;  // see Closed()
};

// ---- what both editors show the same way

// The link-address list of a header's channel, with the header's own address chosen (an index
// out of range is reset to 0 first). Fills the list without signalling a change.
void FillLaCombo(QComboBox* combo, core::T_SeTeKopf& k);

// The colours of a refused entry: a field that does not read, a type no frame can be built of.
QColor RefusedBase();
QColor RefusedText();

// The open (save false) or save dialog of an editor's file, in the data folder, with the editors'
// file filter and extension and defaultName proposed. The file chosen; empty when none was.
QString EditorFileDialog(QWidget* owner, bool save, const QString& title, const QString& defaultName);

}  // namespace z102::ui
