/*
 * Builds the shortcut help as one column: a heading, a dividing line, a row per shortcut and a
 * closing hint. The key and description pairs come from a static list, and the constructor turns
 * each pair into a bordered key label and a wrapping description beside it. The page is filled
 * once at construction, so its texts stay as they were when it was made. The key label draws its
 * own border on top of what QLabel paints.
 */
#include "quickcut/views/QuickCutTipsView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "TesselKit/services/MText.h"
#include "TesselKit/ui/LineSpacing.h"
#include "quickcut/views/QCViewStyle.h"
#include "texts/AppText.h"

namespace corvane {

ShortKeyWordLabel::ShortKeyWordLabel(const QString& key, QWidget* parent) : QLabel(key, parent) {
    setContentsMargins(4, 2, 4, 2);
    // QLabel leaves its background unpainted by default; with the fill on, the two palette roles
    // below decide the colours of the cap.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    // The border colour is looked up during painting, so a theme change needs a repaint to show.
    qc::repaintOnThemeChange(this);
}

void ShortKeyWordLabel::paintEvent(QPaintEvent* event) {
    // The label paints first, so the border lies over its background and isn't covered by it.
    QLabel::paintEvent(event);
    QPainter p(this);
    qc::strokeRounded(p, rect(), 0, qc::faintLineColor());
}

// Builds a fresh list on each call. The constructor shows the rows in exactly this order, so
// moving an entry here moves it on the page.
QList<QuickCutTipsView::Row> QuickCutTipsView::shortcutRows() {
    // The command key of the key map is Ctrl here and option is Alt.
    return {
        {QStringLiteral("c"), AppText::textCutOnCurrentFrame()},
        {QStringLiteral("esc"), AppText::textReleaseSelectedChunk()},
        {QStringLiteral("s"), AppText::textSelectOrUnselectCurrentFram()},
        {QStringLiteral("m"), AppText::textMoveSelectedCutPointToCurre()},
        {QStringLiteral("123"), AppText::textQuickSwitchWaveZoomLevel1X4()},
        {QStringLiteral("\u2191\u2193"), AppText::textSwitchWaveZoomLevel()},
        {QStringLiteral("r"), AppText::textRedrawWaveformOnZoomLevel()},
        {QStringLiteral("\u2190\u2192"), AppText::textMove01Second()},
        {QStringLiteral("ctrl+\u2190\u2192"), AppText::textMove5Second()},
        {QStringLiteral("shift+(ctrl)+\u2190\u2192"), AppText::textMoveSelectedCutPoint01Or5Se()},
        {QStringLiteral("alt+\u2190\u2192"), AppText::textSeekToPreviousOrNextSegment()},
        {QStringLiteral("ctrl+z"), AppText::textUndoCutPointChange()},
        {QStringLiteral("ctrl+shift+z"), AppText::textRedoCutPointChange()},
        {QStringLiteral("delete"), AppText::textDeleteSelectedCutPoint()},
        {QStringLiteral("tab"), AppText::textSwitchChunk()},
        {QStringLiteral("enter"), AppText::textSwitchCheckedOrNot()},
        {QStringLiteral("space"), AppText::textPlayOrStopMediaPlayer()},
        {QStringLiteral("o"), AppText::textOpenNewMediaFile()},
        {QStringLiteral("e"), AppText::textEraseAllCutPoints()},
        {QStringLiteral("h"), AppText::textShowThisKeyboardHelpInfo()},
    };
}

QuickCutTipsView::QuickCutTipsView(bool isInHelpPopup, double kbSpace, QWidget* parent)
    : QWidget(parent), isInHelpPopup_(isInHelpPopup) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);

    auto* heading = new QLabel(QStringLiteral("\u2328 ") + tessel::MText::sysShortCut() + QLatin1Char(':'), this);
    heading->setObjectName(QStringLiteral("tipsHeading"));
    column->addWidget(heading);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);

    for (const Row& row : shortcutRows()) {
        auto* line = new QHBoxLayout;
        // The gap between cap and description is cut to whole pixels: 7.9 gives 7.
        line->setSpacing(int(kbSpace));
        auto* cap = new ShortKeyWordLabel(row.key, this);
        auto* desc = new QLabel(row.description, this);
        qc::followTextColor(desc, &qc::secondaryText);
        desc->setWordWrap(true);
        if (!isInHelpPopup)
            tessel::sysLineSpacing(desc, 2, 0);
        // Stretch 0 against 1: the cap keeps its own width and the description takes the rest,
        // wrapping there.
        line->addWidget(cap, 0, Qt::AlignVCenter);
        line->addWidget(desc, 1, Qt::AlignVCenter);
        column->addLayout(line);
        // Both lists grow together, so one index means the same shortcut in both and in
        // shortcutRows(). The labels belong to this widget; the lists just point at them.
        keyCaps_ << cap;
        descriptions_ << desc;
    }

    auto* closing = new QLabel(QStringLiteral("\U0001F5B1 ") + AppText::textCutPointSupportDragOnFlag(), this);
    closing->setObjectName(QStringLiteral("tipsClosing"));
    closing->setWordWrap(true);
    column->addWidget(closing);
}

}  // namespace corvane
