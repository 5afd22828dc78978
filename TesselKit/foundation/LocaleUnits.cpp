/*
 * Translates the kit's units, widths and spans into ICU's and lets ICU's formatters build the
 * text. Each call makes its own formatter and status, so calls share no state here. ICU functions
 * do nothing once the status holds a failure, which lets several steps run before one check. A
 * failure comes back as a null QString, so callers can test for it.
 */
#include "TesselKit/foundation/LocaleUnits.h"

#include <memory>
#include <unicode/measfmt.h>
#include <unicode/measure.h>
#include <unicode/measunit.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>

namespace tessel {

namespace {

icu::Locale icuLocale(const QLocale& locale) { return icu::Locale(locale.name().toUtf8().constData()); }

// Both strings are UTF-16, so the code units are copied as they are. The length is passed because
// ICU's buffer need not end in a zero.
QString toQString(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// The caller owns the returned unit and has to hand it to an object that adopts it. A value
// outside the enum gives null.
icu::MeasureUnit* createUnit(LocaleUnits::Unit unit, UErrorCode& status) {
    using U = LocaleUnits::Unit;
    switch (unit) {
        case U::Hour:
            return icu::MeasureUnit::createHour(status);
        case U::Minute:
            return icu::MeasureUnit::createMinute(status);
        case U::Second:
            return icu::MeasureUnit::createSecond(status);
        case U::Byte:
            return icu::MeasureUnit::createByte(status);
        case U::Kilobyte:
            return icu::MeasureUnit::createKilobyte(status);
        case U::Megabyte:
            return icu::MeasureUnit::createMegabyte(status);
        case U::Gigabyte:
            return icu::MeasureUnit::createGigabyte(status);
        case U::Terabyte:
            return icu::MeasureUnit::createTerabyte(status);
        case U::Petabyte:
            return icu::MeasureUnit::createPetabyte(status);
    }
    return nullptr;
}

UMeasureFormatWidth icuWidth(LocaleUnits::Width width) {
    switch (width) {
        case LocaleUnits::Width::Narrow:
            return UMEASFMT_WIDTH_NARROW;
        case LocaleUnits::Width::Short:
            return UMEASFMT_WIDTH_SHORT;
        case LocaleUnits::Width::Wide:
            return UMEASFMT_WIDTH_WIDE;
    }
    return UMEASFMT_WIDTH_SHORT;
}

URelativeDateTimeUnit icuSpan(LocaleUnits::Span span) {
    using S = LocaleUnits::Span;
    switch (span) {
        case S::Second:
            return UDAT_REL_UNIT_SECOND;
        case S::Minute:
            return UDAT_REL_UNIT_MINUTE;
        case S::Hour:
            return UDAT_REL_UNIT_HOUR;
        case S::Day:
            return UDAT_REL_UNIT_DAY;
        case S::Week:
            return UDAT_REL_UNIT_WEEK;
        case S::Month:
            return UDAT_REL_UNIT_MONTH;
        case S::Year:
            return UDAT_REL_UNIT_YEAR;
    }
    return UDAT_REL_UNIT_SECOND;
}

}  // namespace

// Compares the language alone, so every English territory matches. The formatting methods below
// don't consult it; choosing between the kit's texts and ICU's is left to the caller.
bool LocaleUnits::isEnglish(const QLocale& locale) {
    return locale.language() == QLocale::English || locale.language() == QLocale::C;
}

QString LocaleUnits::measures(const QLocale& locale, const std::vector<Amount>& amounts, Width width,
                              int maxFractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    icu::NumberFormat* number = icu::NumberFormat::createInstance(loc, status);
    if (U_FAILURE(status) || !number)
        return {};
    // With a minimum of 0, trailing zeros are dropped: at a maximum of 1, 1.26 gives 1.3 but 2.0
    // gives 2.
    number->setMinimumFractionDigits(0);
    number->setMaximumFractionDigits(maxFractionDigits);
    const icu::MeasureFormat format(loc, icuWidth(width), number, status);  // adopts `number`
    std::vector<icu::Measure> list;
    list.reserve(amounts.size());
    for (const Amount& a : amounts) {
        // A null unit makes the Measure constructor set a failure status, so the check after the
        // loop catches it along with a failed formatter.
        icu::MeasureUnit* unit = createUnit(a.unit, status);
        list.emplace_back(icu::Formattable(a.value), unit, status);  // adopts `unit`
    }
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    icu::FieldPosition pos;
    format.formatMeasures(list.data(), int32_t(list.size()), out, pos, status);
    return U_FAILURE(status) ? QString() : toQString(out);
}

// The sign of `count` picks the direction: -3 with Hour reads as three hours ago, 3 as in three
// hours. formatNumeric keeps the number even where the language has a word for it, so -1 with Day
// gives "1 day ago", not "yesterday".
QString LocaleUnits::relative(const QLocale& locale, double count, Span span, bool startsSentence) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter format(
        icuLocale(locale), nullptr, UDAT_STYLE_LONG,
        startsSentence ? UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE : UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString out;
    format.formatNumeric(count, icuSpan(span), out, status);
    return U_FAILURE(status) ? QString() : toQString(out);
}

QString LocaleUnits::now(const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter format(icuLocale(locale), nullptr, UDAT_STYLE_LONG,
                                                UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    icu::UnicodeString out;
    // ICU accepts the NOW unit only with the PLAIN direction, as it has no past or future form.
    format.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    return U_FAILURE(status) ? QString() : toQString(out);
}

}  // namespace tessel
