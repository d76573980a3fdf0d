#include "viewer/core/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vistrel {

int ScaledExtent(int picture, double scale) {
    if (picture <= 0 || !(scale > 0))
        return 0;
    // Pixel centres x + 0.5 below picture * scale.
    const double extent = std::ceil(double(picture) * scale - 0.5);
    return int(std::clamp(extent, 0.0, double(std::numeric_limits<int>::max() / 2)));
}

int ScrollMaximum(int scaledExtent, int viewport) { return std::max(0, scaledExtent - std::max(0, viewport)); }

int ViewOrigin(int scrollValue, int scaledExtent, int viewport) {
    if (scaledExtent < viewport)
        return -((viewport - scaledExtent) / 2);
    return std::clamp(scrollValue, 0, ScrollMaximum(scaledExtent, viewport));
}

int ScrollValueKeepingCentre(int scrollValue, int oldScaledExtent, double oldScale, int newScaledExtent,
                             double newScale, int viewport) {
    if (!(oldScale > 0) || !(newScale > 0))
        return 0;
    const double centre = (ViewOrigin(scrollValue, oldScaledExtent, viewport) + viewport / 2.0) / oldScale;
    const double value = std::round(centre * newScale - viewport / 2.0);
    return int(std::clamp(value, 0.0, double(ScrollMaximum(newScaledExtent, viewport))));
}

} // namespace vistrel
