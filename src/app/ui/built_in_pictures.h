#pragma once

namespace vistrel {

// Makes the built-in pictures (":/splash.png", ":/icons/...") available. They
// live in a static library, so the program must pull them in by name.
void EnsureBuiltInPictures();

} // namespace vistrel
