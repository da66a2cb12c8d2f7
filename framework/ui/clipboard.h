// The clipboard of a drawing: one recorded metafile put on the system clipboard in the
// forms other programs paste: an image, PNG, SVG and the Windows ".emf" bytes.
#pragma once
#include <QMimeData>
#include <memory>

#include "framework/core/metafile.h"

namespace orv {

// MIME types the metafile is offered under (besides Qt's own image type).
inline constexpr const char* kMimeSvg = "image/svg+xml";
inline constexpr const char* kMimePng = "image/png";
inline constexpr const char* kMimeEmf = "image/x-emf";

// The data offered: the image (setImageData), PNG, SVG and EMF bytes.
std::unique_ptr<QMimeData> MetaFileMimeData(const CEnhMetaFile& metafile);
// Empties the clipboard and puts the metafile on it. False when there is no clipboard
// (no GUI application).
bool SetClipboardMetaFile(const CEnhMetaFile& metafile);

}  // namespace orv
