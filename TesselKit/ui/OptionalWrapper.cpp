/*
 * Relays the notify signals of one replaceable object as a single changed() signal, and reads or
 * writes that object's properties by name. Replacing the object drops the old connections before
 * new ones are made.
 */
#include "TesselKit/ui/OptionalWrapper.h"

#include <QMetaProperty>

namespace tessel {

OptionalWrapper::OptionalWrapper(QObject* object, QObject* parent) : QObject(parent) {
    object_ = object;
    observe(object);
}

// changed() goes out while object_ is still the old object. Listeners that only schedule work,
// such as QWidget::update, see the new one when they run.
void OptionalWrapper::setOptionalObject(QObject* object) {
    observe(object);
    object_ = object;
}

void OptionalWrapper::observe(QObject* object) {
    emit changed();
    for (const auto& c : subscriptions_)
        disconnect(c);
    subscriptions_.clear();
    if (!object)
        return;
    // Every published property's notify signal counts as a change of the object.
    const QMetaObject* meta = object->metaObject();
    const int slot = metaObject()->indexOfSlot("objectChanged()");
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.hasNotifySignal())
            subscriptions_ << connect(object, p.notifySignal(), this, metaObject()->method(slot));
    }
}

void OptionalWrapper::objectChanged() { emit changed(); }

std::optional<QVariant> OptionalWrapper::Binding::get() const {
    if (!box || !box->optionalObject())
        return std::nullopt;
    // An unknown property name yields a present but invalid QVariant; nullopt means no object is
    // held.
    return box->optionalObject()->property(property.constData());
}

void OptionalWrapper::Binding::set(const std::optional<QVariant>& value) const {
    if (!value || !box || !box->optionalObject())
        return;
    box->optionalObject()->setProperty(property.constData(), *value);
}

}  // namespace tessel
