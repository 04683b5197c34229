// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <algorithm>

namespace orvela::test {

// The largest difference of one channel between two images of the same size (alpha counted
// when asked), or 256 when their sizes differ.
inline int largest_channel_difference(const QImage& a, const QImage& b, bool with_alpha)
{
    if (a.size() != b.size()) {
        return 256;
    }
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            largest = std::max({largest, qAbs(qRed(p[col]) - qRed(q[col])),
                                qAbs(qGreen(p[col]) - qGreen(q[col])), qAbs(qBlue(p[col]) - qBlue(q[col])),
                                with_alpha ? qAbs(qAlpha(p[col]) - qAlpha(q[col])) : 0});
        }
    }
    return largest;
}

} // namespace orvela::test
