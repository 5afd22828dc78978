#pragma once
// Puts the interface language into effect for this process: the application's
// and the kit's tables, Qt's own texts (standard buttons, dialogs, context
// menus) and the locale of numbers, sizes, durations and dates.

#include <QString>

namespace corvane {

class LanguageSetup {
public:
    LanguageSetup() = delete;

    // Applies the stored choice (or the desktop's language); returns the table code.
    // Call once, before any text is read.
    static QString apply();
    // The name of Qt's own catalogue for a table code ("qtbase_de", "qtbase_zh_CN");
    // empty where Qt ships none for the language. Our own catalogue of Qt's
    // texts, ":/corvane/qt/<code>.qm", is loaded after it where there is one.
    static QString qtCatalogue(const QString& code);
};

}  // namespace corvane
