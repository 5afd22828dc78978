#pragma once
// The texts the store shows, from the application's text table.

#include <QString>
#include <exception>

namespace corvane {

// The text of `key`; the key itself when the table has no such key.
QString storeText(const char* key);

// The sentence to show for a caught exception: a TextError's own text (it is
// the user's text already), for any other exception "textUnexpectedError",
// with the exception's own text written to the log. Raw exception texts are
// for the log, never for an alert or a label.
QString userErrorText(const std::exception& error);
QString userErrorText(const std::exception_ptr& error);  // empty for none

}  // namespace corvane
