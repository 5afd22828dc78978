#pragma once
// The user-facing texts the runner throws or shows, read from the application's
// text table by their keys. Safe from any thread (the table locks itself).

#include <QString>

namespace corvane {

class RunnerTexts {
public:
    // The text of `key` in the application's table; the key itself for an unknown key.
    static QString get(const char* key);
};

// Shorthand at the throw sites: tr_("textCantInitAIModel").
inline QString tr_(const char* key) { return RunnerTexts::get(key); }

}  // namespace corvane
