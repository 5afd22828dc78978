#pragma once
// The player's alert texts, read from the application's text table under
// "alert.<key>"; placeholders are QString::arg markers (%1, %2...).

#include <QString>

#include "texts/AppText.h"

namespace corvane::PlayerTexts {

// The text of an alert key; empty for a key the table lacks.
inline QString alertText(const QString& key) {
    const QString tableKey = QStringLiteral("alert.") + key;
    const QString text = AppText::get(tableKey);
    return text == tableKey ? QString() : text;
}

inline QString suppressionCheckText() { return AppText::get(QStringLiteral("textDoNotShowThisMessageAgain")); }

}  // namespace corvane::PlayerTexts
