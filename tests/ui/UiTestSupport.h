#pragma once
// What the window tests share: a fresh start of the program's records with the English program
// texts of the source tree, as the program loads them, a test fixture that adds an empty data
// folder of the test's own, and the ways out of a dialog.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <string>

#include "core/Texts.h"
#include "core/Records.h"

namespace z102::uitest {

// Fresh records (defaults), then the English texts; a test fails when they cannot be read.
inline void FreshStartEnglish() {
    core::Z2DatInit();
    core::AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
    const core::TextLoadResult texts = core::ReadProgramTexts(1);
    ASSERT_EQ(texts.error, 0);
    core::AllgVar.TxtList = texts.texts;
    core::TxtNachLaden();
}

// A fresh start (FreshStartEnglish) whose data folder is a new, empty temporary folder, removed
// after the test. A fixture built on it calls its SetUp first and returns on a fatal failure.
class FreshDataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        data_ = dir_.path().toStdString() + "/";
        FreshStartEnglish();
        if (HasFatalFailure()) return;
        core::AllgVar.DataDir = data_;
    }

    std::string data_;  // the data folder, with its closing '/'

private:
    QTemporaryDir dir_;
};

// The ways out of a dialog other than OK: its Cancel button, Esc, its window's close box.
enum class Leave { CancelButton, Esc, CloseBox };
inline constexpr Leave kLeaveWays[] = {Leave::CancelButton, Leave::Esc, Leave::CloseBox};
inline const char* Name(Leave way) {
    return way == Leave::CancelButton ? "Cancel" : way == Leave::Esc ? "Esc" : "close box";
}
inline void LeaveBy(QDialog& dlg, QAbstractButton& cancel, Leave way) {
    switch (way) {
        case Leave::CancelButton:
            cancel.click();
            break;
        case Leave::Esc: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &esc);
            break;
        }
        case Leave::CloseBox:
            dlg.show();
            dlg.close();
            break;
    }
}

}  // namespace z102::uitest
