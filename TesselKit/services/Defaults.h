#pragma once
// Typed settings keys over QSettings: the one settings layer of the kit, the
// application and the player. A key has a name, a value type and a default; a
// read gives the stored value or the default; every write emits
// Defaults::changed(name) on the main thread, which views bind to.

#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace tessel {

class Defaults : public QObject {
    Q_OBJECT
public:
    static Defaults& shared();

    // Points the store at an INI file (tests, or a second profile). Pending
    // values of the previous file are synced first.
    void useFile(const QString& iniPath);
    QString fileName() const;

    QVariant value(const QString& key) const;  // stored, else registered default
    bool contains(const QString& key) const;   // stored (not default)
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void registerDefault(const QString& key, const QVariant& value);
    void sync();

signals:
    void changed(const QString& key);

private:
    Defaults();
    void notify(const QString& key);

    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
};

namespace detail {
template <class T>
QVariant toVariant(const T& v) {
    if constexpr (std::is_enum_v<T>)
        return QVariant::fromValue(static_cast<qlonglong>(static_cast<std::underlying_type_t<T>>(v)));
    else if constexpr (std::is_same_v<T, QUrl>)
        return v.toString(QUrl::FullyEncoded);
    else
        return QVariant::fromValue(v);
}
template <class T>
T fromVariant(const QVariant& v, const T& fallback) {
    if (!v.isValid())
        return fallback;
    if constexpr (std::is_enum_v<T>) {
        bool ok = false;
        const qlonglong raw = v.toLongLong(&ok);
        return ok ? static_cast<T>(raw) : fallback;
    } else if constexpr (std::is_same_v<T, bool>) {
        // INI files hand back "true"/"false" as text.
        if (v.typeId() == QMetaType::QString)
            return v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
        return v.toBool();
    } else if constexpr (std::is_same_v<T, QUrl>) {
        return QUrl(v.toString());
    } else if constexpr (std::is_integral_v<T>) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? static_cast<T>(n) : fallback;
    } else if constexpr (std::is_floating_point_v<T>) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? static_cast<T>(d) : fallback;
    } else {
        return v.value<T>();
    }
}
}  // namespace detail

// A key with a default. Enums are stored as their raw values.
template <class T>
class DefaultsKey {
public:
    DefaultsKey(QString name, T defaultValue) : name_(std::move(name)), default_(std::move(defaultValue)) {
        Defaults::shared().registerDefault(name_, detail::toVariant(default_));
    }
    const QString& name() const { return name_; }
    const T& defaultValue() const { return default_; }
    T get() const { return detail::fromVariant<T>(Defaults::shared().value(name_), default_); }
    void set(const T& v) const { Defaults::shared().setValue(name_, detail::toVariant(v)); }
    void reset() const { Defaults::shared().remove(name_); }
    // Calls `fn` with the new value after each change, on the main thread, while `ctx` lives.
    QMetaObject::Connection observe(QObject* ctx, std::function<void(T)> fn) const {
        const QString n = name_;
        const DefaultsKey self = *this;
        return QObject::connect(&Defaults::shared(), &Defaults::changed, ctx, [n, self, fn](const QString& k) {
            if (k == n)
                fn(self.get());
        });
    }

private:
    QString name_;
    T default_;
};

// A key without a default: absent until written.
template <class T>
class OptionalDefaultsKey {
public:
    explicit OptionalDefaultsKey(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }
    std::optional<T> get() const {
        if (!Defaults::shared().contains(name_))
            return std::nullopt;
        return detail::fromVariant<T>(Defaults::shared().value(name_), T{});
    }
    void set(const std::optional<T>& v) const {
        if (v)
            Defaults::shared().setValue(name_, detail::toVariant(*v));
        else
            Defaults::shared().remove(name_);
    }
    QMetaObject::Connection observe(QObject* ctx, std::function<void(std::optional<T>)> fn) const {
        const QString n = name_;
        const OptionalDefaultsKey self = *this;
        return QObject::connect(&Defaults::shared(), &Defaults::changed, ctx, [n, self, fn](const QString& k) {
            if (k == n)
                fn(self.get());
        });
    }

private:
    QString name_;
};

}  // namespace tessel
