// make-artwork <repository root>
// Paints the application icons and the Windows .ico into img/ and the banner backgrounds
// into adbackgrounds/. Needs no display: it falls back to the offscreen platform.
#include "background.h"
#include "ico.h"
#include "icon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

namespace {

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool saveFile(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    QTextStream(stderr) << "cannot write " << path << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make-artwork <repository root>\n";
        return 2;
    }
    const QDir root(args.at(1));
    if (!root.mkpath(QStringLiteral("img")) || !root.mkpath(QStringLiteral("adbackgrounds")))
        return 1;

    bool ok = true;
    for (int size : {16, 32, 48, 64, 128, 256, 512, 1024}) {
        const QByteArray png = pngBytes(paintIcon(size));
        ok = saveFile(png, root.filePath(QStringLiteral("img/Patchdeck_Icon_%1x%1.png").arg(size)))
            && ok;
        // The .ico holds the very same 256 x 256 PNG.
        if (size == 256 && !writeIco(root.filePath(QStringLiteral("img/Patchdeck.ico")), png)) {
            QTextStream(stderr) << "cannot write img/Patchdeck.ico\n";
            ok = false;
        }
    }
    for (const Background &background : paintBackgrounds()) {
        const QString path = root.filePath(QStringLiteral("adbackgrounds/") + background.fileName);
        ok = saveFile(pngBytes(background.image), path) && ok;
    }
    return ok ? 0 : 1;
}
