#include "app/LanguageSetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/InterfaceLanguage.h"
#include "texts/AppText.h"

namespace corvane {

QString LanguageSetup::qtCatalogue(const QString& code) {
    // Qt has one Chinese catalogue per script and only the Brazilian one for
    // Portuguese, whose standard words are also those of the European variant's
    // buttons; it has none for Bokmål, Swedish, Thai, Vietnamese or Indonesian.
    static const struct {
        const char* code;
        const char* qt;
    } kNames[] = {{"zh-Hans", "zh_CN"}, {"zh-Hant", "zh_TW"}, {"pt-PT", "pt_BR"}, {"ko", "ko"}, {"ja", "ja"},
                  {"fr", "fr"},         {"de", "de"},         {"es", "es"},       {"tr", "tr"}, {"it", "it"},
                  {"nl", "nl"},         {"pl", "pl"},         {"uk", "uk"},       {"fi", "fi"}};
    for (const auto& n : kNames)
        if (code == QLatin1String(n.code))
            return QStringLiteral("qtbase_") + QLatin1String(n.qt);
    return {};
}

QString LanguageSetup::apply() {
    const QString code = tessel::InterfaceLanguage::current();
    AppText::setLanguage(code);
    const QStringList list = tessel::Defaults::shared().value(QStringLiteral("AppleLanguages")).toStringList();
    // A chosen language brings its own number and date conventions; "system"
    // keeps the desktop's locale, as its own formatters do.
    if (!list.isEmpty() && list.first() != QLatin1String("Base"))
        QLocale::setDefault(QLocale(code));
    const QString catalogue = qtCatalogue(code);
    if (!catalogue.isEmpty() && QCoreApplication::instance()) {
        static QTranslator* translator = nullptr;
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }
    return code;
}

}  // namespace corvane
