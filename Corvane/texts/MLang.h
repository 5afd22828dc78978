#pragma once
// The interface languages the user can choose. The raw value is what the
// settings keep ("app_custom_language"); the choice takes effect at the next start.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace corvane {

enum class MLang {
    system,
    english,
    chinese,
    traditional,
    korean,
    japan,
    french,
    german,
    spanish,
    turkish,
    italian,
    dutch,
    portuguese,
    polish,
    thai,
    ukrainian,
    vietnamese,
    swedish,
    finnish,
    indonesian,
    norwegian
};

namespace mlang {
const QVector<MLang>& allCases();
QString rawValue(MLang lang);
// Exact, case-sensitive match of a raw value; nothing for any other text.
std::optional<MLang> fromRawValue(const QString& raw);
QString description(MLang lang);
// The language list written for a choice: "Base" for system, else the raw value.
QStringList languageList(MLang lang);
// Width of the detail panel's information column for a stored raw value.
int infoColumnWidth(const QString& raw);
}  // namespace mlang

}  // namespace corvane
