#pragma once
// The failures of the subtitle readers, writers and entry points. A failure is a case and
// its payload (a line number, a cue index or a file extension); what() is for logs only.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvane {

class SubTitlesError : public std::exception {
public:
    // In declared order; the numbers are part of the error's identity.
    enum class Case {
        unsupportedFileType = 0,
        invalidPosition = 1,
        invalidTime = 2,
        startTimeAfterEndTime = 3,
        missingText = 4,
        unexpectedEndOfCue = 5,
        invalidFile = 6,
        unexpectedEOF = 7,
        invalidEncoding = 8,
        coderGeneratesBinaryContent = 9,
        coderDoesntSupportEncoding = 10,
    };

    static SubTitlesError unsupportedFileType(const QString& fileExtension);
    static SubTitlesError invalidPosition(qint64 line) { return {Case::invalidPosition, line}; }
    static SubTitlesError invalidTime(qint64 line) { return {Case::invalidTime, line}; }
    static SubTitlesError startTimeAfterEndTime(qint64 line) { return {Case::startTimeAfterEndTime, line}; }
    static SubTitlesError missingText(qint64 lineOrCueIndex) { return {Case::missingText, lineOrCueIndex}; }
    static SubTitlesError unexpectedEndOfCue(qint64 line) { return {Case::unexpectedEndOfCue, line}; }
    static SubTitlesError invalidFile() { return {Case::invalidFile, std::nullopt}; }
    static SubTitlesError unexpectedEOF() { return {Case::unexpectedEOF, std::nullopt}; }
    static SubTitlesError invalidEncoding() { return {Case::invalidEncoding, std::nullopt}; }
    static SubTitlesError coderGeneratesBinaryContent() { return {Case::coderGeneratesBinaryContent, std::nullopt}; }
    static SubTitlesError coderDoesntSupportEncoding() { return {Case::coderDoesntSupportEncoding, std::nullopt}; }

    Case errorCase() const { return case_; }
    // The line number or cue index, for the cases that carry one.
    std::optional<qint64> line() const { return line_; }
    // The extension of unsupportedFileType, exactly as the caller gave it.
    const QString& fileExtension() const { return fileExtension_; }

    bool operator==(const SubTitlesError& other) const {
        return case_ == other.case_ && line_ == other.line_ && fileExtension_ == other.fileExtension_;
    }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    SubTitlesError(Case errorCase, std::optional<qint64> line);

    Case case_;
    std::optional<qint64> line_;
    QString fileExtension_;
    std::string description_;
};

// Failures that are not the subtitle coders' own pass through as these: a file that can't be
// read, JSON that can't be read or written. The message names the file or the fault.
class SubtitlesIOError : public std::runtime_error {
public:
    explicit SubtitlesIOError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class SubtitlesJSONError : public std::runtime_error {
public:
    explicit SubtitlesJSONError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace corvane
