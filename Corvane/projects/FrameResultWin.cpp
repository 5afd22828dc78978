/*
 * Shows a project's latest source frame beside its converted frame, in a floating window that
 * remembers its place. The view starts from the live project and watches it in the database; when
 * the state or a counter changes, it throws its widgets away and builds them again. The zoom is
 * held by the view and handed to each new pair of images, so it survives these rebuilds. The
 * window only hosts a root widget, handles dragging and closing, and saves its geometry on close.
 */
#include "projects/FrameResultWin.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>
#include <cmath>
#include <algorithm>
#include <QWheelEvent>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/Defaults.h"
#include "app/DesktopOpen.h"
#include "app/MWinKit.h"
#include "projects/ProjectStyle.h"
#include "projects/SmallControls.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace ps = projectstyle;

namespace {

// An image scaled to fit its space (aspect kept), enlarged about its centre by
// the view's zoom; double click opens the file, the wheel asks the view to zoom.
class FrameImage : public QLabel {
public:
    // Decodes the file once and keeps the full image, from which render() makes each scaled
    // version. A missing or unreadable file leaves the image null and the label empty.
    FrameImage(std::optional<QUrl> url, double zoom, std::function<void(int)> onWheel, QWidget* parent)
        : QLabel(parent), url_(std::move(url)), zoom_(zoom), onWheel_(std::move(onWheel)) {
        setObjectName(QStringLiteral("frameImage"));
        setAlignment(Qt::AlignCenter);
        // The explicit minimum takes the place of the pixmap's own size as the lower limit, so the
        // window can still be made smaller after a large image was shown.
        setMinimumSize(80, 60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setToolTip(AppText::textDoubleTapToViewFullSizeImage());
        if (url_ && QFileInfo(url_->toLocalFile()).isFile()) {
            QImageReader reader(url_->toLocalFile());
            image_ = reader.read();
            if (!image_.isNull())
                tessel::setCachedImageSize(*url_, image_.width(), image_.height());
        }
    }
    // Reads the size cache that the constructor fills after decoding, so it is of use only on a
    // finished object. Without a URL the size is 0 x 0.
    QSize pixelSize() const {
        if (!url_)
            return QSize(0, 0);
        return QSize(int(tessel::cachedImageWidth(*url_)), int(tessel::cachedImageHeight(*url_)));
    }
    void setZoom(double zoom) {
        zoom_ = zoom;
        render();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        render();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (url_)
            DesktopOpen::openPath(url_->toLocalFile());
    }
    void wheelEvent(QWheelEvent* e) override {
        // One wheel notch is 120 units: 240 gives 2 steps and -120 gives -1. A smaller delta such
        // as 60 divides to zero and goes on to the base class.
        const int steps = e->angleDelta().y() / 120;
        if (steps == 0 || !onWheel_)
            return QLabel::wheelEvent(e);
        e->accept();
        onWheel_(steps);
    }

private:
    // Scales the full image to the label's size times the zoom, then cuts out the middle. With a
    // 400 x 300 label, zoom 2 and a 1600 x 1200 image, the scaled image is 800 x 600 and the cut
    // starts at 200, 150. At zoom 1 nothing is cut. Starting from the original each time avoids
    // adding up scaling losses.
    void render() {
        if (image_.isNull() || size().isEmpty())
            return;
        const QImage fitted = image_.scaled(size() * zoom_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QRect shown(QPoint(0, 0), fitted.size().boundedTo(size()));
        shown.moveCenter(fitted.rect().center());
        setPixmap(QPixmap::fromImage(fitted.copy(shown)));
    }

    std::optional<QUrl> url_;
    QImage image_;
    double zoom_;
    std::function<void(int)> onWheel_;
};

QLabel* grayText(const QString& text, double size, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(ps::systemFont(size));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ps::gray());
    l->setPalette(pal);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

std::optional<QUrl> FrameResultView::sourceFrameURL(const VProject& project) { return project.lastFrameURL(); }

// The converted frame is expected beside the source under a name with an underscore before the
// dot: 0001.png leads to 0001_.png. This only forms the path and doesn't check that the file
// exists.
std::optional<QUrl> FrameResultView::convertedFrameURL(const VProject& project) {
    const auto source = sourceFrameURL(project);
    if (!source)
        return std::nullopt;
    const QFileInfo info(source->toLocalFile());
    QString name = info.fileName();
    name.replace(QLatin1Char('.'), QStringLiteral("_."));
    return QUrl::fromLocalFile(info.dir().filePath(name));
}

FrameResultView::FrameResultView(const VProject& project, QWidget* parent) : QWidget(parent), project_(project) {
    // The selection keeps the project as it was when chosen: the view shows it as it is now.
    if (auto live = MDBHelper::shared().database().thaw(project))
        project_ = *live;
    stack_ = new QVBoxLayout(this);
    observer_ = new ProjectObserver(MDBHelper::shared().database(), project_.key, this);
    connect(observer_, &ProjectObserver::changed, this, [this](const VProject& p) {
        // Only what the view shows: the counters and the frame they point at.
        const bool same = p.state == project_.state && p.finish_frames == project_.finish_frames &&
                          p.real_frames == project_.real_frames;
        // The copy is renewed even if nothing visible changed, and only after the comparison,
        // which needs the old values.
        project_ = p;
        if (!same)
            rebuild();
    });
    rebuild();
}

void FrameResultView::rebuild() {
    // The widgets of nested rows belong to the view, not to their layouts:
    // each goes with its layout item, or every finished frame would leave two
    // decoded frames and their labels behind on the view.
    while (QLayoutItem* item = stack_->takeAt(0))
        delete item;
    // Only direct children are listed, because deleting one also deletes everything inside it; a
    // recursive list would hold pointers to widgets already gone.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // Everything the accessors report is reset here, so the early return for a finished project
    // leaves no captions from the frames shown before.
    cleaned_ = project_.state == ProjectState::finish;
    prompt_ = false;
    counters_ = sourceCaption_ = resultCaption_ = QString();
    if (cleaned_) {
        stack_->addStretch(1);
        stack_->addWidget(grayText(AppText::textFrameResultCleanedOnFinish(), 20, this));
        stack_->addStretch(1);
        return;
    }
    counters_ = QStringLiteral("%1/%2").arg(project_.finish_frames).arg(project_.real_frames);
    auto* counters = new QHBoxLayout;
    counters->addStretch(1);
    for (const QString& t :
         {QString::number(project_.finish_frames), QStringLiteral("/"), QString::number(project_.real_frames)})
        counters->addWidget(new QLabel(t, this));
    counters->addStretch(1);
    stack_->addLayout(counters);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    stack_->addWidget(line);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    auto column = [&](FrameImage* image, QWidget* caption) {
        auto* v = new QVBoxLayout;
        v->addWidget(image, 1);
        v->addWidget(caption, 0, Qt::AlignHCenter);
        row->addLayout(v, 1);
    };
    // Both frames share one zoom: the wheel over either enlarges the same spot of both.
    auto onWheel = [this](int steps) { setZoom(zoom_ * std::pow(1.25, steps)); };
    // Gets the current zoom, so a frame that arrives while the user is zoomed in appears at the
    // same enlargement.
    auto* source = new FrameImage(sourceFrameURL(project_), zoom_, onWheel, this);
    const QSize sourceSize = source->pixelSize();
    sourceCaption_ =
        QStringLiteral("%1 %2 x %3").arg(AppText::textSource()).arg(sourceSize.width()).arg(sourceSize.height());
    column(source, new QLabel(sourceCaption_, this));
    if (project_.state == ProjectState::created) {
        prompt_ = true;
        row->addWidget(grayText(AppText::textStartConvertTaskToSeeFrameResult(), 20, this));
    }
    auto* result = new FrameImage(convertedFrameURL(project_), zoom_, onWheel, this);
    const QSize resultSize = result->pixelSize();
    resultCaption_ =
        QStringLiteral("%1 %2 x %3 ").arg(AppText::textResult()).arg(resultSize.width()).arg(resultSize.height());
    // The caption and the scale suffix are two labels with different fonts, joined in one widget
    // because column() takes a single caption.
    auto* caption = new QWidget(this);
    auto* ch = new QHBoxLayout(caption);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(new QLabel(resultCaption_, caption));
    if (!project_.scaleSuffix().isEmpty())
        ch->addWidget(grayText(project_.scaleSuffix(), 11, caption));
    // Added after the label was made, so the suffix isn't shown twice while resultCaption() still
    // returns the whole text.
    resultCaption_ += project_.scaleSuffix();
    column(result, caption);
    stack_->addLayout(row, 1);
    stack_->addStretch(0);
}

// Keeps the zoom between 1 and 8. Ten notches up from 1 would give about 9.3 and stop at 8, and
// wheeling down never goes below the fitted size.
void FrameResultView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 1.0, 8.0);
    for (QLabel* image : findChildren<QLabel*>(QStringLiteral("frameImage")))
        static_cast<FrameImage*>(image)->setZoom(zoom_);
}

QString FrameResultView::countersText() const { return counters_; }
QString FrameResultView::sourceCaption() const { return sourceCaption_; }
QString FrameResultView::resultCaption() const { return resultCaption_; }
bool FrameResultView::showsCleanedNotice() const { return cleaned_; }
bool FrameResultView::showsStartPrompt() const { return prompt_; }

// Part of the settings key under which the constructor reads the geometry and closeEvent() writes
// it, so both must use this same name.
QString FrameResultWin::autosaveName() { return AppText::textFrameResultViewer() + QStringLiteral(" Window X"); }

FrameResultWin::FrameResultWin(QWidget* rootView, CloseHandler onClose, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), onClose_(std::move(onClose)) {
    setWindowTitle(AppText::textFrameResultViewer());
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    applyLightDark(this);
    setAutoFillBackground(true);
    resize(1200, 500);
    const QByteArray geometry =
        tessel::Defaults::shared().value(QStringLiteral("FrameAutosave/") + autosaveName()).toByteArray();
    // The saved geometry overrides the default size set above. If there is none or it can't be
    // restored, the window is placed over the main window instead.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        MWinKit::placeOverMainWindow(this);
    // Escape goes through close(), so it also saves the geometry and calls the close handler.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    setRootView(rootView);
}

FrameResultWin::~FrameResultWin() { LogMan::shared().info(QStringLiteral("-- FrameResultWin deinit")); }

// Takes ownership through the layout and deletes the previous root, so the widget passed in must
// not be the one already shown. Null leaves the window empty.
void FrameResultWin::setRootView(QWidget* rootView) {
    delete root_;
    root_ = rootView;
    if (root_)
        layout_->addWidget(root_);
}

void FrameResultWin::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    event->accept();
    // The window system moves the window if it can. Only if it declines is the offset stored,
    // which is what turns on the manual drag in mouseMoveEvent().
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // The distance from the frame's corner to the pointer: a press at 510, 320 on a window at 500,
    // 300 stores 10, 20, and a move to 610, 420 puts the corner at 600, 400.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FrameResultWin::mouseMoveEvent(QMouseEvent* event) {
    if (!dragOffset_ || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *dragOffset_);
    event->accept();
}

void FrameResultWin::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

void FrameResultWin::closeEvent(QCloseEvent* event) {
    tessel::Defaults::shared().setValue(QStringLiteral("FrameAutosave/") + autosaveName(), saveGeometry());
    event->accept();
    // Called last, after the geometry is saved, so nothing here touches the window once the
    // handler has run.
    if (onClose_)
        onClose_();
}

}  // namespace corvane
