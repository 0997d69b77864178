#pragma once
// The telegram editor: the non-modal window in which the user composes one of the 12 send
// telegrams on a working copy (name, trigger, repetition, channel and station, type and cause,
// the rows its type needs, or the bytes of a raw kind), sends it, stores it, and loads and saves
// it as a telegram file.
//
// One editor at a time (see EditorWindow.h). The working copy SeTeBuf stays in memory after the
// editor closes; the stored telegram SeTeTab[SeTeNr] is touched only by opening (its send state
// becomes idle), comparing and storing.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Records.h"
#include "ui/editors/EditorWindow.h"

class QComboBox;
class QKeyEvent;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimeEdit;
class QResizeEvent;
class QToolButton;

namespace z102::ui {

class EntryController;

// ---- the editor's state (one editor at a time)
extern int SeTeNr;                   // telegram 1..12 being edited
extern core::T_SeTe SeTeBuf;         // the working copy
extern int SeTeTypPos;               // type position (0-based) whose rows the form shows
// SeTeTypPos while the form shows the telegram's own type, one the list does not hold: its entry
// stands after the types of the list. A text line shows its line, frames from a file the file's
// name; a type no frame can be built of is shown refused and has no rows.
inline constexpr int kTypPosOwn = -1;
extern std::uint32_t SeTeStartTick;  // AllgVar.Tick + 3 at opening

// Layout class of type position pos (0-based in the editor's type list): 0 no rows, 1 single
// point, 2 integrated totals, 3..10 the other rows, 11 raw bytes. Outside the table: 0.
int SeTeTypKl(int pos);
inline constexpr int kClassRaw = 11;

// True when the two telegrams are equal over all their bytes except the focus index, the next due
// tick and the send state (a is the working copy, b the stored telegram).
bool SeTeGleich(const core::T_SeTe& a, const core::T_SeTe& b);

// Before the working copy is compared with the stored telegram or stored over it: it takes the
// stored telegram's run-time state (sends done, next frame line, next due tick, send state, answer
// type), and each value the link engine steps on its own (the value and sequence number of
// integrated totals, the repeat count of a frame list) where the working copy still holds what the
// editor read from the stored telegram (base). So storing neither loses nor repeats what the
// engine did while the editor was open, and an edit of the user always wins.
void TakeEngineState(core::T_SeTe& buf, const core::T_SeTe& base, const core::T_SeTe& stored);

// The type list: the entries of type positions 1..AllgVar.maxpicktyp.
void FillTypCombo(QComboBox* combo);
// The causes allowed at type position pos; the header's cause becomes one of them (its own, else
// 3, else the first). An empty cause string leaves the list empty and the cause as it was.
void FillUrsCombo(QComboBox* combo, int pos, core::T_SeTeKopf& k);

// A small pair of arrow buttons beside an entry field (up adds, down subtracts); takes no focus.
class UpDownButtons final : public QWidget {
public:
    explicit UpDownButtons(QWidget* parent);
    std::function<void(int dir)> onStep;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class TfmSeTe final : public EditorWindow {
public:
    // Opens the editor on telegram n (1..12): its stored send state becomes idle, the working copy
    // a copy of it. The caller (the main window) keeps and shows it.
    TfmSeTe(int n, QWidget* mainWindow);
    ~TfmSeTe() override;

    bool Unchanged() override { return SeTeUnveraendert(); }

    // ---- record and form
    // The working copy into the controls.
    void SeTeToForm();
    // The controls into the working copy (fields the user did not change keep their values).
    void FormToSeTe();
    // FormToSeTe, then true when the working copy equals the stored telegram.
    bool SeTeUnveraendert();
    // Commits the type and cause lists, then checks every entry field; true when all are valid.
    bool SeTeValid();
    // Stores the working copy as telegram SeTeNr (marks the parameter file changed when it differs).
    void SeTeSpeichern();

    // ---- the rows of a layout class
    // Shows (or hides) the rows of type position pos's layout class from top; the buttons go last.
    void ShowTypFelder(int pos, int top, bool show);
    int FirstRowTop() const { return firstRowTop_; }  // top of the first variable row
    int RowStep() const { return row_; }              // the row step

    // ---- change handlers (also what leaving the control does)
    // A new trigger: the parameter field becomes the trigger parameter or the minute.
    void cbAnstChange();
    // A new type: the cause list and the rows of its layout class follow. The focus then goes to
    // the first control after the type list when the user moves on from it (onward: Tab, Enter, a
    // type picked from the pick list) or when the control it was on or going to is one the new
    // type does not show.
    void cbTypExit(bool onward = false);
    // The cause chosen from the list into the working copy.
    void cbUrsExit();
    // A new sender: channel code and link-address list follow.
    void sfSendExit();
    // Rewrites the common address field with the address's name.
    void sfCAExit();
    // Rewrites the data value field in the type's value format.
    void sfDataOnExit();
    // The qualifier bits IV, CA, CY into the working copy.
    void chlbQuaExit();
    // Steps the data value (dir +1 up, -1 down) / the object address field.
    void udDataClick(int dir);
    void udOAClick(int dir);
    // The pick list of types (kind 1) or causes (kind 2) beside the combo box.
    void OpenPickList(int kind);

    // ---- buttons, keys, menu
    // Stores the telegram when valid, then asks for it to be sent.
    void btnSendClick();
    // Stores the telegram when valid and closes.
    void btnOKClick();
    // Closes without storing.
    void btnAbbrClick();
    // The editor's help page.
    void btnHelpClick();
    // Esc: close when unchanged or the user agrees to discard; the key is used either way.
    void EscKey();
    // Shift+F10 released: the load/save menu, once the keys that opened the editor are up.
    void ShiftF10Up();
    // Saves the telegram as a telegram file.
    void miSaveClick();
    // Loads a telegram file into the working copy.
    void miLoadClick();
    // The open or save dialog for a telegram file (title, default name, folder); returns the file
    // chosen or an empty string. Tests replace it.
    std::function<QString(bool save)> fileDialog;
    QString SeDialogExec(bool save);
    // A text for the status bar: the hint of the control that has the focus.
    void SetHinweis(QWidget* control);

    // ---- controls
    QLineEdit* sfBez = nullptr;          // name
    QComboBox* cbAnst = nullptr;         // trigger 0..12
    QLineEdit* sfTypN = nullptr;         // trigger parameter, or the minute of triggers 11 and 12
    QLineEdit* sfSend = nullptr;         // sender 1 or 2 (channel code / 2)
    QLineEdit* sfAnzT = nullptr;         // repeat count, 0 = endless
    QLineEdit* sfWZt = nullptr;          // repeat interval in ms
    QComboBox* cbLA = nullptr;           // link address of the channel
    QComboBox* cbTyp = nullptr;          // type identification
    QComboBox* cbUrs = nullptr;          // cause of transmission
    QListWidget* chlbTestNeg = nullptr;  // test and negative bits of the cause byte
    QLineEdit* sfCA = nullptr;           // common address with its name
    QLineEdit* sfListN = nullptr;        // record address 0..255
    QLineEdit* sfOA = nullptr;           // object address 0..255
    UpDownButtons* udOA = nullptr;       // steps the object address
    QLabel* lblData = nullptr;           // caption of the data value with its unit
    QLineEdit* sfData = nullptr;         // data value in the type's value format
    UpDownButtons* udData = nullptr;     // steps the data value
    QLineEdit* sfQua = nullptr;          // qualifier value (the qualifier byte in type 1)
    QListWidget* chlbQua = nullptr;      // qualifier bits IV, CA, CY
    QLabel* lblQua = nullptr;            // caption or hint of the qualifier
    QLabel* lblDatum = nullptr;          // caption of time tag 1
    QDateEdit* edDatum = nullptr;        // date
    QTimeEdit* edZeit = nullptr;         // time of day
    QLabel* lblZeitKenn = nullptr;       // caption of the flags
    QListWidget* chlbTisIv = nullptr;    // flags TIS, IV, SU
    QLabel* lblEti = nullptr;            // caption of ETI
    QLineEdit* sfEti = nullptr;          // ETI 0..3
    QLabel* lblPti = nullptr;            // caption of PTI
    QLineEdit* sfPti = nullptr;          // PTI 0..3
    QLabel* lblDatum2 = nullptr;         // caption of time tag 2 (the same controls as time tag 1)
    QDateEdit* edDatum2 = nullptr;       // date
    QTimeEdit* edZeit2 = nullptr;        // time of day
    QLabel* lblZeitKenn2 = nullptr;      // caption of the flags
    QListWidget* chlbTisIv2 = nullptr;   // flags TIS, IV, SU
    QLabel* lblEti2 = nullptr;           // caption of ETI
    QLineEdit* sfEti2 = nullptr;         // ETI 0..3
    QLabel* lblPti2 = nullptr;           // caption of PTI
    QLineEdit* sfPti2 = nullptr;         // PTI 0..3
    QPlainTextEdit* Memo = nullptr;      // the bytes of the raw kinds 128..131, the line of a text line
    QLineEdit* sfDatei = nullptr;        // the frame file of a telegram of frames from a file (read only)
    QPushButton* btnSend = nullptr;      // stores and sends
    QPushButton* btnOK = nullptr;        // stores and closes
    QPushButton* btnAbbr = nullptr;      // closes without storing
    QPushButton* btnHelp = nullptr;      // the help page
    QStatusBar* stbrSeTe = nullptr;      // hint of the control that has the focus, on two lines
    QMenu* pmLoadSave = nullptr;         // load / save a telegram file (Shift+F10)
    EntryController* entry = nullptr;    // checks every entry field before storing

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The controls of one time tag (time tag 1 or 2).
    struct TimeTagCtrls {
        QLabel* lblDate;     // caption of the date row
        QDateEdit* date;     // date
        QTimeEdit* time;     // time of day
        QLabel* lblFlags;    // caption of the flags
        QListWidget* flags;  // TIS, IV, SU
        QLabel* lblEti;
        QLineEdit* eti;      // ETI 0..3
        QLabel* lblPti;
        QLineEdit* pti;      // PTI 0..3
    };
    void FormCreate();
    void CreateControls();
    // Widens the label column to its widest label and the type box to its widest type, and the
    // form with them, so that both show their texts whole in either language.
    void FitToTexts();
    void PlaceFixedRows();
    void ShowOA(int top, bool show, int layoutClass);
    void ShowData(int top, bool show);
    void ShowQua(int top, bool show, int layoutClass);
    void ShowTimeTag(const TimeTagCtrls& z, const core::T_SeZeit& tag, int top, bool show);
    void ShowAsduFelder(bool show);
    void ShowMemo(int pos, bool show);
    // The tab order of all controls, one for every layout class (hidden controls are passed over).
    void RebuildTabOrder();
    // The type list's entry of the telegram's own type, after the list's types, with its own
    // cause as the only cause, refused when no frame can be built of it; or (own false) no such
    // entry.
    void ShowTypOwn(bool own);
    // p is the entry of the telegram's own type (beyond the list's types).
    static bool IsOwnEntry(int p);
    // The rows of the telegram's own type: the line of a text line in the memo, the name of the
    // frame file; neither has the ASDU header rows. Hiding them brings those back.
    void ShowOwnFelder(bool show);
    // Places the memo over the cause row and everything below it, editable, or hides it.
    void PlaceMemo(bool show);
    void TimeTagToForm(const TimeTagCtrls& z, const core::T_SeZeit& tag);
    void FormToTimeTag(const TimeTagCtrls& z, core::T_SeZeit& tag);
    void DataToForm();
    // The type at position p of the type list into the working copy and the form (cbTypExit).
    void ChangeType(int p);
    void Reload();
    bool ControlExit(QWidget* w, QEvent* e);
    // The keys the form sees before its controls; true when the key was used here.
    bool FormKey(QWidget* w, QKeyEvent* ke);
    int ShownClass() const { return SeTeTypKl(SeTeTypPos); }
    TimeTagCtrls TimeTag1() const;
    TimeTagCtrls TimeTag2() const;

    int row_ = 27;          // the row pitch in pixels
    int firstRowTop_ = 0;   // top of the first variable row
    int caWidth_ = 0;       // width of the common-address field
    int oaLeft_ = 0;        // left edge of the object-address field
    int memoLeft_ = 0;      // left edge of the memo
    int formWidth_ = 0;     // the form's width: the design's, widened for its texts
    bool created_ = false;  // the editor is fully built (the memo may take the focus)
    core::T_SeTe base_{};   // the stored telegram as the editor last read it
};

}  // namespace z102::ui
