/*
 * Registers the compiled-in resources on the first EnsureBuiltInPictures call; repeated calls do
 * nothing.
 */
#include "app/ui/built_in_pictures.h"

#include <QtCore/qglobal.h>

// Kept outside the namespace because Q_INIT_RESOURCE has to be expanded at global scope.
static void registerBuiltInPictures() { Q_INIT_RESOURCE(vistrel); }

namespace vistrel {

void EnsureBuiltInPictures() {
    static const bool registered = [] {
        registerBuiltInPictures();
        return true;
    }();
    (void)registered;
}

} // namespace vistrel
