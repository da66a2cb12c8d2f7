// A recorded metafile turned into pictures other programs read: an image (PNG) and a
// scalable drawing (SVG), both by playing the display list back on the Qt context.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "framework/core/metafile.h"

namespace orv {

// The metafile's frame in the pixels of its reference device (the units it was drawn
// in); a frame that is empty, or a device that reports no size, gives the bounds of the
// drawing itself. Never smaller than 1 x 1.
QRect MetaFilePixelRect(const CEnhMetaFile& metafile);

// The drawing on a white image of the frame's size times scale (scale > 0).
QImage MetaFileToImage(const CEnhMetaFile& metafile, double scale = 1.0);
// PNG bytes of MetaFileToImage.
QByteArray MetaFileToPng(const CEnhMetaFile& metafile, double scale = 1.0);
// SVG document of the drawing; its title is the metafile's description ("Structure" when
// it has none).
QByteArray MetaFileToSvg(const CEnhMetaFile& metafile);

}  // namespace orv
