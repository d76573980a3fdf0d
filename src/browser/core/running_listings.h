#pragma once

// Folder listings run on threads nobody joins (a dead network mount may never
// answer), yet the process must not end under one that is still sorting or
// posting: Qt's locale and text data go away at exit. Each listing is counted
// from the moment it is asked for until its thread is done; the exit waits a
// little for those still counted.

namespace vistrel {

// Call on the thread that asks for the listing, before the work is queued.
void listingStarted();
// Call last on the listing's thread, once everything it made is gone.
void listingEnded();

// Ends the listing it was made for when it goes out of scope.
class ListingEndsHere {
public:
    ListingEndsHere() = default;
    ListingEndsHere(const ListingEndsHere&) = delete;
    ListingEndsHere& operator=(const ListingEndsHere&) = delete;
    ~ListingEndsHere() { listingEnded(); }
};

} // namespace vistrel
