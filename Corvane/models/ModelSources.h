#pragma once
// Where model archives come from, and what they must hash to.
//
// Two origins, each held in the settings:
//   A: "models_server_a"; when unset, the model folder installed with the
//      program ("<resources>/models", a file: URL) if there is one
//   B: "models_server_b"; unset by default
// A file: origin is the folder holding the archives; an https origin gets a
// fixed path ("/Dunmere/Corvane/resolve/main" for A, "/corvane" for B).
// An archive's URL is the base, "/", the record's file name and ".zip".
//
// Every origin lists its archives in "<base>/manifest.json" (model key, file
// name, size, SHA-256, licence): an archive is installed only when the
// manifest of the origin that served it lists it and its digest matches.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "TesselKit/services/Defaults.h"

namespace corvane {

enum class ModelSource { a, b };

struct ManifestEntry {
    QString key;
    QString file;  // "<fileName>.zip"
    qint64 size = 0;
    QString sha256;       // lower-case hex
    QString licence;      // SPDX identifier, or "program"
    QString licenceFile;  // the licence's text beside the archive, "<key>.LICENSE.txt"
};

struct OriginManifest {
    QHash<QString, ManifestEntry> entries;  // by model key
    // Nothing when `json` is no manifest (`error` says why); entries that lack
    // a key, a file or a 64-digit digest are refused with the whole manifest.
    static std::optional<OriginManifest> parse(const QByteArray& json, QString* error = nullptr);
};

class ModelSources {
public:
    ModelSources() = delete;

    static const tessel::DefaultsKey<QString>& serverA();  // "models_server_a", empty
    static const tessel::DefaultsKey<QString>& serverB();  // "models_server_b", empty

    // The file: URL of the model folder installed with the program, or empty.
    static QString defaultOrigin();
    // The origin a source uses: its setting, else (A only) the default origin.
    static QString origin(ModelSource source);
    // The source's base URL as text; empty when it has no origin.
    static QString baseURL(ModelSource source);
    // The base URL of an origin as a source uses it; empty for an empty origin.
    static QString baseURLOf(ModelSource source, const QString& origin);
    static QString manifestURL(const QString& baseURL);
    // The short name a download button carries: "this computer" for a file:
    // origin, the host of an https one, "Origin A" or "Origin B" when it has none.
    static QString originName(ModelSource source);

    // The manifest of the default origin, read from disk (none when absent).
    // Its entries name each model's licence and licence file (in the folder
    // of `defaultOrigin()`), for the About pane's list of licences.
    static std::optional<OriginManifest> defaultManifest();
    // A manifest read from an origin this session, so its rows count as offered.
    static void noteManifest(const QString& baseURL, const OriginManifest& manifest);
    // True when the default origin or a manifest noted this session lists the key.
    static bool isOffered(const QString& modelKey);
    // The size of the key's archive as a known origin lists it ("5.2 MB",
    // "298 KB", 1024-based as the catalogue's sizes; "5,2 Mo" in the locale's
    // words), or empty.
    static QString offeredSize(const QString& modelKey);

    // Why a row has no model in this build (no weights reachable to convert
    // or train); empty for the rows that have one.
    static QString unavailableReason(const QString& modelKey);
    // False for a row with such a reason that no known origin offers.
    static bool isAvailableHere(const QString& modelKey);

    // For tests: forgets the noted manifests and the cached default one.
    static void resetOffers();
};

}  // namespace corvane
