/*
 * Types an emoji into the widget that had the keyboard focus, through IBus's own picker where that
 * can be started and through a popup grid otherwise. open() notes the focus widget before the
 * popup appears, and a click in the grid leads to insert(), which writes into that widget, closes
 * the popup and gives the focus back. The target is held by a QPointer, so a field destroyed while
 * the grid is open reads as null. The grid deletes itself when it closes.
 */
#include "app/EmojiPicker.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>

namespace corvane {

namespace {

// UTF-8 strings rather than single characters, because some entries consist of more than one code
// point. The position in the list becomes part of the button's object name, so a new order renames
// the buttons.
const char* const emojiList[] = {
    "😀", "😃", "😄", "😁", "😆", "😅", "😂", "🙂", "😉", "😊", "😍", "😘", "😎", "🤔", "😐", "😴",
    "😢", "😭", "😡", "😱", "👍", "👎", "👏", "🙏", "💪", "👀", "❤️", "💔", "⭐", "✨", "🔥", "🎉",
    "🎬", "🎥", "📷", "🎞️", "🎵", "🎤", "🌅", "🌙", "☀️", "🌈", "🌊", "🌲", "🐶", "🐱", "🚗", "✈️",
    "✅", "❌", "⚠️", "❓", "💡", "📌", "📁", "🕒",
};
constexpr int columns = 8;

}  // namespace

// One of the three variables naming IBus is enough. They can be set where the program is not
// installed, hence the search for the executable.
bool EmojiPicker::inputMethodHasPicker() {
    const bool ibus = qEnvironmentVariable("QT_IM_MODULE") == QLatin1String("ibus") ||
                      qEnvironmentVariable("GTK_IM_MODULE") == QLatin1String("ibus") ||
                      qEnvironmentVariable("XMODIFIERS") == QLatin1String("@im=ibus");
    return ibus && !QStandardPaths::findExecutable(QStringLiteral("ibus")).isEmpty();
}

EmojiPicker* EmojiPicker::open() {
    // IBus's picker types into the focused field itself.
    if (inputMethodHasPicker() && QProcess::startDetached(QStringLiteral("ibus"), {QStringLiteral("emoji")}))
        return nullptr;
    // The focus widget is read before show(), since the popup takes the keyboard once it is up. It
    // may be null; the active window then serves as the anchor only, not as a target.
    auto* picker = new EmojiPicker(QApplication::focusWidget());
    QWidget* anchor = picker->target() ? picker->target() : QApplication::activeWindow();
    if (anchor)
        picker->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    picker->show();
    return picker;
}

EmojiPicker::EmojiPicker(QWidget* target) : QFrame(nullptr, Qt::Popup), target_(target) {
    setObjectName(QStringLiteral("emojiPicker"));
    // The popup has no parent to delete it, so closing it, also by a click outside, has to.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(6, 6, 6, 6);
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(20);
    int i = 0;
    for (const char* e : emojiList) {
        const QString emoji = QString::fromUtf8(e);
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("emoji_%1").arg(i));
        b->setText(emoji);
        b->setFont(font);
        b->setAutoRaise(true);
        b->setFixedSize(34, 34);
        connect(b, &QToolButton::clicked, this, [this, emoji] { insert(emoji); });
        // Filled row by row: button 10 goes to row 1, column 2.
        grid->addWidget(b, i / columns, i % columns);
        ++i;
    }
}

// The text goes in at the cursor and replaces a selection. A target of another kind, or one that
// is gone, receives nothing, but the picker still closes.
void EmojiPicker::insert(const QString& emoji) {
    if (auto* line = qobject_cast<QLineEdit*>(target_.data()))
        line->insert(emoji);
    else if (auto* text = qobject_cast<QTextEdit*>(target_.data()))
        text->insertPlainText(emoji);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(target_.data()))
        plain->insertPlainText(emoji);
    // Closing deletes through deleteLater(), so target_ can still be read below.
    close();
    if (target_) {
        target_->activateWindow();
        target_->setFocus();
    }
}

}  // namespace corvane
