#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace orv::test {

// The largest difference of one channel (red, green, blue, alpha; not premultiplied) between
// two images of the same size, or -1 when their sizes differ. Drawing and format conversions
// may round differently on another CPU's vector path, so "the same picture" is a difference of
// at most 1; a scaled or other picture differs by far more.
inline int largestChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return -1;
    }
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            largest = std::max(
                {largest, std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                 std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))});
        }
    }
    return largest;
}

}  // namespace orv::test
