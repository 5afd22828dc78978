#pragma once
// English texts the store shows, keyed by the application's text names. They move
// into the application's text table once it exists; callers only use storeText().

#include <QString>

namespace corvane {

// The text of `key`; the key itself when the table has no such key.
QString storeText(const char* key);

}  // namespace corvane
