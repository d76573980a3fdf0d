/*
 * Keeps a chain of ever smaller copies of a picture, each half the size of the one before, down to
 * one pixel, in premultiplied ARGB32. make() fills the chain upwards from the first level, on the
 * caller's thread when a level is asked for or on a background thread. buildMutex_ lets one thread
 * make a level at a time, while dataMutex_ guards the level list and the opacity for short
 * moments, so finished levels can be read during a build. Where both are needed, buildMutex_ is
 * taken first.
 */
#include "viewer/core/reduced_levels.h"

#include "viewer/core/huge_page_buffer.h"
#include "viewer/core/resample_kernels.h"

#include <algorithm>

namespace vistrel {

namespace {

// Returns null for a null picture, a failed allocation or a stop, so a half-filled level never
// gets out.
QImage Halve(const QImage& from, const std::atomic<bool>* stop) {
    if (from.isNull())
        return {};
    const int w = from.width();
    const int h = from.height();
    // Sizes round up so that an odd last column or row is kept: 5x3 becomes 3x2.
    QImage to = AllocateImage((w + 1) / 2, (h + 1) / 2, QImage::Format_ARGB32_Premultiplied);
    if (to.isNull())
        return {};
    uchar* bits = to.bits();
    for (int y = 0; y < to.height(); ++y) {
        // Looking once every 64 rows keeps the check cheap while a stop still takes effect within
        // a level.
        if (stop != nullptr && (y & 63) == 0 && stop->load(std::memory_order_relaxed))
            return {};
        const auto* row0 = reinterpret_cast<const QRgb*>(from.constScanLine(2 * y));
        // With an odd height the last row is paired with itself: for h = 5, y = 2 reads row 4
        // twice.
        const auto* row1 = reinterpret_cast<const QRgb*>(from.constScanLine(std::min(2 * y + 1, h - 1)));
        kernels::HalveRow(row0, row1, w, reinterpret_cast<QRgb*>(bits + y * to.bytesPerLine()));
    }
    return to;
}

} // namespace

QImage HalveImage(const QImage& premultiplied) {
    return Halve(premultiplied.convertToFormat(QImage::Format_ARGB32_Premultiplied), nullptr);
}

ReducedLevels::ReducedLevels(const Bitmap32& source, Opacity opacity)
    : source_(source), width_(source.Width()), height_(source.Height()), sourceKey_(source.cacheKey()) {
    // The slots start out null and are filled on demand; no pixel is read here.
    levels_.resize(std::size_t(LevelCountFor(width_, height_)));
    if (opacity == Opacity::KnownOpaque) {
        opaque_ = true;
        opacityKnown_ = true;
    }
}

ReducedLevels::ReducedLevels(int width, int height, int firstLevel, QImage reduced)
    : width_(width), height_(height), firstLevel_(firstLevel) {
    levels_.resize(std::size_t(LevelCountFor(width_, height_)));
    QImage level = std::move(reduced); // not shared, so reinterpreting copies nothing
    opaque_ = true;
    opacityKnown_ = true;
    for (int y = 0; y < level.height() && opaque_; ++y)
        opaque_ = kernels::RowIsOpaque(reinterpret_cast<const QRgb*>(level.constScanLine(y)), level.width());
    if (level.format() != QImage::Format_ARGB32 || !opaque_)
        level = ConvertToFormat(level, QImage::Format_ARGB32_Premultiplied);
    else
        level.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied); // opaque: already premultiplied
    levels_[std::size_t(firstLevel_)] = level;
}

