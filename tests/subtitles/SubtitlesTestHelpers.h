/*
 * Gives the subtitle tests short cue construction, readable failure messages and a table-driven
 * reader check. A test lists ReadCase rows and hands them to checkReadCases, which parses each
 * input and compares either the cues or, through errorOf, the error. The PrintTo overloads supply
 * the text when a comparison fails.
 */
#pragma once
// Small builders and matchers shared by the subtitle tests.

#include "subtitles/SubTitlesError.h"
#include "subtitles/Subtitles.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace corvane {

// googletest finds PrintTo by argument-dependent lookup, so the overloads have to stay in the
// namespace of the types they print.
inline void PrintTo(const SubTitlesError& e, std::ostream* os) { *os << e.what(); }

inline void PrintTo(const Subtitles::Cue& c, std::ostream* os) {
    *os << "{" << (c.identifier ? c.identifier->toStdString() : "-") << ", "
        << (c.position ? std::to_string(*c.position) : "-") << ", " << c.startTime.formattedText().toStdString()
        << " --> " << c.endTime.formattedText().toStdString() << ", \"" << c.text.toStdString() << "\"}";
}

inline void PrintTo(const Subtitles& s, std::ostream* os) {
    *os << s.cues.size() << " cues:";
    for (const auto& c : s.cues) {
        *os << " ";
        PrintTo(c, os);
    }
}

}  // namespace corvane

namespace corvane::test {

using Cue = Subtitles::Cue;
using Time = Subtitles::Time;

// Times are in seconds, and the optional parts come last, so {} before a position means no
// identifier.
inline Cue cue(double start, double end, const QString& text, std::optional<QString> identifier = std::nullopt,
               std::optional<qint64> position = std::nullopt) {
    return Cue(std::move(identifier), position, Time(start), Time(end), text);
}

// The SubTitlesError that `f` throws, or none when it succeeds.
template <typename F>
std::optional<SubTitlesError> errorOf(F&& f) {
    // Exceptions of unrelated types pass through and fail the test in googletest.
    try {
        f();
    } catch (const SubTitlesError& e) {
        return e;
    }
    return std::nullopt;
}

// A row of a reader table: an input and either the cues read or the failure.
struct ReadCase {
    const char* name;
    QString input;
    QList<Cue> cues;
    std::optional<SubTitlesError> error = std::nullopt;
};

inline void checkReadCases(const QString& extension, const QList<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cues of a row with an error aren't looked at.
        if (c.error) {
            EXPECT_EQ(errorOf([&] { Subtitles::fromContent(c.input, extension); }), c.error);
            continue;
        }
        // Catching here turns a parse error into a failure of this row, so the rows after it still
        // run.
        try {
            EXPECT_EQ(Subtitles::fromContent(c.input, extension), Subtitles(c.cues));
        } catch (const SubTitlesError& e) {
            ADD_FAILURE() << "failed with " << e.what();
        }
    }
}

}  // namespace corvane::test
