#pragma once

// Where the two bands of a large picture's decode meet.

#include <chrono>
#include <mutex>

namespace vistrel::formats {

// The first row of the lower band, so that both bands end together if they
// go on at the pace they had: the top band decoded `topRows` rows in
// `topSeconds`, the lower one skipped (read without decoding) `middle` rows in
// `skipSeconds`, and it will decode at the top band's pace. On a whole block
// row, never above the rows the top band has or the middle; the height when
// the top band should do it all (a skip slower than half a decode).
unsigned BalancedCut(unsigned height, unsigned blockRows, unsigned middle, unsigned topRows, double topSeconds,
                     double skipSeconds);

// Set while the bands run: the window thread or another program may take a
// core from either of them, so the lower band skips to the middle first and
// only then sets the cut, from how far each band got in that time; the top
// band takes its rows a block row at a time and stops at the cut.
class BandSplit {
public:
    using Clock = std::chrono::steady_clock;

    BandSplit(unsigned height, unsigned blockRows);

    // Rows the lower band always skips before it sets the cut: the cut lies
    // lower unless the top band runs at less than twice its speed.
    unsigned middle() const { return m_middle; }

    void topStarted();
    // The end of the next rows the top band decodes; 0 once it is at the cut.
    unsigned claimTopRows();
    // Called by the lower band once it has skipped the middle rows, having
    // started to skip at `skipStart`: the cut (BalancedCut), from then on the
    // top band's end.
    unsigned setCut(Clock::time_point skipStart);

private:
    const unsigned m_height;
    const unsigned m_blockRows;
    const unsigned m_middle;
    std::mutex m_mutex;
    unsigned m_claimed = 0; // rows the top band has taken on
    unsigned m_limit;       // where it stops: the height until the cut is set
    Clock::time_point m_topStart = Clock::now();
};

} // namespace vistrel::formats
