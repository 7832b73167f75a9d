#include "vcl/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vcl::qt {

namespace {

const char* const kTranslatorName = "s32conv-qtbase";

}  // namespace

void InstallQtTranslations() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    // A second window system in the same application finds the catalogue installed.
    if (application->findChild<QTranslator*>(QLatin1String(kTranslatorName),
                                             Qt::FindDirectChildrenOnly) != nullptr)
        return;

    // Owned by the application, so it is removed together with it. QLocale::system()
    // follows LC_ALL, LC_MESSAGES and LANG (and LANGUAGE for the order of languages);
    // load() tries each of the locale's UI languages, e.g. qtbase_ja.qm for ja_JP.UTF-8.
    auto* translator = new QTranslator(application);
    translator->setObjectName(QLatin1String(kTranslatorName));
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

}  // namespace vcl::qt
