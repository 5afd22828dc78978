#pragma once
// The texts the store shows, from the application's text table.

#include <QString>

namespace corvane {

// The text of `key`; the key itself when the table has no such key.
QString storeText(const char* key);

}  // namespace corvane
