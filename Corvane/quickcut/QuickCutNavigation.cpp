// Moving the player through the media, zoom and speed.
#include <QTimer>
#include <algorithm>

#include "TesselKit/foundation/KitHelpers.h"
#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/MacOSKit.h"
#include "quickcut/MediaKit.h"
#include "quickcut/QuickCutViewModel.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

// libmpv reads a negative absolute seek from the end of the file: a step back
// near the start would jump to the end, so targets stop at 0.
void QuickCutViewModel::seekTo(double seconds) {
    if (canSeek())
        player_->seekAbsolute(std::max(0.0, seconds));
}

// Turns a click into a fraction of the width: x 250 of 1000 gives 0.25. A width of 0 gives 0
// instead of a division by zero. While a text field has the focus, the click only toggles the
// focus mark and doesn't seek.
void QuickCutViewModel::clickOnWaveform(double x, double width) {
    const double fraction = width > 0 ? x / width : 0;
    LogMan::shared().trace(QStringLiteral("click on waveform ") + tessel::percentString(fraction, 1, 2));
    if (isTextFieldFocused_) {
        toggleCurrentPosFocusMark();
        return;
    }
    seekToFraction(fraction);
}

void QuickCutViewModel::seekToFraction(double fraction) {
    if (canSeek())
        player_->seekPercent(fraction * 100, true);
}

// Text that can't be parsed raises an alert and leaves the play position as it was.
void QuickCutViewModel::changePlayPosition(const QString& text) {
    LogMan::shared().info(QStringLiteral("Change play pos to ") + text);
    double seconds = 0;
    try {
        seconds = MediaKit::parseTimecode(text.trimmed()).totalSeconds();
    } catch (const tessel::DomainError&) {
        tessel::MacOSKit::showAlert(QString(), AppText::textSubtitleTimeFormatError());
        return;
    }
    seekTo(seconds);
}

// With byChunk, step 0 goes forward to a chunk end and any other step goes back to a chunk start.
// Otherwise step picks one of four time offsets, and moveSelected lets the selected cut point
// follow.
void QuickCutViewModel::movePlayPosition(int step, bool moveSelected, bool byChunk) {
    const double c = player_ ? player_->currentSecond() : 0;
    if (byChunk) {
        // Both bounds count as inside. If two chunks share a bound, the earlier one is taken;
        // between chunks nothing moves.
        const auto found = std::find_if(chunks_.cbegin(), chunks_.cend(),
                                        [c](const QCChunkPtr& h) { return h->t0 <= c && c <= h->t1; });
        if (found == chunks_.cend())
            return;
        const QCChunkPtr& h = *found;
        double target;
        if (step == 0) {
            target = h->t1;
            // Within a second of the end, the jump goes on to the next chunk, so repeated steps
            // don't stick. In a chunk from 10 to 20, position 12 goes to 20, but 19.5 goes to the
            // next chunk's end. The last chunk keeps its own end.
            if (h->t1 - 1 <= c && c <= h->t1 + 1)
                if (const QCChunkPtr next = nextChunk(h))
                    target = next->t1;
        } else {
            target = h->t0;
            if (h->t0 - 1 <= c && c <= h->t0 + 1 && h->idx > 0)
                target = chunks_[h->idx - 1]->t0;
        }
        seekTo(target);
        return;
    }
    static const double offsets[] = {0.1, 5, -0.1, -5};
    // Step 1 at second 12 seeks to 17, step 3 to 7. Steps outside 0 to 3 are clamped to the
    // nearest entry.
    seekTo(c + offsets[std::clamp(step, 0, 3)]);
    if (!moveSelected || !player_ || !player_->isPaused())
        return;
    const auto selected =
        std::find_if(cutPoints_.cbegin(), cutPoints_.cend(), [](const QCCutPointPtr& p) { return p->isSelected; });
    if (selected == cutPoints_.cend())
        return;
    // The pointer is copied because the iterator may be stale when the timer fires.
    QCCutPointPtr point = *selected;
    // The seek needs a moment to take effect. The cut point then takes the position the player
    // reports, not the computed target.
    QTimer::singleShot(100, this, [this, point] {
        point->cutOnSecond = player_ ? player_->currentSecond() : 0;
        emit point->changed();
        updateChunks();
    });
}

// Relies on idx being the chunk's position in chunks_; the last chunk has no next one.
QCChunkPtr QuickCutViewModel::nextChunk(const QCChunkPtr& chunk) const {
    if (chunk->idx >= chunks_.size() - 1)
        return nullptr;
    return chunks_[chunk->idx + 1];
}

void QuickCutViewModel::selectNextChunk() {
    const auto select = [this](const QCChunkPtr& chunk) {
        // A toggle is enough because the current chunk was deselected before. With a single chunk,
        // next wraps to 0 and the same chunk is selected again.
        chunk->endCutPoint->isSelected = !chunk->endCutPoint->isSelected;
        emit chunk->endCutPoint->changed();
        emit chunk->changed();
        seekTo(chunk->t1);
        QTimer::singleShot(100, this, [this] { toggleScrollCurrentMark(); });
    };
    if (const QCChunkPtr current = selectedChunk()) {
        current->endCutPoint->isSelected = false;
        emit current->endCutPoint->changed();
        emit current->changed();
        const int next = current->idx + 1 < chunks_.size() ? current->idx + 1 : 0;
        select(chunks_[next]);
        return;
    }
    if (!chunks_.isEmpty())
        select(chunks_.first());
}

void QuickCutViewModel::setZoomLevel(int index) {
    if (index < 0 || index >= waveZoomLevels_.size())
        return;
    setWaveformZoomLevel(waveZoomLevels_[index]);
    toggleScrollCurrentMark();
}

void QuickCutViewModel::stepZoomLevel(bool down) {
    // The current level must be in the list; if it isn't found, or is already at the end being
    // stepped towards, nothing changes.
    const qsizetype at = waveZoomLevels_.indexOf(waveformZoomLevel_);
    if (at < 0 || (down && at == 0) || (!down && at == waveZoomLevels_.size() - 1))
        return;
    setWaveformZoomLevel(waveZoomLevels_[down ? at - 1 : at + 1]);
    toggleScrollCurrentMark();
}

void QuickCutViewModel::stepSpeed(bool down) {
    const qsizetype at = speeds_.indexOf(currentSpeed_);
    if (at < 0 || (down && at == 0) || (!down && at == speeds_.size() - 1))
        return;
    changeSpeed(speeds_[down ? at - 1 : at + 1]);
}

void QuickCutViewModel::changeSpeed(double speed) {
    // The speed is kept and announced even when there is no player to apply it to.
    currentSpeed_ = speed;
    emit currentSpeedChanged();
    if (player_)
        player_->setSpeed(speed);
}

}  // namespace corvane
