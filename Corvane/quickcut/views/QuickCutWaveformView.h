#pragma once
// The waveform strip of the quick-cut editor: a time ruler over the waveform of
// the media's whole duration, zoomed to 1, 4 or 8 times the visible width and
// scrolled sideways, with the playhead, one chip and one flag per chunk. A click
// seeks. Waveform and ruler take the theme's text contrast on the strip's ground.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "waveform/Waveform.h"

class QLabel;
class QScrollArea;

namespace corvane {

class CutPointFlag;
class CuttedSegmentView;
class MPlayerViewModel;
class QuickCutViewModel;
class WaveformView;

// The times along the top of the strip: a tick and a label at every step that
// leaves room for its label.
class QuickCutTimeRuler : public QWidget {
    Q_OBJECT
public:
    static constexpr int rulerHeight = 16;
    struct Mark {
        double second = 0;
        int x = 0;
        QString text;
        QRect label;
    };
    QuickCutTimeRuler(QuickCutViewModel* model, QWidget* parent);
    QList<Mark> marks() const;
    // The step between two marks for a number of pixels per second.
    static double step(double pixelsPerSecond, int labelWidth);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QuickCutViewModel> model_;
};

class QuickCutWaveformView : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 130;
    static constexpr int scrollbarHeight = 16;

    QuickCutWaveformView(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent = nullptr);

    // W: the visible width times the zoom level.
    double contentWidth() const;
    QWidget* content() const { return content_; }
    QScrollArea* scroller() const { return scroller_; }
    WaveformView* waveformView() const { return waveform_; }
    QWidget* playhead() const { return playhead_; }
    QuickCutTimeRuler* ruler() const { return ruler_; }
    // The strip's ground and the waveform's colour in the current theme.
    static QColor groundColor();
    static QColor waveColor();
    QWidget* progressRow() const { return progressRow_; }
    QLabel* noAudioLabel() const { return noAudio_; }
    const QList<CuttedSegmentView*>& chips() const { return chips_; }
    const QList<CutPointFlag*>& flags() const { return flags_; }
    // The waveform configuration for the current settings.
    static Waveform::Configuration configuration();

    // The content's x of a click → the editor's seek (or the time field's focus).
    void clickAt(double x);
    void scrollToPlayhead();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void relayout();
    void rebuildChunks();
    void placeChunks();
    void placePlayhead();
    void refreshState();
    void redrawWaveform();

    QPointer<QuickCutViewModel> model_;
    QPointer<MPlayerViewModel> player_;
    QScrollArea* scroller_;
    QWidget* content_;
    QLabel* noAudio_;
    WaveformView* waveform_ = nullptr;
    QuickCutTimeRuler* ruler_;
    QWidget* playhead_;
    QWidget* progressRow_;
    QLabel* progressText_;
    QList<CuttedSegmentView*> chips_;
    QList<CutPointFlag*> flags_;
};

}  // namespace corvane
