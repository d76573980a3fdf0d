#pragma once

// Helpers shared by the registry, JPEG, bitmap and writer tests.

#include "formats/common/decode_error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace vistrel::formats {

inline void PrintTo(DecodeCause cause, std::ostream* os) {
    static const char* const names[] = {"Truncated", "BadHeader", "Unsupported", "TooLarge",
                                        "BadData",   "Crc",       "Io"};
    *os << names[int(cause)];
}

} // namespace vistrel::formats

namespace vistrel::formats::test {

inline QString SamplesDir() { return QString::fromUtf8(VISTREL_SAMPLES_DIR); }

inline QString SamplePath(const QString& relative) { return SamplesDir() + QLatin1Char('/') + relative; }

// Skips the running test when the shared sample folder (or one file) is absent.
#define VISTREL_REQUIRE_SAMPLE(path)                                                                            \
    do {                                                                                                        \
        if (!QFile::exists(path))                                                                               \
            GTEST_SKIP() << "sample " << qPrintable(path)                                                       \
                         << " is absent: lay the shared samples folder beside the project to run this test";   \
    } while (0)

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A picture with smooth gradients and a few hard edges, so that both the
// colour conversion and the DCT are exercised.
inline QImage TestPattern(int width, int height, bool withAlpha = false) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255) / qMax(1, width - 1);
            const int g = (y * 255) / qMax(1, height - 1);
            const int b = ((x / 8 + y / 8) % 2) ? 200 : 40;
            const int a = withAlpha ? (x * 7 + y * 13) % 256 : 255;
            row[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

// The largest difference of any channel between two pictures of one size.
inline int MaxChannelDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            worst = qMax(worst, std::abs(qRed(p[col]) - qRed(q[col])));
            worst = qMax(worst, std::abs(qGreen(p[col]) - qGreen(q[col])));
            worst = qMax(worst, std::abs(qBlue(p[col]) - qBlue(q[col])));
            worst = qMax(worst, std::abs(qAlpha(p[col]) - qAlpha(q[col])));
        }
    }
    return worst;
}

// The mean absolute difference per channel.
inline double MeanChannelDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace vistrel::formats::test
