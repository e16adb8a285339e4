// Writes a picture of the icon resource (an XPM file) as a PNG file for the
// desktop's icon theme: icon_png IN.xpm OUT.png [SIZE]
// With SIZE the picture is scaled to SIZE x SIZE pixels by repeating pixels,
// so that its sharp 16-colour pixels stay sharp at the theme's larger sizes.
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: icon_png IN.xpm OUT.png [SIZE]\n");
        return 2;
    }
    QImage picture(QString::fromLocal8Bit(argv[1]), "XPM");
    if (picture.isNull()) {
        std::fprintf(stderr, "icon_png: cannot read %s\n", argv[1]);
        return 1;
    }
    if (argc == 4) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[3]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "icon_png: SIZE must be from 1 to 1024, found %s\n", argv[3]);
            return 2;
        }
        picture = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "icon_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
