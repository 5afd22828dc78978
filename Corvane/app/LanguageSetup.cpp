#include "app/LanguageSetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/InterfaceLanguage.h"
#include "texts/AppText.h"
#include "texts/FileDialogLocale.h"

namespace corvane {

QString LanguageSetup::qtCatalogue(const QString& code) {
    // Qt has one Chinese catalogue per script and only the Brazilian one for
    // Portuguese (our own catalogue puts the European words over it); it has
    // none for Bokmål, Swedish, Thai, Vietnamese or Indonesian (ours has the
    // texts a user meets in Corvane).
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

namespace {

// Replaces the translator a previous call installed with the named catalogue,
// or with none where there is no such file.
void install(QTranslator*& translator, const QString& catalogue, const QString& folder) {
    if (!QCoreApplication::instance())
        return;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (catalogue.isEmpty())
        return;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(catalogue, folder)) {
        delete t;
        return;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
}

}  // namespace

QString LanguageSetup::apply() {
    const QString code = tessel::InterfaceLanguage::current();
    AppText::setLanguage(code);
    const QStringList list = tessel::Defaults::shared().value(QStringLiteral("AppleLanguages")).toStringList();
    // A chosen language brings its own number and date conventions; "system"
    // keeps the desktop's locale, as its own formatters do.
    if (!list.isEmpty() && list.first() != QLatin1String("Base")) {
        QLocale::setDefault(QLocale(code));
        FileDialogLocale::install();
    }
    static QTranslator* qt = nullptr;
    static QTranslator* ours = nullptr;
    install(qt, qtCatalogue(code), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installed last, so it is asked first: our words over Qt's where both have one.
    install(ours, QStringLiteral(":/corvane/qt/") + code, QString());
    return code;
}

}  // namespace corvane
