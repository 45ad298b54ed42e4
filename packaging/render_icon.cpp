// Draws the program's SVG icon as square PNGs, one per size: render_icon SVG OUT_FOLDER SIZE...
// writes OUT_FOLDER/SIZExSIZE/apps/NAME.png, the layout of an icon theme.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

// Sizes are drawn in argument order and the first failure ends the run, leaving icons of earlier
// sizes on disk; exit code 2 means bad arguments, 1 a file not read or written.
int main(int argc, char* argv[]) {
    QTextStream err(stderr);
    if (argc < 4) {
        err << "usage: render_icon SVG OUT_FOLDER SIZE...\n";
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        err << "cannot read " << svg << "\n";
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size <= 0) {
            err << "not a size: " << argv[i] << "\n";
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined pixels, so whatever the SVG leaves bare must be
        // cleared first.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // Both %2 markers take the size, so 48 gives 48x48; filling both values in one call keeps
        // a "%2" inside the folder name from being replaced.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out, QString::number(size));
        const QString file = folder + "/" + QFileInfo(svg).completeBaseName() + ".png";
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            err << "cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
