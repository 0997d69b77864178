#pragma once
// Small parts of the main window: the lamp buttons of the channels, the pictures of the state
// buttons, and the recent-file list shown at the end of the File menu.

#include <QIcon>
#include <QObject>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/Lamp.h"

class QMenu;
class QAction;

namespace z102::ui {

// A lamp of the tool bar: image 0 receive dark, 1 receive lit, 2 transmit dark, 3 transmit lit.
class LampButton final : public QToolButton, public platform::Lamp {
public:
    LampButton(int imageIndex, QWidget* parent);
    int ImageIndex() const override { return index_; }
    void SetImageIndex(int index) override;

private:
    int index_ = 0;  // the image index shown
};

// Pictures of the state buttons: 0 offline, 1 online, 2 log view, 3 online view. Each picture is
// drawn once (after the application object exists) and shared, as are the lamps' pictures.
const QIcon& ButtonImage(int index);
// The lamp pictures by image index: 0 receive dark, 1 receive lit, 2 transmit dark, 3 transmit lit.
const QIcon& LampImage(int index);

// The recent files: at most six names, newest first, shown in a menu after a given action.
class RecentFiles final : public QObject {
public:
    static constexpr int kMax = 6;
    RecentFiles(QMenu* menu, std::function<void(const std::string&)> chosen);

    // Puts name on top (an entry of the same name moves there); the oldest falls off.
    void Add(const std::string& name);
    void Remove(const std::string& name);
    void Clear();
    const std::vector<std::string>& Names() const { return names_; }

private:
    void Rebuild();

    QMenu* menu_;  // the File menu
    std::function<void(const std::string&)> chosen_;  // runs with the name of the entry chosen
    std::vector<std::string> names_;  // newest first
    std::vector<QAction*> actions_;  // the menu entries of names_
};

// Command-line and menu file names are kept absolute and normalised, so that a later change of the
// working folder or a comparison with another name cannot take a different file.
std::string AbsoluteName(const std::string& name);

// Fills NameTab from a type-name file: lines 0..255, "number;name;" with the program's separator.
void LoadNameTab(const std::string& fileName);

}  // namespace z102::ui
