#pragma once
// The kit's standard text and container looks: multi-line text with a line
// limit and spacing, fixed-width text, the rounded card around a group of
// controls, scrolling switched off, and a black test background.

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

namespace tessel {

// maxLines 0 means 10; the label grows vertically to show its lines.
QLabel* sysLineSpacing(QLabel* label, int maxLines, double lineSpacing);
// Laid out at `frameWidth`, no line limit, grows vertically.
QLabel* sysLineSpacingFixedWidth(QLabel* label, double frameWidth, double lineSpacing);
// The line limit sysLineSpacing applies for a given maxLines.
int effectiveLineLimit(int maxLines);

// MSysRoundedContainerView: a stack of the content with `padding`, the control
// background, corners of radius 10 and a hairline border for the current theme.
class MSysRoundedContainerView : public QFrame {
    Q_OBJECT
public:
    MSysRoundedContainerView(bool isHStack, double padding, QWidget* parent = nullptr);
    QBoxLayout* stack() const { return stack_; }
    void addWidget(QWidget* w) { stack_->addWidget(w, 0, isHStack_ ? Qt::AlignVCenter : Qt::AlignHCenter); }
    bool isHStack() const { return isHStack_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isHStack_;
    QBoxLayout* stack_;
};

// sysRoundedContainer(isHStack:padding:): wraps `content` in a container.
MSysRoundedContainerView* sysRoundedContainer(QWidget* content, bool isHStack, double padding);

// Scrolling off for every scroll area inside `view`.
void sysDisableScroll(QWidget* view);
void testBGBlack(QWidget* view);

}  // namespace tessel
