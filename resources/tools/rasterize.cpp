// Build tool: renders one of the project's SVG drawings to a PNG or ICO file of a given size.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Exits with 2 for a wrong argument count and 1 when the drawing cannot be read or the picture
// cannot be written.
int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: rasterize <in.svg> <out.png|out.ico> <width> <height>\n");
        return 2;
    }
    // Set before the application object is built, since Qt picks its platform plugin at that
    // moment; "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "rasterize: cannot read %s\n", argv[1]);
        return 1;
    }
    // Text that is not a number becomes 0, which makes the image null, so save() below fails and
    // the tool ends with 1.
    QImage image(QString::fromLatin1(argv[3]).toInt(), QString::fromLatin1(argv[4]).toInt(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "rasterize: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
