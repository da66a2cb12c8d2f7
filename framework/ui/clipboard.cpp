/*
 * Puts a metafile picture on the clipboard in several forms at once: a Qt image, PNG bytes, SVG
 * and the enhanced metafile's own bytes, each under its MIME type, so a pasting program takes the
 * one it reads.
 */
#include "framework/ui/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include "framework/ui/metafileimage.h"

namespace orv {

std::unique_ptr<QMimeData> MetaFileMimeData(const CEnhMetaFile& metafile) {
    auto data = std::make_unique<QMimeData>();
    const QImage image = MetaFileToImage(metafile);
    data->setImageData(image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    data->setData(kMimePng, png);
    data->setData(kMimeSvg, MetaFileToSvg(metafile));
    const std::vector<uint8_t> emf = WriteEnhMetaFile(metafile);
    data->setData(kMimeEmf, QByteArray(reinterpret_cast<const char*>(emf.data()), static_cast<qsizetype>(emf.size())));
    return data;
}

bool SetClipboardMetaFile(const CEnhMetaFile& metafile) {
    // A process without a QGuiApplication, such as a console or test run, has no clipboard, so
    // nothing is done and false is returned.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->clear();
    clipboard->setMimeData(MetaFileMimeData(metafile).release());  // the clipboard owns it
    return true;
}

}  // namespace orv
