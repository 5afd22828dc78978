#pragma once
// An error whose message is the user-facing text itself (already localized):
// the catcher shows what() / text() as it stands.

#include <QString>
#include <stdexcept>

namespace tessel {

class TextError : public std::runtime_error {
public:
    explicit TextError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const noexcept { return text_; }

private:
    QString text_;
};

}  // namespace tessel
