#pragma once
// Where model archives come from, and what they must hash to.
//
// Two download sources, each an origin held in the settings plus a fixed path:
//   A: "models_server_a" + "/Dunmere/Corvane/resolve/main" (a model-hosting service)
//   B: "models_server_b" + "/corvane" (the maker's own download host)
// No origin is set by default: no public host serves the ONNX archives yet.
// An archive's URL is the base, "/", the record's file name and ".zip".
//
// Each catalogue row may carry the SHA-256 its archive must have; an archive
// that hashes otherwise is refused before anything is unpacked.

#include <QHash>
#include <QString>
#include <optional>

#include "TesselKit/services/Defaults.h"

namespace corvane {

enum class ModelSource { a, b };

class ModelSources {
public:
    ModelSources() = delete;

    static const tessel::DefaultsKey<QString>& serverA();  // "models_server_a", empty
    static const tessel::DefaultsKey<QString>& serverB();  // "models_server_b", empty

    // The source's base URL as text; empty when its origin is unset.
    static QString baseURL(ModelSource source);

    // The lower-case hex SHA-256 the archive of `modelKey` must have, if known.
    static std::optional<QString> expectedSha256(const QString& modelKey);
    // Replaces the known digest of one row (none forgets it): a newer table, or tests.
    static void setExpectedSha256(const QString& modelKey, const std::optional<QString>& hex);
};

}  // namespace corvane
