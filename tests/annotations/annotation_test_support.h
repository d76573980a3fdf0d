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

inline HotShot shotNamed(const QString& name) {
    return HotShot{name, 0, 0};
}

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

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

} // namespace vistrel
