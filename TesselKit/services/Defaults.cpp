/*
 * Keeps one mutex-guarded QSettings object together with a map of registered defaults, and
 * announces changes. Reads try the stored value first and the map second; setValue and remove
 * write under the lock, release it and then notify. Registered defaults stay in memory, so they
 * survive useFile and contains doesn't see them.
 */
#include "TesselKit/services/Defaults.h"

#include <QCoreApplication>
#include <QThread>

#include "TesselKit/foundation/MainThread.h"

namespace tessel {

Defaults& Defaults::shared() {
    static Defaults* instance = new Defaults();  // lives for the process
    return *instance;
}

Defaults::Defaults()
    // $XDG_CONFIG_HOME/Corvane/Corvane.conf, the file QSettings() opens too.
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Corvane"),
                                            QStringLiteral("Corvane"))) {
    // Whichever thread first calls shared() constructs the object; moving it to the application's
    // thread makes notify deliver there. Without an application object it stays on the
    // constructing thread.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

void Defaults::useFile(const QString& iniPath) {
    std::lock_guard lock(mutex_);
    settings_->sync();
    settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

QString Defaults::fileName() const {
    std::lock_guard lock(mutex_);
    return settings_->fileName();
}

QVariant Defaults::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    if (settings_->contains(key))
        return settings_->value(key);
    return registered_.value(key);
}

bool Defaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

void Defaults::setValue(const QString& key, const QVariant& value) {
    {
        // The inner scope ends the lock before notify: a directly connected slot may call value(),
        // and std::mutex is not recursive, so holding it would deadlock.
        std::lock_guard lock(mutex_);
        settings_->setValue(key, value);
    }
    notify(key);
}

void Defaults::remove(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        settings_->remove(key);
    }
    notify(key);
}

void Defaults::registerDefault(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    registered_.insert(key, value);
}

void Defaults::sync() {
    std::lock_guard lock(mutex_);
    settings_->sync();
}

void Defaults::notify(const QString& key) {
    // Observers are views: they hear of a change on the main thread only.
    if (QThread::currentThread() == thread())
        emit changed(key);
    else
        postTo(this, [this, key] { emit changed(key); });
}

}  // namespace tessel
