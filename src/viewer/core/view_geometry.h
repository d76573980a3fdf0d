#pragma once

namespace vistrel {

// The view's scroll rules along one axis, in control pixels. A picture side of
// `picture` pixels at `scale` covers ScaledExtent control pixels: those whose
// centres fall inside it (see ViewMapping).

int ScaledExtent(int picture, double scale);

// The scroll bar's maximum: how far the scaled picture reaches past the
// viewport (0 when it fits).
int ScrollMaximum(int scaledExtent, int viewport);

// The viewport's first control pixel in the scaled picture (ViewMapping's
// origin). A picture narrower than the viewport is centred, its odd spare
// pixel on the right, so the origin is negative and the scroll value unused.
int ViewOrigin(int scrollValue, int scaledExtent, int viewport);

// The scroll value that keeps the picture point under the viewport's centre
// in place when the scale changes from oldScale to newScale (clamped to the
// new range).
int ScrollValueKeepingCentre(int scrollValue, int oldScaledExtent, double oldScale, int newScaledExtent,
                             double newScale, int viewport);

} // namespace vistrel
