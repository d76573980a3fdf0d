#pragma once

#include "formats/common/spare_threads.h"
#include "viewer/core/bitmap32.h"

#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vistrel {

// Reduces a premultiplied picture by 2 in each direction: every pixel is the
// average of a 2x2 block (each side rounded up; an odd last row or column is
// averaged with itself). Averaging premultiplied values keeps a transparent
// pixel's colour from bleeding into its neighbours.
QImage HalveImage(const QImage& premultiplied);

// The picture at full size and at 1/2, 1/4, ... down to 1x1, in
// Format_ARGB32_Premultiplied, for painting zoomed out without the aliasing
// of sampling every n-th pixel. Level 0 shares the bitmap's pixels when the
// picture is opaque. Levels are made on first use or by a background thread;
// a new bitmap needs a new ReducedLevels (compare cacheKey()).
//
// Thread safety: every member may be called from any thread.
class ReducedLevels {
public:
    // Known: the decoder said every pixel is opaque, so nothing is scanned.
    enum class Opacity { Unknown, KnownOpaque };
    explicit ReducedLevels(const Bitmap32& source, Opacity opacity = Opacity::Unknown);
    // Levels of a width x height picture known so far only from a reduced
    // copy (a decoder's preview): the copy is the level whose size it has,
    // the coarser ones are made from it, the finer ones never exist. Null
    // when the copy has no level's size.
    static std::shared_ptr<ReducedLevels> FromReducedPicture(int width, int height, QImage reduced);
    ~ReducedLevels(); // stops and joins the background build
    // What FromReducedPicture makes: reduced must have level firstLevel's size.
    ReducedLevels(int width, int height, int firstLevel, QImage reduced);
    ReducedLevels(const ReducedLevels&) = delete;
    ReducedLevels& operator=(const ReducedLevels&) = delete;

    // Level 0's size is the bitmap's; level n's is ceil(size / 2^n).
    static int LevelCountFor(int width, int height);
    int levelCount() const { return int(levels_.size()); }
    // The finest level there can be: 0, or a preview's level.
    int firstLevel() const { return firstLevel_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The cacheKey of the bitmap these levels were made from.
    qint64 sourceKey() const { return sourceKey_; }

    // Level n (clamped to firstLevel() .. levelCount() - 1), made now with the ones before it if
    // missing. Null for an empty bitmap.
    QImage level(int n);
    // Level n if it is made, else a null image. Never waits on a build.
    QImage readyLevel(int n) const;
    // Whether every pixel is opaque; makes level 0 if missing, unless a
    // preview already told.
    bool isOpaque();

    // Takes the levels a preview of the same picture has made, from its
    // first level on, in place of halving this picture down to them: the
    // picture shown fitted stays exactly as the preview showed it. Its
    // opacity too: a reduced copy is opaque only where every pixel it
    // averages is, so the first paint scans nothing.
    void adoptLevelsOf(const ReducedLevels& preview);

    // Whether every level is made.
    bool isComplete() const;
    // The memory of the levels made that do not share the bitmap's pixels.
    qint64 madeBytes() const;

    // Makes every level on a thread of its own, then calls onDone there (not
    // called when stopped). Nothing when one already runs or all levels are
    // made.
    void buildInBackground(std::function<void()> onDone);
    // Stops a background build and waits for its thread: whoever started it
    // lets go of the levels, which others may still hold. Levels made stay.
    void stopBackgroundBuild();

private:
    // False when stopped.
    bool make(int n);
    QImage makeLevelZero();

    Bitmap32 source_;
    int width_ = 0;
    int height_ = 0;
    qint64 sourceKey_ = 0;
    int firstLevel_ = 0;

    std::mutex buildMutex_; // one maker at a time
    mutable std::mutex dataMutex_;
    std::vector<QImage> levels_;
    bool opaque_ = false;
    bool opacityKnown_ = false; // made level 0, or taken from a preview

    formats::SpareThread worker_;
    std::atomic<bool> stop_{false};
};

} // namespace vistrel
