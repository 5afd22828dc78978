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

bool KeyDownMonitor::eventFilter(QObject* watched, QEvent* event) {
    // A key with a menu shortcut (Ctrl+A) reaches us only as a shortcut override.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->timestamp() == lastTimestamp_ && key->key() == lastKey_ && !key->isAutoRepeat())
        return false;
    lastTimestamp_ = key->timestamp();
    lastKey_ = key->key();
    QWidget* window = QApplication::activeWindow();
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
