#pragma once

// Large picture files made once per benchmark run in a temporary folder.

#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

namespace vistrel::formats::bench {

// Smooth shading with fine noise and edges: compresses like a photograph,
// neither trivially nor like pure noise.
inline QImage PhotoLike(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24)) - 12;
            const int edge = ((x / 97) + (y / 61)) % 2 ? 40 : 0;
            row[x] = qRgb(qBound(0, x * 255 / width + noise, 255), qBound(0, y * 255 / height + noise + edge, 255),
                          qBound(0, 128 + noise - edge, 255));
        }
    }
    return image;
}

inline QTemporaryDir& FixtureDir() {
    static QTemporaryDir dir;
    return dir;
}

inline QString FixturePath(const QString& name) { return FixtureDir().filePath(name); }

} // namespace vistrel::formats::bench
