// Corvane's entry point: the composition root that links every layer.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow win;
    win.setWindowTitle(QStringLiteral("Corvane"));
    win.resize(1100, 700);
    win.show();
    return app.exec();
}
