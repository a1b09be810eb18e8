// Renders Tolvane's logo (app/logo.cpp) as the PNG icons of the desktop's icon theme.
#include "app/logo.h"

#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv) {
    // Qt needs the application object before a QPixmap can be made.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tolvane_render_icons FOLDER SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        // toInt gives 0 for text that is no number, so the size test refuses it before a logo is
        // drawn; icons written earlier stay.
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QString file = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/%1.png").arg(size);
        if (size <= 0 || !tolvane::TolvaneLogo(size, 1.0).toImage().save(file)) {
            std::fprintf(stderr, "tolvane_render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
