#pragma once
// Turns any widget into a clickable tip: a click opens a popover with content
// the caller builds, hovering shows a tooltip.

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

#include "TesselKit/ui/EdgeBorder.h"

namespace tessel {

class TipsOnClickModifier : public QObject {
    Q_OBJECT
public:
    // The content gets a "close" callback that writes false to isShow.
    using InnerView = std::function<QWidget*(std::function<void()> close)>;
    TipsOnClickModifier(QWidget* view, std::optional<Edge> edge, const QString& tips, InnerView innerView);

    bool isShow() const { return isShow_; }
    void setShow(bool show);
    QFrame* popover() const { return popover_; }
    std::optional<Edge> edge() const { return edge_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void open();
    QPointer<QWidget> view_;
    std::optional<Edge> edge_;
    InnerView innerView_;
    QPointer<QFrame> popover_;
    bool isShow_ = false;
};

TipsOnClickModifier* tipsOnClick(QWidget* view, std::optional<Edge> edge, const QString& tips,
                                 TipsOnClickModifier::InnerView content);

// The ready-made details tip: a selectable text laid out at `width`, and a
// copy button (the default button) when copyable. `copy` hands the text to
// the pasteboard; the popover stays open after copying.
TipsOnClickModifier* tipsOnClick(QWidget* view, const QString& details, bool copyable, double width,
                                 std::function<void(const QString&)> copy = {});

}  // namespace tessel
