// Build tool: writes the program's icon for the shortcuts and the desktop entry, and the
// pictures of the distribution's handbook, from the program's own drawings.
#include "app/commandstate.h"
#include "resources/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

bool Save(const QImage& image, const QString& path)
{
    if (image.save(path))
        return true;
    std::fprintf(stderr, "sv_makeartwork: cannot write %s\n", qPrintable(path));
    return false;
}

// JPEG has no transparency: icons go on white, as on the handbook's pages.
QImage OnWhite(const QIcon& icon, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sv_makeartwork ICON.png IMAGES-FOLDER\n");
        return 2;
    }
    const QString icon = QString::fromLocal8Bit(argv[1]);
    const QString images = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(images);
    bool ok = Save(ProgramIcon().pixmap(64, 64).toImage(), icon);

    // The handbook's pictures: 1 the program's icon, 2 the start-up picture, 3 the plant
    // picture, 4 to 12 the toolbar buttons in their toolbar order.
    QList<QImage> pictures{OnWhite(ProgramIcon(), 64), SplashPixmap().toImage()};
    QImage plant(320, 200, QImage::Format_RGB32);
    {
        QPainter painter(&plant);
        DrawPlantPicture(painter, plant.rect());
    }
    pictures << plant;
    for (int id : {ID_FILE_OPEN, ID_CONNECT, ID_DISCONNECT, ID_ADD_INSTR, ID_REMOVE_INSTR,
                   ID_DATALOGGER, ID_CONNECTION_SETUP, ID_AUTODETECT, ID_HANDBOOK})
        pictures << OnWhite(CommandIcon(id), 32);
    for (int i = 0; i < pictures.size(); ++i)
        ok = Save(pictures.at(i),
                  images + QStringLiteral("/Image%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'))) &&
             ok;
    return ok ? 0 : 1;
}
