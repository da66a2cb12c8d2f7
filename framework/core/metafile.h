// Enhanced metafiles: a drawing recorded once as a display list and played onto any
// device context (screen, printer, image) or written as a Windows ".emf" file.
// The recording context has no attribute context of its own; its device capabilities
// are those of the reference device it was created with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"

namespace orv {

// A closed metafile: the operations, the picture frame in hundredths of a millimetre,
// the description and the reference device (pixels and millimetres).
struct CEnhMetaFile {
    std::vector<DcOp> ops;
    CRect frame;  // 0.01 mm
    std::string description;
    CSize devicePixels{1024, 768};
    CSize deviceMillimetres{270, 203};
};

class CMetaFileDC : public CRecordingDC {
public:
    // reference: the device whose capabilities the drawing is laid out for (may be null:
    // the recording context's screen). frame: the picture's bounds in 0.01 mm.
    CMetaFileDC(const CDC* reference, const CRect& frame, std::string description);

    bool HasAttributeContext() const override { return false; }
    // Fonts keep italic, underline and strike-out so that playback and the file lose nothing.
    LogFont SelectFont(const LogFont& font) override;
    // Saves and restores are recorded too: playback must see the same selections.
    int SaveDC() override;
    bool RestoreDC(int saved) override;

    // Ends the recording and hands over the metafile; the context is empty afterwards.
    CEnhMetaFile Close();

private:
    CRect m_frame;
    std::string m_description;
};

// The frame, in hundredths of a millimetre, of a picture of width x height pixels of the
// reference device: the exact size of a pixel at its vertical resolution, rounded up, so
// that the frame covers the whole drawing (a whole number of hundredths per pixel made it
// a few percent smaller).
CRect MetaFileFrame(const CDC& reference, int width, int height);

// Replays the operations of a metafile onto dc in their order; returns false when an
// operation is unknown or malformed (it is skipped, the rest is still played).
bool PlayMetaFile(CDC& dc, const CEnhMetaFile& metafile);
bool PlayOps(CDC& dc, const std::vector<DcOp>& ops);

// The ".emf" form of a metafile. Operations a Windows metafile cannot hold in this
// writer's record set (frame controls, DrawText layout) are left out.
std::vector<uint8_t> WriteEnhMetaFile(const CEnhMetaFile& metafile);
// Writes the ".emf" bytes to path as WriteUserFile writes a file (whole or not at all; a
// read-only file, a folder or a special file at path is refused). 0, or the errno of the
// failure.
int SaveEnhMetaFile(const CEnhMetaFile& metafile, const std::string& path);

}  // namespace orv
