#pragma once
// Observing an object that may be absent: OptionalWrapper follows the
// notify signals of whatever QObject it currently holds and announces a
// change of its own for each; bindings by property name read absent while no
// object is held. Wrap hosts any widget made (and updated) by callbacks.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>

namespace tessel {

class OptionalWrapper : public QObject {
    Q_OBJECT
public:
    explicit OptionalWrapper(QObject* object = nullptr, QObject* parent = nullptr);

    QObject* optionalObject() const { return object_; }
    // Announces a change, then moves the subscription to the new object.
    void setOptionalObject(QObject* object);

    // A two-way binding to one property of the held object.
    struct Binding {
        QPointer<OptionalWrapper> box;
        QByteArray property;
        std::optional<QVariant> get() const;
        // A present value sets the property when an object is held; otherwise dropped.
        void set(const std::optional<QVariant>& value) const;
    };
    Binding binding(const QByteArray& property) { return Binding{this, property}; }

signals:
    void changed();

private slots:
    void objectChanged();

private:
    void observe(QObject* object);
    QPointer<QObject> object_;
    QVector<QMetaObject::Connection> subscriptions_;
};

// Hosts a widget made by `makeView`; `update` brings it up to date on request.
template <class V>
class Wrap : public QWidget {
public:
    Wrap(std::function<V*()> makeView, std::function<void(V*)> update = {}, QWidget* parent = nullptr)
        : QWidget(parent), update_(std::move(update)) {
        view_ = makeView();
        view_->setParent(this);
    }
    V* hosted() const { return view_; }
    void updateView() {
        if (update_)
            update_(view_);
    }

protected:
    void resizeEvent(QResizeEvent*) override { view_->setGeometry(rect()); }

private:
    V* view_;
    std::function<void(V*)> update_;
};

// Removes the first element equal to `value` and appends `value`; unchanged when none is equal.
template <class T>
void moveToEnd(QVector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end())
        return;
    list.erase(it);
    list.push_back(value);
}

}  // namespace tessel
