#pragma once
// The frame-result viewer: one source frame of a project beside its converted
// twin, at their pixel sizes, while the project is converted. The window is
// opened, refreshed and closed through MWinKit; closing it turns the viewer off.

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "store/VProject.h"

class QLabel;
class QVBoxLayout;

namespace corvane {

template <class T>
class RecordObserver;

class FrameResultView : public QWidget {
    Q_OBJECT
public:
    explicit FrameResultView(const VProject& project, QWidget* parent = nullptr);

    // The source frame (lastFrameURL) and the converted one beside it
    // ("0042.jpg" -> "0042_.jpg"); absent without a source frame.
    static std::optional<QUrl> sourceFrameURL(const VProject& project);
    static std::optional<QUrl> convertedFrameURL(const VProject& project);

    QString countersText() const;
    QString sourceCaption() const;
    QString resultCaption() const;
    bool showsCleanedNotice() const;
    bool showsStartPrompt() const;
    // The enlargement of both frames (1: whole frame), changed by the wheel over either.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    const VProject& project() const { return project_; }

private:
    void rebuild();
    VProject project_;
    RecordObserver<VProject>* observer_;
    QVBoxLayout* stack_;
    QString counters_, sourceCaption_, resultCaption_;
    bool cleaned_ = false, prompt_ = false;
    double zoom_ = 1.0;
};

class FrameResultWin : public QWidget {
    Q_OBJECT
public:
    // Called when the window closes (the viewer's toggle goes off).
    using CloseHandler = std::function<void()>;
    FrameResultWin(QWidget* rootView, CloseHandler onClose, QWidget* parent = nullptr);
    ~FrameResultWin() override;

    // Replaces the content with a view of another project.
    void setRootView(QWidget* rootView);
    QWidget* rootView() const { return root_; }
    static QString autosaveName();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A press on the background (what no child takes) drags the window: by the
    // window manager where the platform offers it, else by following the pointer.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVBoxLayout* layout_;
    std::optional<QPoint> dragOffset_;  // pointer minus window origin while following the pointer
    QWidget* root_ = nullptr;
    CloseHandler onClose_;
};

}  // namespace corvane
