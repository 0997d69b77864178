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
#include <initializer_list>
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
    // The working copy into the controls (also after a list file was loaded).
    void SeLiToForm();
    // The controls into the working copy.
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
    // A new trigger: the parameter field becomes the trigger parameter or the minute.
    void cbAnstChange();
    // A new sender: channel code and link-address list follow.
    void sfSendExit();
    // A changed common address into the working copy; the field shows it with its name.
    void sfCAExit();
    // Stores the list when valid and closes.
    void btnOKClick();
    // Stores the list when valid and asks for it to be sent from the row under the cursor.
    void btnSendClick();
    // Closes without storing.
    void btnAbbrClick();
    // The editor's help page.
    void btnHelpClick();
    // Esc: ends cell editing, then closes when nothing changed or the user confirms.
    void EscKey();
    // F12 or the right mouse button in the type or cause column: the pick list for the active row.
    void tbObjUserCommand();
    // The selected rows to the clipboard.
    void tbObjClipboardCopy();
    // The selected rows to the clipboard; the rows below move up.
    void tbObjClipboardCut();
    // The rows on the clipboard into the list at the active row.
    void tbObjClipboardPaste();
    // Enables the items of the edit menu for the state of the table and the clipboard.
    void pmEditPopup();
    // Loads a send-list file into the working copy.
    void miLoadClick();
    // Saves the list as a send-list file.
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
    QLineEdit* sfBez = nullptr;        // name
    QComboBox* cbAnst = nullptr;       // trigger 0..12
    QLineEdit* sfTypN = nullptr;       // trigger parameter, or the minute of triggers 11 and 12
    QLineEdit* sfSend = nullptr;       // sender 1 or 2 (channel code / 2)
    QLineEdit* sfAnzT = nullptr;       // repeat count, 0 = endless
    QLineEdit* sfAnzO = nullptr;       // rows per cycle, 0 = all active rows
    QLineEdit* sfWZt = nullptr;        // repeat interval in ms
    QComboBox* cbLA = nullptr;         // link address of the channel
    QLineEdit* sfCA = nullptr;         // common address with its name
    QLineEdit* sfListN = nullptr;      // record address 0..255
    QLabel* lblDatum = nullptr;        // time tag:
    QDateEdit* edDatum = nullptr;      // date
    QTimeEdit* edZeit = nullptr;       // time of day
    QListWidget* chlbTisIv = nullptr;  // flags TIS, IV, SU
    QLabel* lblEti = nullptr;
    QLineEdit* sfEti = nullptr;        // ETI 0..3
    QLabel* lblPti = nullptr;
    QLineEdit* sfPti = nullptr;        // PTI 0..3
    SendListTable* tbObj = nullptr;    // the 3000 rows
    QPushButton* btnSend = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrSeLi = nullptr;    // hint of the control or table column that has the focus
    QMenu* pmEdit = nullptr;           // the table's edit menu: cut, copy, paste
    QAction* miCut = nullptr;
    QAction* miCopy = nullptr;
    QAction* miPaste = nullptr;
    QMenu* pmLoadSave = nullptr;       // load / save a send-list file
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
    // The header's labels and the time tag's flags take the width their texts need: what stands
    // right of them moves right by as much (the form grows with them).
    void FitHeaderToTexts();
    // The trigger box as wide as its entries, within the room the editor leaves right of the
    // header's second column; timeRow: the controls of the time-tag row, which stay.
    void WidenTriggerBox(std::initializer_list<QWidget*> timeRow);
    // The width the header rows need: their rightmost field and the margin.
    int HeaderWidth() const;
    // Places the header rows: the link-address row only when the channel offers a choice; the
    // rows below it move up when it is hidden.
    void LayoutHeader();
    // FormResize: buttons at the foot, the table down to them.
    void LayoutFoot();
    bool OwnWidget(const QObject* o) const;
    void ShowMessage(const std::string& text);

    core::T_SeLi buf_{};        // the working copy
    std::uint32_t token_ = 0;   // held by the stored list while this editor follows its sending
    SendListModel* model_ = nullptr;
    EntryController* ctrl_ = nullptr;
    int tableTop_ = 0;          // top of the table below the header rows
    bool firstShow_ = true;     // the stored editor width is applied at the first show
    bool layoutReady_ = false;  // the controls are placed (resizing may lay them out)
    int designWidth_ = 0;       // the form's width before the stored width was applied
    int headerWidth_ = 0;       // the width the header rows need
    int widthAtOpen_ = 0;       // the stored editor width after opening
    // What the date, time, common-address and name fields showed: a field the user did not
    // change leaves its value in the working copy as it was (no rounding, no clamping).
    QString shownCa_;
    QString shownBez_;
    qint64 shownDate_ = 0;
    int shownTimeMs_ = 0;
};

}  // namespace z102::ui
