// Sizes, durations and relative times in the interface language: the locale's
// decimal mark, unit words, plural forms and word order; English as before.
#include <QLocale>
#include <gtest/gtest.h>

#include "TesselKit/foundation/DateTexts.h"
#include "TesselKit/foundation/NumberTexts.h"

using namespace tessel;

namespace {
// Sets the interface locale for one case and restores the previous one.
class InterfaceLocale {
public:
    explicit InterfaceLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~InterfaceLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};
}  // namespace

TEST(LocaleTexts, FollowTheInterfaceLanguage) {
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
    struct Row {
        const char* locale;
        QStringList texts;
    };
    const Row rows[] = {
        {"en_US",
         {"Zero KB", "532 bytes", "1.5 MB", "1h 2m 5s", "3,725s", "in 5 minutes", "3 hours ago", "Just now",
          "5 minutes ago"}},
        {"de",
         {"0 kB", "532 Byte", "1,5 MB", "1 Std., 2 Min. und 5 Sek.", "3.725 Sek.", "in 5 Minuten", "vor 3 Stunden",
          "Jetzt", "Vor 5 Minuten"}},
        {"fr",
         {"0\u202Fko", "532\u202Fo", "1,5\u202FMo", "1h 2min 5s", "3\u202F725s", "dans 5 minutes", "il y a 3 heures",
          "Maintenant", "Il y a 5 minutes"}},
        // Three plural forms: "godziny" for 3, "minut" for 5.
        {"pl",
         {"0 kB", "532 B", "1,5 MB", "1 h, 2 min i 5 s", "3\u00A0725 s", "za 5 minut", "3 godziny temu", "Teraz",
          "5 minut temu"}},
    };
    for (const Row& r : rows) {
        InterfaceLocale locale(r.locale);
        const QStringList got = {byteCountText(0),
                                 byteCountText(532),
                                 byteCountText(1'500'000),
                                 abbreviatedDurationText(3725),
                                 secondsText(3725, UnitsStyle::Abbreviated),
                                 relativeTimeText(now.addSecs(300), now),
                                 relativeTimeText(now.addSecs(-3 * 3600), now),
                                 timeAgoText(now, std::nullopt, now),
                                 timeAgoText(now.addSecs(-300), std::nullopt, now)};
        EXPECT_EQ(got, r.texts) << r.locale << ": " << got.join(QLatin1Char('|')).toStdString();
        // Positional texts and timecodes stay digits and colons everywhere.
        EXPECT_EQ(positionalDurationText(65), QStringLiteral("0:01:05")) << r.locale;
        EXPECT_EQ(byteCountText(-2'000), byteCountText(2'000).prepend(QLatin1Char('-'))) << r.locale;
    }
}
