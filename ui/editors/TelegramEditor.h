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
extern std::uint32_t SeTeStartTick;  // AllgVar.Tick + 3 at opening

// Layout class of type position pos (0-based in the editor's type list): 0 no rows, 1 single
// point, 2 integrated totals, 3..10 the other rows, 11 raw bytes. Outside the table: 0.
int SeTeTypKl(int pos);
inline constexpr int kKlasseRoh = 11;

// True when the two telegrams are equal over all their bytes except the focus index, the next due
// tick and the send state (a is the working copy, b the stored telegram).
bool SeTeGleich(const core::T_SeTe& a, const core::T_SeTe& b);

// Before the working copy is compared with the stored telegram or stored over it: it takes the
// stored telegram's run-time state (sends done, next frame line, next due tick, send state, answer
// type), and each value the link engine steps on its own (the value and sequence number of
// integrated totals, the repeat count of a frame list) where the working copy still holds what the
// editor read from the stored telegram (base). So storing neither loses nor repeats what the
// engine did while the editor was open, and an edit of the user always wins.
void SeTeStandUebernehmen(core::T_SeTe& buf, const core::T_SeTe& base, const core::T_SeTe& stored);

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
    void SeTeToForm();
    void FormToSeTe();
    bool SeTeUnveraendert();
    bool SeTeValid();
    void SeTeSpeichern();

    // ---- the rows of a layout class
    void ShowTypFelder(int pos, int top, bool show);
    int Zeile0() const { return zeile0_; }     // top of the first variable row
    int ZeilenSchritt() const { return row_; }  // the row step

    // ---- change handlers (also what leaving the control does)
    void cbAnstChange();
    void cbTypExit();
    void cbUrsExit();
    void sfSendExit();
    void sfCAExit();
    void sfDataOnExit();
    void chlbQuaExit();
    // Steps the data value (dir +1 up, -1 down) / the object address field.
    void udDataClick(int dir);
    void udOAClick(int dir);
    // The pick list of types (kind 1) or causes (kind 2) beside the combo box.
    void TypWahl(int kind);

    // ---- buttons, keys, menu
    void btnSendClick();
    void btnOKClick();
    void btnAbbrClick();
    void btnHelpClick();
    // Esc: close when unchanged or the user agrees to discard; the key is used either way.
    void EscKey();
    // Shift+F10 released: the load/save menu, once the keys that opened the editor are up.
    void ShiftF10Up();
    void miSaveClick();
    void miLoadClick();
    // The open or save dialog for a telegram file (title, default name, folder); returns the file
    // chosen or an empty string. Tests replace it.
    std::function<QString(bool save)> fileDialog;
    QString SeDialogExec(bool save);
    // A text for the status bar: the hint of the control that has the focus.
    void SetHinweis(QWidget* control);

    // ---- controls
    QLineEdit* sfBez = nullptr;
    QComboBox* cbAnst = nullptr;
    QLineEdit* sfTypN = nullptr;
    QLineEdit* sfSend = nullptr;
    QLineEdit* sfAnzT = nullptr;
    QLineEdit* sfWZt = nullptr;
    QComboBox* cbLA = nullptr;
    QComboBox* cbTyp = nullptr;
    QComboBox* cbUrs = nullptr;
    QListWidget* chlbTestNeg = nullptr;
    QLineEdit* sfCA = nullptr;
    QLineEdit* sfListN = nullptr;
    QLineEdit* sfOA = nullptr;
    UpDownButtons* udOA = nullptr;
    QLabel* lblData = nullptr;
    QLineEdit* sfData = nullptr;
    UpDownButtons* udData = nullptr;
    QLineEdit* sfQua = nullptr;
    QListWidget* chlbQua = nullptr;
    QLabel* lblQua = nullptr;
    QLabel* lblDatum = nullptr;
    QDateEdit* edDatum = nullptr;
    QTimeEdit* edZeit = nullptr;
    QLabel* lblZeitKenn = nullptr;
    QListWidget* chlbTisIv = nullptr;
    QLabel* lblEti = nullptr;
    QLineEdit* sfEti = nullptr;
    QLabel* lblPti = nullptr;
    QLineEdit* sfPti = nullptr;
    QLabel* lblDatum2 = nullptr;
    QDateEdit* edDatum2 = nullptr;
    QTimeEdit* edZeit2 = nullptr;
    QLabel* lblZeitKenn2 = nullptr;
    QListWidget* chlbTisIv2 = nullptr;
    QLabel* lblEti2 = nullptr;
    QLineEdit* sfEti2 = nullptr;
    QLabel* lblPti2 = nullptr;
    QLineEdit* sfPti2 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrSeTe = nullptr;
    QMenu* pmLoadSave = nullptr;
    EntryController* entry = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct ZeitCtrls {
        QLabel* lblDatum;
        QDateEdit* datum;
        QTimeEdit* zeit;
        QLabel* lblKenn;
        QListWidget* flags;
        QLabel* lblEti;
        QLineEdit* eti;
        QLabel* lblPti;
        QLineEdit* pti;
    };
    void FormCreate();
    void CreateControls();
    void PlaceFixedRows();
    void ShowOA(int top, bool show, int klasse);
    void ShowData(int top, bool show);
    void ShowQua(int top, bool show, int klasse);
    void ShowZeit(const ZeitCtrls& z, const core::T_SeZeit& tag, int top, bool show);
    void ShowAsduFelder(bool show);
    void ShowMemo(int pos, bool show);
    void TabOrderNeu(int klasse);
    void ZeitToForm(const ZeitCtrls& z, const core::T_SeZeit& tag);
    void FormToZeit(const ZeitCtrls& z, core::T_SeZeit& tag);
    void DataToForm();
    void LaComboFuellen();
    void Reload();
    bool ControlExit(QWidget* w, QEvent* e);
    // The keys the form sees before its controls; true when the key was used here.
    bool FormKey(QWidget* w, QKeyEvent* ke);
    int ShownClass() const { return SeTeTypKl(SeTeTypPos); }
    ZeitCtrls Zeit1() const;
    ZeitCtrls Zeit2() const;

    int row_ = 27;
    int zeile0_ = 0;
    int caWidth_ = 0;
    int oaLeft_ = 0;
    int memoLeft_ = 0;
    bool created_ = false;
    core::T_SeTe base_{};  // the stored telegram as the editor last read it
};

}  // namespace z102::ui
