#include "app/KeyDownMonitor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace corvane {

KeyDownMonitor::KeyDownMonitor(QObject* parent) : QObject(parent) {
    if (qApp)
        qApp->installEventFilter(this);
}

KeyDownMonitor::~KeyDownMonitor() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyDownMonitor::isRepeatDelivery(QObject* watched, QKeyEvent* key) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The window system's window forwards the event to its focus widget.
    if (!widget)
        return true;
    // The same event passed on to a parent of the widget that had it.
    auto* last = qobject_cast<QWidget*>(lastReceiver_.data());
    const bool propagated =
        key == lastEvent_ && key->type() == lastType_ && last && widget != last && widget->isAncestorOf(last);
    lastEvent_ = key;
    lastType_ = key->type();
    lastReceiver_ = watched;
    if (propagated)
        return true;
    const Stroke stroke{key->key(), key->modifiers(), key->isAutoRepeat(), key->timestamp()};
    if (key->type() == QEvent::ShortcutOverride) {
        // Plain keys come as presses, which carry the key's position too (an
        // override made for a sent press has none); only a key that may be a
        // menu shortcut is taken here, and its press, if any, is skipped.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return true;
        overridden_ = stroke;
        return false;
    }
    // The press that follows an override handled already.
    const bool followsOverride =
        overridden_ && overridden_->key == stroke.key && overridden_->modifiers == stroke.modifiers &&
        overridden_->autoRepeat == stroke.autoRepeat && overridden_->timestamp == stroke.timestamp;
    overridden_.reset();
    return followsOverride;
}

bool KeyDownMonitor::eventFilter(QObject* watched, QEvent* event) {
    // A key with a menu shortcut (Ctrl+A) reaches us only as a shortcut override.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isRepeatDelivery(watched, key))
        return false;
    // An open menu or a modal dialog has the keyboard: Space there is theirs.
    if (QApplication::activePopupWidget())
        return false;
    QWidget* window = QApplication::activeWindow();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
        return false;
    if (auto* handler = dynamic_cast<KeyDownHandler*>(window))
        handler->handleKeyDown(*key);
    // Never withheld: the window gets the key whatever the handler did.
    return false;
}

bool textInputHasFocus() {
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (qobject_cast<QAbstractSpinBox*>(w))
        return true;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->isEditable();
    return false;
}

}  // namespace corvane
