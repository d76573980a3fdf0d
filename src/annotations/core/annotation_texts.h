#pragma once

#include <QString>
#include <QtGlobal>

namespace vistrel {

// The questions asked before a list loses entries.
inline constexpr char DeleteHotShotQuestion[] = "Are you really sure you want to delete the hot shot?";
inline constexpr char ClearHotSpotsQuestion[] = "Are you really sure you want to delete ALL the hot spots?";
inline constexpr char ClearMovieCaptionsQuestion[] =
    "Are you really sure you want to delete all the captions?";

// Headers of the three list panels; the leading space is part of each caption.
inline constexpr char HotShotsHeader[] = " Hot Shots";
inline constexpr char HotSpotsHeader[] = " Hot Spots";
inline constexpr char MovieCaptionsHeader[] = " Movie Captions";

// What a mouse move over the window writes once the hot spot under it is known.
struct HotSpotHitTexts {
    QString HeaderCaption; // "x,y", into the hot spot panel's header
    QString TitleCaption;  // into the movie title label
    QString StatusText;    // into the second status bar panel
    friend bool operator==(const HotSpotHitTexts&, const HotSpotHitTexts&) = default;
};

HotSpotHitTexts HotSpotHitTextsFor(qint32 x, qint32 y, qint32 hotSpotUnderMouse,
                                   const QString& mediaFileCaption);

} // namespace vistrel
