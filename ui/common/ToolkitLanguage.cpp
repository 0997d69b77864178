// The toolkit's texts, the default locale and the file dialogs' dates in the program's language.
#include "ui/common/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace z102::ui {
namespace {

constexpr int kGerman = 0;

// The translation in force, owned by the application; none while the language is English.
QPointer<QTranslator> gInForce;

// The file system model's columns of the file sizes and the modification dates.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// A file dialog's file list as the file system model gives it, but with the file sizes and the
// modification dates written in the default locale, in the same formats (folders show no size);
// sorting stays the model's own.
class FileListInDefaultLocale final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files != nullptr) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (index.column() == kSizeColumn && !files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QString ToolkitTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool SetToolkitLanguage(int language, const QString& folder) {
    const bool german = language == kGerman;
    // Date fields and the file dialogs' dates are written as the language writes them; the
    // system's locale (LANG) does not decide.
    const QLocale locale = german ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    if (gInForce) {
        QCoreApplication::removeTranslator(gInForce);
        delete gInForce;
    }
    if (!german) return true;
    auto* translation = new QTranslator(QCoreApplication::instance());
    if (!translation->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translation)) {
        delete translation;
        return false;
    }
    gInForce = translation;
    return true;
}

void ShowFileListInProgramsLanguage(QFileDialog& dialog) {
    // Only the toolkit's own dialog shows its list through the program. The program asks for no
    // other at start; the dialog is told so too, so that its dates never depend on that.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FileListInDefaultLocale(&dialog));
}

}  // namespace z102::ui
