#pragma once

#include <QtGlobal>

#include <optional>

namespace vistrel {

// The media bar's parts at their design sizes.
inline constexpr int TransportButtonsWidth = 197;
inline constexpr int MediaDisplaysWidth = 226;
// Left of this the displays would cover the volume controls.
inline constexpr int MediaDisplaysLowestLeft = 204;

// The displays' new left edge when the media bar takes a new width: 3 pixels
// from the bar's right edge, or nothing (they stay) when that would bring
// them over the volume controls.
std::optional<int> MediaDisplaysLeft(int barWidth, int displaysWidth);

// Where the transport buttons sit in each view mode (0 small, 1 normal, 2 full screen).
struct TransportButtonsPlace {
    int Left = 4;
    int Top = 3;
};
TransportButtonsPlace TransportButtonsPlaceFor(qint32 viewMode, int barWidth, int buttonsWidth);

// The hot shot list's side of the movie panel and its size there.
enum class ClipListSide { Left, Right, Top, Bottom };
struct ClipListPlacement {
    ClipListSide Side = ClipListSide::Bottom;
    std::optional<int> Width;  // nothing: as the side gives it
    std::optional<int> Height; // nothing: unchanged
};
inline constexpr int ClipListSideWidth = 190;
inline constexpr int ClipListBandHeight = 126;
// The placement commands act in normal and full-screen view only.
std::optional<ClipListPlacement> ClipListPlacementFor(ClipListSide side, qint32 viewMode, int mediaBarWidth);

} // namespace vistrel
