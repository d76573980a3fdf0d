#pragma once

#include "annotations/core/annotation_model.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vistrel {

// The window's fields as a test owns them, with their values at creation.
struct AnnotationWindowFields {
    qint32 HotShotCount = 0;
    qint32 HotSpotCount = 0;
    qint32 MovieCaptionCount = 0;
    bool AnnotationsModified = false;
    qint64 MediaPosition = 1;
    qint64 NewCaptionMarkOut = 1;

    AnnotationFields bind() {
        return AnnotationFields{HotShotCount,        HotSpotCount,  MovieCaptionCount,
                                AnnotationsModified, MediaPosition, NewCaptionMarkOut};
    }
};

inline void fillHotShots(AnnotationModel& model, AnnotationWindowFields& window, int count) {
    for (int i = 0; i < HotShotCapacity; ++i)
        model.HotShots[std::size_t(i)] = HotShot{QStringLiteral("shot %1").arg(i), i, i + 1000};
    window.HotShotCount = count;
}

// Names table cases after their own name field.
struct CaseName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param>& caseInfo) const {
        return caseInfo.param.name;
    }
};

inline void PrintTo(const HotShot& shot, std::ostream* os) {
    *os << "{Name \"" << shot.Name.toStdString() << "\", MarkIn " << shot.MarkIn << ", MarkOut "
        << shot.MarkOut << '}';
}

inline void PrintTo(const HotSpot& spot, std::ostream* os) {
    *os << "{FromTime " << spot.FromTime << ", ToTime " << spot.ToTime << ", PlayFromTime "
        << spot.PlayFromTime << ", PlayToTime " << spot.PlayToTime << ", Area " << spot.Area.Left << ','
        << spot.Area.Top << ',' << spot.Area.Right << ',' << spot.Area.Bottom << '}';
}

inline void PrintTo(const MovieCaption& caption, std::ostream* os) {
    *os << "{Text \"" << caption.Text.toStdString() << "\", MarkIn " << caption.MarkIn << ", MarkOut "
        << caption.MarkOut << '}';
}

namespace {
// The table cases of the test files live in this unnamed namespace: gtest
// prints each by its name instead of its bytes.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
} // namespace

} // namespace vistrel

// QString lives in the global namespace, so its printer must too.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
