// The reference of the startup benchmark: the least a Qt Widgets program does to show a window.
#include "first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tolvane::bench::FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    QWidget window;
    window.resize(480, 320);
    window.show();
    return QApplication::exec();
}
