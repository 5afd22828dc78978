#pragma once
// Video whose every frame carries its number: ten blocks along the top of the
// picture, black for 0 and white for 1, least significant first, each a tenth
// of the width and a sixth of the height; the moving test pattern fills the rest.
// A frame shown anywhere (decoded, or on the screen at any size) tells which it is.

#include <QImage>
#include <QRect>
#include <QString>

namespace corvane::test {

// The lavfi graph of such a video (the rate in frames per second).
inline QString numberedFramesGraph(int width, int height, int rate, double seconds) {
    const QString bit = QStringLiteral("if(mod(floor(N/pow(2,floor(X*10/W))),2),235,16)");
    const QString top = QStringLiteral("lt(Y,H/6)");
    return QStringLiteral(
               "testsrc2=size=%1x%2:rate=%3:duration=%4,"
               "geq=lum='if(%5,%6,lum(X,Y))':cb='if(%5,128,cb(X,Y))':cr='if(%5,128,cr(X,Y))'")
        .arg(width)
        .arg(height)
        .arg(rate)
        .arg(seconds)
        .arg(top, bit);
}

// The number of the frame shown in `picture` of `image`.
inline int numberedFrameAt(const QImage& image, const QRect& picture) {
    int n = 0;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = picture.left() + int((bit + 0.5) * picture.width() / 10);
        const int y = picture.top() + picture.height() / 12;
        n |= (qGray(image.pixel(x, y)) > 128 ? 1 : 0) << bit;
    }
    return n;
}

}  // namespace corvane::test
