#pragma once
// The send-list editor: the non-modal window in which the user edits one of the 12 send lists,
// its header and its 3000 rows in a grid, moves blocks of rows through the clipboard, loads and
// saves the list as a text file, and sends it while the current row follows each sent cycle.
//
// Contract
// - The editor works on a working copy of list n. Nothing reaches SeLiTab before the user stores
//   (OK, Send, or Save to a file); Cancel and the close box drop the copy, Esc asks first when
//   it changed. Opening stops a pending or running send of the list.
// - While the list is sent from the editor, the stored list's hwnd holds the editor's token, a
//   number valid only while this editor is open in this run; the main window hands each
//   WM_SELISCHRITT to SeLiWmFortschritt of the editor whose token the list holds. The token is
//   cleared when the list is stored by OK and when the editor goes; it never counts as a change.
// - Created by the main window (TfmMain::aPaLiClick) and adopted as its open editor.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "core/Records.h"
#include "ui/editors/EditorWindow.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QStatusBar;
class QTimeEdit;

namespace z102::ui {

class EntryController;
class SendListModel;
class SendListTable;

// Compares a working header with the stored one: the 252 header bytes count except the focus
// index and the fields that belong to the running program and the link engine (next-due tick,
// send state, sends counter, answer type, the editor token, and the data row and qualifier value
// that the sender fills from the row it sends).
bool SeLiKopfGleich(const core::T_SeTeKopf& work, const core::T_SeTeKopf& stored);

class TfmSeLi final : public EditorWindow {
public:
    // Opens on list n (1..12) of SeLiTab: the stored list becomes idle, the working copy is taken.
    TfmSeLi(int n, QWidget* mainWindow);
    ~TfmSeLi() override;

    // ---- working copy and form
    void SeLiToForm();
    void FormToSeLi();
    // FormToSeLi, then true when the working copy equals the stored list (header by
    // SeLiKopfGleich, then the 3000 rows byte for byte).
    bool Unchanged() override;
    // Stores the working copy into SeLiTab (setelisav when it changed); the stored list is idle
    // afterwards.
    void SeLiStore();
    // Ends cell editing (storing the cell) and checks every entry field; false when one is
    // refused (it is marked and takes the focus).
    bool SeLiValidate();
    // Row n becomes the active row in column 1; the table is repainted.
    void SeLiZeileWaehlen(int n);
    // One completed cycle of the list sent from this editor.
    void SeLiWmFortschritt();
    // The token the stored list holds while this editor follows its sending.
    std::uint32_t Token() const { return token_; }
    core::T_SeLi& Buf() { return buf_; }

    // ---- handlers
    void cbAnstChange();
    void sfSendExit();
    void sfCAExit();
    void btnOKClick();
    void btnSendClick();
    void btnAbbrClick();
    void btnHelpClick();
    // Esc: ends cell editing, then closes when nothing changed or the user confirms.
    void EscKey();
    // F12 or the right mouse button in the type or cause column: the pick list for the active row.
    void tbObjUserCommand();
    void tbObjClipboardCopy();
    void tbObjClipboardCut();
    void tbObjClipboardPaste();
    // Enables the items of the edit menu for the state of the table and the clipboard.
    void pmEditPopup();
    void miLoadClick();
    void miSaveClick();
    // The context menu of the table at a screen position (pick list or edit menu).
    void TableMenu(QPoint global);
    // Window width changes since the stored editor width go to the type column (not below 100).
    void SeLiBreiteAnpassen();
    // The status-bar hint of the table's current cell.
    void ShowColumnHint();

    // ---- what tests replace
    // The pick list (ShowTypWahl).
    std::function<int(int x, int y, int kind, int count, core::T_SeLiEl& element)> pickList;
    // The open (save false) or save dialog: true and the file when the user chose one.
    std::function<bool(bool save, const QString& title, const QString& defaultName, QString& file)> fileDialog;

    // ---- controls
    QLineEdit* sfBez = nullptr;
    QComboBox* cbAnst = nullptr;
    QLineEdit* sfTypN = nullptr;
    QLineEdit* sfSend = nullptr;
    QLineEdit* sfAnzT = nullptr;
    QLineEdit* sfAnzO = nullptr;
    QLineEdit* sfWZt = nullptr;
    QComboBox* cbLA = nullptr;
    QLineEdit* sfCA = nullptr;
    QLineEdit* sfListN = nullptr;
    QLabel* lblDatum = nullptr;
    QDateEdit* edDatum = nullptr;
    QTimeEdit* edZeit = nullptr;
    QListWidget* chlbTisIv = nullptr;
    QLabel* lblEti = nullptr;
    QLineEdit* sfEti = nullptr;
    QLabel* lblPti = nullptr;
    QLineEdit* sfPti = nullptr;
    SendListTable* tbObj = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrSeLi = nullptr;
    QMenu* pmEdit = nullptr;
    QAction* miCut = nullptr;
    QAction* miCopy = nullptr;
    QAction* miPaste = nullptr;
    QMenu* pmLoadSave = nullptr;
    QAction* miLoad = nullptr;
    QAction* miSave = nullptr;
    SendListModel* Model() const { return model_; }
    EntryController* Controller() const { return ctrl_; }
    // The header's row pitch (distance of the first two rows).
    int RowPitch() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ApplyTexts();
    // Places the header rows: the link-address row only when the channel offers a choice; the
    // rows below it move up when it is hidden.
    void LayoutHeader();
    // FormResize: buttons at the foot, the table down to them.
    void LayoutFoot();
    void FillLaCombo();
    bool OwnWidget(const QObject* o) const;
    void ShowMessage(const std::string& text);

    core::T_SeLi buf_{};           // the working copy
    std::uint32_t token_ = 0;
    SendListModel* model_ = nullptr;
    EntryController* ctrl_ = nullptr;
    int tableTop_ = 0;
    bool firstShow_ = true;
    bool layoutReady_ = false;
    int designWidth_ = 0;          // the form's width before the stored width was applied
    int widthAtOpen_ = 0;          // the stored editor width after opening
    // What the date, time, common-address and name fields showed: a field the user did not
    // change leaves its value in the working copy as it was (no rounding, no clamping).
    QString shownCa_;
    QString shownBez_;
    qint64 shownDate_ = 0;
    int shownTimeMs_ = 0;
};

}  // namespace z102::ui
