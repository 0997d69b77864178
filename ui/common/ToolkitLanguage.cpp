// The toolkit's texts and the default locale in the program's language.
#include "ui/common/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace z102::ui {
namespace {

constexpr int kGerman = 0;

// The translation in force, owned by the application; none while the language is English.
QPointer<QTranslator> gInForce;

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

}  // namespace z102::ui
