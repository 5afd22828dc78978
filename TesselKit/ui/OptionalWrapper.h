#pragma once
// Observing an object that may be absent: OptionalWrapper follows the
// notify signals of whatever QObject it currently holds and announces a
// change of its own for each; bindings by property name read absent while no
// object is held. A widget holds one through OptionalObservedObject (a box of
// its own, made with the holder) or OptionalStateObject (one box per widget,
// made on first use and kept while the widget lives); either repaints the
// widget on every change. Wrap hosts any widget made (and updated) by callbacks.
//
//     class Panel : public QWidget {
//         tessel::OptionalStateObject<Project> project_{this, "project", [] { return nullptr; }};
//         void paintEvent(QPaintEvent*) override { if (Project* p = project_.get()) ... }
//     };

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

// An object that may be absent, held by `view`, which repaints on every change
// of the box. The box belongs to this holder: a new holder is a new box.
template <class T>
class OptionalObservedObject {
public:
    explicit OptionalObservedObject(QWidget* view, T* object = nullptr) : box_(new OptionalWrapper(object, view)) {
        QObject::connect(box_, &OptionalWrapper::changed, view, qOverload<>(&QWidget::update));
    }
    ~OptionalObservedObject() { delete box_; }
    OptionalObservedObject(const OptionalObservedObject&) = delete;
    OptionalObservedObject& operator=(const OptionalObservedObject&) = delete;

    T* get() const { return qobject_cast<T*>(box_->optionalObject()); }
    void set(T* object) { box_->setOptionalObject(object); }
    OptionalWrapper* box() const { return box_; }
    OptionalWrapper::Binding binding(const QByteArray& property) const { return box_->binding(property); }

private:
    OptionalWrapper* box_;
};

// The same, but the box is the widget's own: made, with the object `initial`
// yields, the first time a holder of that name is used with the widget, and
// found again by every later holder of the widget (a rebuilt holder keeps the
// object; `initial` runs once per widget). The box ends with the widget.
template <class T>
class OptionalStateObject {
public:
    OptionalStateObject(QWidget* view, QByteArray name, std::function<T*()> initial)
        : view_(view), name_(std::move(name)), initial_(std::move(initial)) {}

    T* get() const { return qobject_cast<T*>(box()->optionalObject()); }
    void set(T* object) { box()->setOptionalObject(object); }
    OptionalWrapper::Binding binding(const QByteArray& property) const { return box()->binding(property); }

    OptionalWrapper* box() const {
        const QString key = QStringLiteral("optional-state:") + QString::fromLatin1(name_);
        if (auto* found = view_->findChild<OptionalWrapper*>(key, Qt::FindDirectChildrenOnly))
            return found;
        auto* made = new OptionalWrapper(initial_ ? initial_() : nullptr, view_);
        made->setObjectName(key);
        QObject::connect(made, &OptionalWrapper::changed, view_, qOverload<>(&QWidget::update));
        return made;
    }

private:
    QWidget* view_;
    QByteArray name_;
    std::function<T*()> initial_;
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
