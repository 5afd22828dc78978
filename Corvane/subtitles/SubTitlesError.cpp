/*
 * Builds the error values. The constructor turns a case and its optional number into the log text
 * once, and the extension factory adds its own payload afterwards. what() hands out a pointer into
 * that stored string, so the pointer is good only as long as the error object is.
 */
#include "subtitles/SubTitlesError.h"

namespace corvane {
namespace {

const char* caseName(SubTitlesError::Case c) {
    // There is no default label, so compilers that check enum switches can point out a case added
    // without a name.
    switch (c) {
        case SubTitlesError::Case::unsupportedFileType:
            return "unsupportedFileType";
        case SubTitlesError::Case::invalidPosition:
            return "invalidPosition";
        case SubTitlesError::Case::invalidTime:
            return "invalidTime";
        case SubTitlesError::Case::startTimeAfterEndTime:
            return "startTimeAfterEndTime";
        case SubTitlesError::Case::missingText:
            return "missingText";
        case SubTitlesError::Case::unexpectedEndOfCue:
            return "unexpectedEndOfCue";
        case SubTitlesError::Case::invalidFile:
            return "invalidFile";
        case SubTitlesError::Case::unexpectedEOF:
            return "unexpectedEOF";
        case SubTitlesError::Case::invalidEncoding:
            return "invalidEncoding";
        case SubTitlesError::Case::coderGeneratesBinaryContent:
            return "coderGeneratesBinaryContent";
        case SubTitlesError::Case::coderDoesntSupportEncoding:
            return "coderDoesntSupportEncoding";
    }
    return "unknown";
}

}  // namespace

SubTitlesError::SubTitlesError(Case errorCase, std::optional<qint64> line)
    : case_(errorCase), line_(line), description_(caseName(errorCase)) {
    // For example, invalidTime with 12 reads "invalidTime(12)"; a case without a number stays
    // bare.
    if (line)
        description_.append("(").append(std::to_string(*line)).append(")");
}

SubTitlesError SubTitlesError::unsupportedFileType(const QString& fileExtension) {
    SubTitlesError error(Case::unsupportedFileType, std::nullopt);
    // Kept apart from the text because operator== compares this field and not description_.
    error.fileExtension_ = fileExtension;
    error.description_ += "(\"" + fileExtension.toStdString() + "\")";
    return error;
}

}  // namespace corvane
