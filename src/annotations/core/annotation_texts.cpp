/*
 * Builds the three texts for one mouse position: 12, 34 and spot 2 over "clip.mp4" give "12,34",
 * "clip.mp4 Spot:2" and "Hot Spot: 2".
 */
#include "annotations/core/annotation_texts.h"

namespace vistrel {

HotSpotHitTexts HotSpotHitTextsFor(qint32 x, qint32 y, qint32 hotSpotUnderMouse,
                                   const QString& mediaFileCaption) {
    HotSpotHitTexts texts;
    texts.HeaderCaption = QString::number(x) + QLatin1Char(',') + QString::number(y);
    // Index 0 is a real spot; below it, StatusText stays empty.
    if (hotSpotUnderMouse >= 0) {
        const QString number = QString::number(hotSpotUnderMouse);
        texts.TitleCaption = mediaFileCaption + QLatin1String(" Spot:") + number;
        texts.StatusText = QLatin1String("Hot Spot: ") + number;
    } else {
        texts.TitleCaption = mediaFileCaption;
    }
    return texts;
}

} // namespace vistrel
