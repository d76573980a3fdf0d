/*
 * Works out places and sizes for the media bar and the clip list from plain numbers, keeping no
 * state.
 */
#include "app/core/media_bar.h"

namespace vistrel {

std::optional<int> MediaDisplaysLeft(int barWidth, int displaysWidth) {
    // With displays 226 wide, a bar of 433 gives 433 - 226 - 3 = 204, which is just allowed; a bar
    // of 432 gives nothing.
    const qint64 left = qint64(barWidth) - displaysWidth - 3;
    if (left < MediaDisplaysLowestLeft)
        return std::nullopt;
    return int(left);
}

TransportButtonsPlace TransportButtonsPlaceFor(qint32 viewMode, int barWidth, int buttonsWidth) {
    switch (viewMode) {
    case 0:
        return {1, 3};
    case 2:
        // Full screen aligns the buttons to the right with a margin of 4: 800 - 197 - 4 = 599.
        return {barWidth - buttonsWidth - 4, 3};
    default:
        return {4, 3};
    }
}

std::optional<ClipListPlacement> ClipListPlacementFor(ClipListSide side, qint32 viewMode, int mediaBarWidth) {
    if (viewMode == 0)
        return std::nullopt;
    switch (side) {
    case ClipListSide::Left:
    case ClipListSide::Right:
        return ClipListPlacement{side, ClipListSideWidth, std::nullopt};
    case ClipListSide::Top:
    case ClipListSide::Bottom:
        break;
    }
    return ClipListPlacement{side, mediaBarWidth, ClipListBandHeight};
}

} // namespace vistrel
