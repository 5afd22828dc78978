#pragma once
// libmpv's structured values (lists, maps, bytes) as plain QVariants.

#include <QString>
#include <QVariant>
#include <mpv/client.h>
#include <stdexcept>

namespace corvane {

class MMPVError : public std::runtime_error {
public:
    explicit MMPVError(unsigned format)
        : std::runtime_error("unsupported mpv node format " + std::to_string(format)), format(format) {}
    const unsigned format;  // unsupportedMPVNodeFormat carries the node's format
};

class MPVNode {
public:
    MPVNode() = delete;

    // none -> invalid QVariant; string -> QString; flag -> bool; int64 -> qint64;
    // double -> double; array -> QVariantList (empty for 0 entries); map ->
    // QVariantMap (a later key wins; 0 entries give no value); byte array ->
    // QByteArray. Throws MMPVError for any other format, also inside a list.
    // The node is not freed.
    static QVariant parse(const mpv_node& node);

    // A readable dump of a node for diagnostics.
    static QString debugText(const mpv_node& node, const QString& indent = {});
};

}  // namespace corvane
