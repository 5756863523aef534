// Build tool: draws the demo plant picture and writes it as a Windows bitmap.
#include "resources/artwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sv_makeplant OUTPUT.bmp\n");
        return 2;
    }
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawPlantPicture(painter, image.rect());
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::fprintf(stderr, "sv_makeplant: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
