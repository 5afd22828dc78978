// Renders the application's SVG icon as the PNG sizes of the hicolor theme:
// render_icon <icon.svg> <out-folder> <size>... writes <out>/<size>x<size>/apps/corvane.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
    // Has to come before the QGuiApplication constructor, which picks the platform plugin;
    // offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon icon.svg out-folder size...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        // A fresh reader for each size, since read() consumes the file.
        QImageReader reader(QString::fromLocal8Bit(argv[1]));
        // Set before read() so the SVG is drawn at the target size, not resampled afterwards.
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        // One arg() fills both %2 marks: size 48 gives <out>/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        // Short-circuiting means no folder is made for an image that failed to load; sizes already
        // written stay on disk.
        if (image.isNull() || !QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/corvane.png"))) {
            std::fprintf(stderr, "render_icon: can't render %s at %d: %s\n", argv[1], size, qPrintable(reader.errorString()));
            return 1;
        }
    }
    return 0;
}
