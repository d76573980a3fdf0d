#pragma once

#include "viewer/ui/picture_view.h"

#include <memory>

namespace vistrel::testing_support {

// A view whose viewport is exactly `size`: the scroll bars keep their ranges
// but never take room.
inline std::unique_ptr<PictureView> MakeView(QSize size, const Bitmap32& bitmap) {
    auto view = std::make_unique<PictureView>();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->resize(size);
    view->setBitmap(bitmap);
    // Shown, so that the viewport is laid out at that size.
    view->show();
    return view;
}

} // namespace vistrel::testing_support
