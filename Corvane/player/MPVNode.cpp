/*
 * Converts libmpv's tagged node trees, either into QVariant values for use in Qt code or into
 * indented text for reading. Both conversions switch on the node's format and call themselves for
 * the children of arrays and maps; neither frees or changes the node.
 */
#include "player/MPVNode.h"

#include <charconv>

namespace corvane {

// The result holds copies of all strings and bytes, so the caller may free the node afterwards. An
// unknown format throws, even from deep inside a tree, and the whole conversion is then lost.
QVariant MPVNode::parse(const mpv_node& node) {
    switch (node.format) {
        case MPV_FORMAT_NONE:
            return {};
        case MPV_FORMAT_STRING:
            return QString::fromUtf8(node.u.string);
        case MPV_FORMAT_FLAG:
            return node.u.flag != 0;
        case MPV_FORMAT_INT64:
            return QVariant::fromValue<qint64>(node.u.int64);
        case MPV_FORMAT_DOUBLE:
            return node.u.double_;
        case MPV_FORMAT_NODE_ARRAY: {
            QVariantList list;
            for (int i = 0; i < node.u.list->num; ++i)
                list.append(parse(node.u.list->values[i]));
            return list;
        }
        case MPV_FORMAT_NODE_MAP: {
            // An empty map becomes an invalid QVariant, unlike an empty array, which becomes an
            // empty list.
            if (node.u.list->num == 0)
                return {};
            // QVariantMap sorts by key, so the node's order is lost, and the last of two equal
            // keys wins.
            QVariantMap map;
            for (int i = 0; i < node.u.list->num; ++i)
                map.insert(QString::fromUtf8(node.u.list->keys[i]), parse(node.u.list->values[i]));
            return map;
        }
        case MPV_FORMAT_BYTE_ARRAY:
            return QByteArray(static_cast<const char*>(node.u.ba->data), int(node.u.ba->size));
        default:
            throw MMPVError(unsigned(node.format));
    }
}

QString MPVNode::debugText(const mpv_node& node, const QString& indent) {
    // Children sit two spaces deeper than their parent, so an array at the top holding the integer
    // 5 prints "  [0] MPV_FORMAT_INT64 5" on its second line.
    const QString inner = indent + QStringLiteral("  ");
    switch (node.format) {
        case MPV_FORMAT_NONE:
            return QStringLiteral("MPV_FORMAT_NONE");
        case MPV_FORMAT_STRING:
            return QStringLiteral("MPV_FORMAT_STRING ") + QString::fromUtf8(node.u.string);
        case MPV_FORMAT_FLAG:
            return QStringLiteral("MPV_FORMAT_FLAG %1").arg(node.u.flag);
        case MPV_FORMAT_INT64:
            return QStringLiteral("MPV_FORMAT_INT64 %1").arg(node.u.int64);
        case MPV_FORMAT_DOUBLE: {
            char buf[64];
            // Writes the shortest text that reads back as the same double, such as "0.1", without
            // regard to the locale. There is no terminating null, so the length comes from the
            // returned pointer.
            const auto r = std::to_chars(buf, buf + sizeof buf, node.u.double_);
            return QStringLiteral("MPV_FORMAT_DOUBLE ") + QString::fromLatin1(buf, int(r.ptr - buf));
        }
        case MPV_FORMAT_NODE_ARRAY: {
            QString text = QStringLiteral("MPV_FORMAT_NODE_ARRAY %1 entries").arg(node.u.list->num);
            for (int i = 0; i < node.u.list->num; ++i)
                text += QStringLiteral("\n%1[%2] ").arg(inner).arg(i) + debugText(node.u.list->values[i], inner);
            return text;
        }
        case MPV_FORMAT_NODE_MAP: {
            QString text = QStringLiteral("MPV_FORMAT_NODE_MAP %1 entries").arg(node.u.list->num);
            // Entries keep the node's own order here.
            for (int i = 0; i < node.u.list->num; ++i)
                text += QLatin1Char('\n') + inner + QString::fromUtf8(node.u.list->keys[i]) + QStringLiteral(" = ") +
                        debugText(node.u.list->values[i], inner);
            return text;
        }
        case MPV_FORMAT_BYTE_ARRAY: {
            QString text = QStringLiteral("MPV_FORMAT_BYTE_ARRAY %1 bytes ").arg(node.u.ba->size);
            const auto* bytes = static_cast<const unsigned char*>(node.u.ba->data);
            for (size_t i = 0; i < node.u.ba->size; ++i)
                text += QString::number(bytes[i], 16).toUpper();
            return text;
        }
        default:
            // Returns text where parse throws, so a dump never fails on an unknown format.
            return QStringLiteral("Unsupported node format %1").arg(int(node.format));
    }
}

}  // namespace corvane
