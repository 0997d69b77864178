#pragma once
// The channel parameters dialog: the operating parameters bp of one channel record.
//
// Contract with the main window: the dialog works on the live channel record. On OK it writes
// every value it shows into the record's bp itself (baud always matching BaudI) and the result
// is 1. When it opens it may already force the FT1.2 line format (even parity, 8 data bits,
// 1 stop bit, a maximum frame length of at least 24) into bp; that change stays on Cancel.
// Nothing else of the record is written unless the user confirms with OK.
//
// Port entries: entry n of the port list is program text 1207 followed by n, "none" (program
// text 1206) for 0. An entry is read back by skipping leading blanks and, when the text then
// begins with the non-blank part of text 1207 (in any case), that prefix; what remains must be a
// whole number in the program's integer syntax. So "7", " 7", "COM7" and "com 7" all mean
// COM 7 whatever text 1207 holds, and "x" means no port.

#include <QDialog>
#include <QString>
#include <string>

#include "core/Records.h"

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace z102::ui {

class EntryController;

// Entry text of port n: program text 1206 for 0, else program text 1207 followed by n.
std::string ComPortText(int n);
// A port entry read back as a whole number (see above); 0 when it is not one.
int PortTextNr(const QString& text);
// The combo's text read as a port entry.
int ComboPortNr(const QComboBox* combo);
// The port list of a channel: no port, then the ports present (AllgVar.ComNr / AnzCom) except
// the other channel's; selected is the channel's own port, or its entry added after the list
// when it lies beyond the scanned range (above 255). Each port entry carries the device it
// stands for as its tool tip.
void FillComCombo(const core::T_ComVar& channel, QComboBox* combo);
// The proposed reply time-out in ms for a function, baud rate and frame length (half to even):
// a frame of tlg characters plus 7 at 11 bits each, and 100 ms; for text lines one character
// time and 2 ms. 0 when the baud rate is not positive.
int ProposedTimeOut(int fkt, int baud, int tlg);

class TfmCom final : public QDialog {
public:
    // Prepares the dialog for the channel (forcing the line format where due); mainWindow
    // places it (may be nullptr).
    TfmCom(core::T_ComVar& channel, QWidget* mainWindow);

    // OK: closes with result 1 when every field is valid, else shows the page of the first invalid one.
    void bbtnOKClick();
    // The dialog's help page.
    void btnHelpClick();
    // Line format rule, labels by function, the time-out proposal (once, while preparing).
    void SetComFormat();
    // The reply time-out proposal into edTimeOut (on a change of the baud rate or frame length).
    void GetTimeOut();
    // Leaving the port combo: its text becomes the entry of the number it holds.
    void cbComExit();
    // Leaving the modem-line list clears its selection.
    void chlbAendExit();
    // The link-address list: true when every number typed is taken.
    bool sfLinkAdrUserValidation(const QString& text) const;
    // The device behind the port the combo shows ("" for no port).
    QString PortDevice() const;

    QTabWidget* pgctrlCom = nullptr;      // the two pages
    QWidget* tabshPage1 = nullptr;        // the protocol: role, link addresses, replies, modem lines
    QWidget* tabshPage2 = nullptr;        // the line: comment, COM port, line format, timing, RTS
    QComboBox* cbFktn = nullptr;          // fkt: role of the channel
    QLineEdit* sfLinkAdr = nullptr;       // la: the link addresses, separated by blanks
    QLineEdit* edZyZtV = nullptr;         // zztpoll: poll interval in ms
    QComboBox* cbVwE5 = nullptr;          // vwe5: use of the single character E5
    QComboBox* cbBefCon = nullptr;        // bcon: use of stored replies
    QComboBox* cbSpikes = nullptr;        // spik: short bad frames left out of the log
    QLabel* lblAend = nullptr;
    QListWidget* chlbAend = nullptr;      // paend: modem lines DCD, DSR, CTS whose change is logged
    QLineEdit* sfLogText = nullptr;       // logtxt: comment logged when the port opens
    QComboBox* cbCom = nullptr;           // cnr: COM number, 0 none
    QLabel* lblComDev = nullptr;          // the device behind the chosen port
    QComboBox* cbBaud = nullptr;          // BaudI: baud rate by index
    QComboBox* cbPari = nullptr;          // pari: none, odd, even, mark, space
    QComboBox* cbData = nullptr;          // data bits 5..8
    QComboBox* cbStop = nullptr;          // stop bits 1, 2
    QLineEdit* edTeLg = nullptr;          // tlg: maximum frame length
    QLineEdit* edTimeOut = nullptr;       // qzt: reply time-out in ms
    QLineEdit* edWiedH = nullptr;         // wh: repetitions
    QLineEdit* edSVerz = nullptr;         // sverz: send delay in ms
    QComboBox* cbFRts = nullptr;          // rts: RTS/DTR mode
    QLineEdit* edTVor = nullptr;          // tv: RTS lead time in ms
    QLineEdit* edTNach = nullptr;         // tn: RTS hold time in ms
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbarEmSe = nullptr;      // hint of the control that has the focus
    EntryController* ctrlEmSe = nullptr;  // checks every entry field before OK

protected:
    // Result 1 takes the typed port and stores every field into the channel record.
    void done(int r) override;
    // Esc: as Cancel.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Store();
    void ShowPortDevice();
    // The width the device's path may take: what the screen leaves beside the rest of the dialog.
    int DeviceRoom() const;

    core::T_ComVar& ComEdit;  // the channel record being edited
    QWidget* mainWindow_;
};

// Runs the dialog modally on the channel record; 1 when the user confirmed with OK.
int ComExec(core::T_ComVar& channel, QWidget* mainWindow);

}  // namespace z102::ui
