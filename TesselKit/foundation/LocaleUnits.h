#pragma once
// Unit and relative-time texts in a locale's own words, order and decimal mark,
// from ICU's locale data (the data the desktop's own formatters use): "1 Std.,
// 2 Min.", "1,5 Mo", "vor 3 Stunden". For English the kit keeps its own texts.

#include <QLocale>
#include <QString>
#include <vector>

namespace tessel {

class LocaleUnits {
public:
    LocaleUnits() = delete;

    enum class Width { Narrow, Short, Wide };
    enum class Unit { Hour, Minute, Second, Byte, Kilobyte, Megabyte, Gigabyte, Terabyte, Petabyte };
    struct Amount {
        double value;
        Unit unit;
    };
    enum class Span { Second, Minute, Hour, Day, Week, Month, Year };

    // The locale's texts are the kit's English ones (English, or the C locale).
    static bool isEnglish(const QLocale& locale);
    // The amounts joined as the locale lists units ("1 h, 2 min"), each number
    // with grouping and at most `maxFractionDigits` fraction digits.
    static QString measures(const QLocale& locale, const std::vector<Amount>& amounts, Width width,
                            int maxFractionDigits = 0);
    // `count` spans from now: negative in the past ("vor 3 Stunden"), else in
    // the future ("dans 3 heures"); capitalised as a sentence's start when asked.
    static QString relative(const QLocale& locale, double count, Span span, bool startsSentence = false);
    // The locale's word for the present moment, standing alone ("Jetzt").
    static QString now(const QLocale& locale);
};

}  // namespace tessel