// The size must match a level exactly. For 100x75 the levels run 100x75, 50x38, 25x19 and so on,
// so a 50x38 picture becomes level 1 and a 50x37 one gives null.
std::shared_ptr<ReducedLevels> ReducedLevels::FromReducedPicture(int width, int height, QImage reduced) {
    if (reduced.isNull())
        return nullptr;
    const int count = LevelCountFor(width, height);
    int w = width;
    int h = height;
    for (int n = 0; n < count; ++n) {
        if (w == reduced.width() && h == reduced.height())
            return std::make_shared<ReducedLevels>(width, height, n, std::move(reduced));
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    return nullptr;
}

ReducedLevels::~ReducedLevels() {
    // The worker uses this object's members, so it must have ended before they go; the flag cuts
    // its current halving short.
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void ReducedLevels::stopBackgroundBuild() {
    // Told before the build lock is taken: the builder holds it for a whole
    // level (a 24 MP picture's first halving takes about 12 ms) and looks at
    // the flag between rows.
    stop_ = true;
    // Moved out under the lock but joined after it is released: the worker takes the same lock for
    // each level, and joining while holding it would deadlock.
    formats::SpareThread worker;
    {
        std::lock_guard build(buildMutex_);
        worker = std::move(worker_);
    }
    if (worker.joinable())
        worker.join();
    // Cleared only after the join; left set, it would make every later halving return null.
    stop_ = false;
}

void ReducedLevels::adoptLevelsOf(const ReducedLevels& preview) {
    if (&preview == this || preview.width() != width_ || preview.height() != height_ || preview.firstLevel() == 0)
        return;
    std::lock_guard build(buildMutex_);
    {
        const std::lock_guard lock(dataMutex_);
        if (!opacityKnown_) {
            // The preview may be in use on another thread, so its own lock covers reading its
            // opacity.
            const std::lock_guard other(preview.dataMutex_);
            opaque_ = preview.opaque_;
            opacityKnown_ = preview.opacityKnown_;
        }
    }
    for (int n = preview.firstLevel(); n < levelCount(); ++n) {
        QImage level = preview.readyLevel(n);
        // Levels are made in order, so the first gap ends what the preview has.
        if (level.isNull())
            break;
        std::lock_guard lock(dataMutex_);
        // A level already made here stays. Levels below the preview's first remain empty until
        // make() reaches them.
        if (levels_[std::size_t(n)].isNull())
            levels_[std::size_t(n)] = level;
    }
}

bool ReducedLevels::isComplete() const { return !levels_.empty() && !readyLevel(levelCount() - 1).isNull(); }

qint64 ReducedLevels::madeBytes() const {
    std::lock_guard lock(dataMutex_);
    qint64 bytes = 0;
    for (const QImage& level : levels_) {
        // Level zero of an opaque picture is a view of the source's pixels and takes no memory of
        // its own.
        if (!level.isNull() && level.constBits() != source_.constBits())
            bytes += level.sizeInBytes();
    }
    return bytes;
}

int ReducedLevels::LevelCountFor(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    int count = 1;
    // Rounds as Halve() does, so the count matches the levels made: 5x3, 3x2, 2x1, 1x1 gives 4.
    while (width > 1 || height > 1) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        ++count;
    }
    return count;
}

QImage ReducedLevels::level(int n) {
    if (levels_.empty())
        return {};
    // A number outside the chain gives the nearest level there is, so the picture returned may be
    // smaller than the one asked for.
    n = std::clamp(n, firstLevel_, levelCount() - 1);
    make(n);
    return readyLevel(n);
}

QImage ReducedLevels::readyLevel(int n) const {
    if (n < 0 || n >= levelCount())
        return {};
    std::lock_guard lock(dataMutex_);
    return levels_[std::size_t(n)];
}

bool ReducedLevels::isOpaque() {
    if (levels_.empty())
        return true;
    {
        const std::lock_guard lock(dataMutex_);
        if (opacityKnown_)
            return opaque_;
    }
    // Making level zero settles the opacity as a by-product; a chain that starts higher had it
    // settled in its constructor.
    make(firstLevel_);
    std::lock_guard lock(dataMutex_);
    return opaque_;
}

bool ReducedLevels::make(int n) {
    if (n < firstLevel_)
        return false;
    for (int k = firstLevel_; k <= n; ++k) {
        // Checked before taking the build lock too: a made level must not
        // wait for the background thread to finish the next one.
        if (!readyLevel(k).isNull())
            continue;
        std::lock_guard build(buildMutex_);
        // Another thread may have made this level while this one waited for the lock.
        if (!readyLevel(k).isNull())
            continue;
        // The slow work runs without dataMutex_, and the build lock is let go after each level, so
        // other threads can get in between.
        QImage made = k == 0 ? makeLevelZero() : Halve(readyLevel(k - 1), &stop_);
        if (made.isNull())
            return false;
        std::lock_guard lock(dataMutex_);
        levels_[std::size_t(k)] = made;
    }
    return true;
}

QImage ReducedLevels::makeLevelZero() {
    const QImage& image = source_.image();
    bool opaque = true;
    bool known = false;
    {
        std::lock_guard lock(dataMutex_);
        // Only a known opaque answer spares the scan; after any other, the pixels are read and
        // their result is stored.
        known = opacityKnown_ && opaque_;
    }
    // A big photo's scan alone takes milliseconds on the first paint.
    for (int y = 0; y < height_ && opaque && !known; ++y)
        opaque = kernels::RowIsOpaque(source_.constScanLine(y), width_);
    {
        std::lock_guard lock(dataMutex_);
        opaque_ = opaque;
        opacityKnown_ = true;
    }
    if (!opaque)
        return ConvertToFormat(image, QImage::Format_ARGB32_Premultiplied);
    // Opaque ARGB32 pixels are already premultiplied: a read-only view of
    // them, kept alive by source_.
    return QImage(image.constBits(), width_, height_, image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
}

void ReducedLevels::buildInBackground(std::function<void()> onDone) {
    std::lock_guard build(buildMutex_);
    if (worker_.joinable() || levels_.empty() || !readyLevel(levelCount() - 1).isNull())
        return;
    // The callback runs on the worker thread, and only if the last level was reached, not after a
    // stop. It must not end this object or call stopBackgroundBuild(), as the thread would then
    // join itself.
    worker_ = formats::SpareThread([this, done = std::move(onDone)] {
        if (make(levelCount() - 1) && done)
            done();
    });
}

} // namespace vistrel
