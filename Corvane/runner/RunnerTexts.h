#pragma once
// The user-facing texts the runner throws or shows, keyed by their names in the
// application's text table. Until the shell's table is wired in (setTextLookup),
// the English texts below are used.

#include <QString>
#include <functional>

namespace corvane {

class RunnerTexts {
public:
    // The text of `key`; the English text of this header when no lookup is set
    // or the lookup gives nothing; the key itself for an unknown key.
    static QString get(const char* key);
    // Installed by the shell so that the runner shows the translated texts.
    static void setTextLookup(std::function<QString(const QString& key)> lookup);
};

// Shorthand at the throw sites: tr_("textCantInitAIModel").
inline QString tr_(const char* key) { return RunnerTexts::get(key); }

}  // namespace corvane
