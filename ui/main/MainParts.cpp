// Small parts of the main window: lamp buttons, state-button pictures and the recent-file list.
#include "ui/main/MainParts.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <array>
#include <filesystem>

#include "core/Encoding.h"
#include "core/TypeNameFile.h"
#include "core/TextHelpers.h"
#include "core/Records.h"

namespace z102::ui {

namespace {

QPixmap Round(QColor fill, QColor rim) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rim, 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pm;
}

QIcon DrawLamp(int index) {
    switch (index) {
        case 1: return QIcon(Round(QColor(0, 220, 0), QColor(0, 90, 0)));
        case 2: return QIcon(Round(QColor(110, 40, 40), QColor(60, 20, 20)));
        case 3: return QIcon(Round(QColor(255, 60, 40), QColor(120, 20, 10)));
        default: return QIcon(Round(QColor(30, 80, 30), QColor(20, 50, 20)));
    }
}

QIcon DrawButton(int index) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case 0:  // offline: an open plug
        case 1: {  // online: a closed one, green
            p.setPen(QPen(index == 1 ? QColor(0, 140, 0) : QColor(90, 90, 90), 2));
            p.drawLine(2, 10, index == 1 ? 18 : 8, 10);
            if (index == 0) p.drawLine(12, 10, 18, 10);
            p.setBrush(index == 1 ? QColor(0, 200, 0) : QColor(200, 200, 200));
            p.drawRect(QRectF(6.5, 5.5, 4, 9));
            if (index == 0) p.drawRect(QRectF(11.5, 5.5, 4, 9));
            break;
        }
        case 2:  // log view: a page with lines
        default: {  // online view: a screen
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(index == 2 ? QColor(255, 255, 240) : QColor(220, 235, 255));
            p.drawRect(QRectF(3.5, 2.5, 13, 15));
            for (int y = 6; y <= 14; y += 3) p.drawLine(6, y, 14, y);
            break;
        }
    }
    return QIcon(pm);
}

// The four lamp pictures and the four button pictures, each drawn once and then shared by every
// button that shows it: a lamp changes many times a second, and a new icon per change would leave
// a new cached rendering behind each time. They live as long as the application object, so none
// outlives it, and a later application draws its own.
class Pictures final : public QObject {
public:
    explicit Pictures(QObject* parent) : QObject(parent) {
        for (int i = 0; i < kCount; ++i) {
            lamps[static_cast<std::size_t>(i)] = DrawLamp(i);
            buttons[static_cast<std::size_t>(i)] = DrawButton(i);
        }
    }
    static constexpr int kCount = 4;
    std::array<QIcon, kCount> lamps;
    std::array<QIcon, kCount> buttons;
};

Pictures& SharedPictures() {
    static QPointer<Pictures> pictures;
    if (pictures.isNull()) pictures = new Pictures(QCoreApplication::instance());
    return *pictures;
}

// An index outside 0..3 shows the picture `other`.
std::size_t PictureIndex(int index, std::size_t other) {
    return index >= 0 && index < Pictures::kCount ? static_cast<std::size_t>(index) : other;
}

}  // namespace

const QIcon& LampImage(int index) { return SharedPictures().lamps[PictureIndex(index, 0)]; }

LampButton::LampButton(int imageIndex, QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    SetImageIndex(imageIndex);
}

void LampButton::SetImageIndex(int index) {
    if (index == index_ && !icon().isNull()) return;
    index_ = index;
    setIcon(LampImage(index));
}

const QIcon& ButtonImage(int index) { return SharedPictures().buttons[PictureIndex(index, 3)]; }

RecentFiles::RecentFiles(QMenu* menu, std::function<void(const std::string&)> chosen)
    : QObject(menu), menu_(menu), chosen_(std::move(chosen)) {}

void RecentFiles::Add(const std::string& name) {
    if (name.empty()) return;
    std::vector<std::string> names{name};
    for (const std::string& n : names_)
        if (n != name && names.size() < kMax) names.push_back(n);
    names_ = std::move(names);
    Rebuild();
}

void RecentFiles::Remove(const std::string& name) {
    std::erase(names_, name);
    Rebuild();
}

void RecentFiles::Clear() {
    names_.clear();
    Rebuild();
}

void RecentFiles::Rebuild() {
    for (QAction* a : actions_) {
        menu_->removeAction(a);
        a->deleteLater();
    }
    actions_.clear();
    if (names_.empty()) return;
    actions_.push_back(menu_->addSeparator());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string name = names_[i];
        QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(name).replace('&', "&&"));
        QAction* a = menu_->addAction(text);
        connect(a, &QAction::triggered, this, [this, name] {
            if (chosen_) chosen_(name);
        });
        actions_.push_back(a);
    }
}

std::string AbsoluteName(const std::string& name) {
    if (name.empty()) return name;
    std::error_code ec;
    const auto p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
}

void LoadNameTab(const std::string& fileName) { core::LoadTypeNames(fileName); }

}  // namespace z102::ui
