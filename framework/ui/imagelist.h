// The class library's image list: icons of one size addressed by index.
#pragma once
#include <QIcon>
#include <QList>
#include <QSize>

namespace orv {

class CImageList {
public:
    // Size of the images; flags, initial count and growth are kept for the record only.
    bool Create(int cx, int cy, unsigned flags = 0, int initial = 0, int grow = 0);
    // Appends an icon and returns its index (the same icon may be added twice).
    int Add(const QIcon& icon);
    int GetImageCount() const { return static_cast<int>(m_icons.size()); }
    QIcon GetIcon(int index) const;  // null icon when out of range
    QSize GetImageSize() const { return m_size; }

private:
    QSize m_size{16, 16};
    QList<QIcon> m_icons;
};

}  // namespace orv
