/*
 * Divides a picture's rows between two decoding threads. The top band claims block rows while the
 * lower one skips; setCut then turns both measured times into the row where the claims end. One
 * mutex guards the claimed count, the limit and the start time.
 */
#include "formats/jpeg/band_split.h"

#include <algorithm>

namespace vistrel::formats {

unsigned BalancedCut(unsigned height, unsigned blockRows, unsigned middle, unsigned topRows, double topSeconds,
                     double skipSeconds) {
    double cut = middle;
    if (topRows > 0 && topSeconds > 0 && skipSeconds > 0 && middle > 0) {
        // Per row: d to decode, k to skip. Time left to the top band:
        // (cut - topRows) d; to the lower one: (cut - middle) k + (height - cut) d.
        const double d = topSeconds / topRows;
        const double k = skipSeconds / middle;
        const double slope = 2 * d - k;
        // Equal times solved for the cut: height 1000, middle 500, topRows 200, d = 1 and k = 0.4
        // give (1200 - 200) / 1.6 = 625.
        cut = slope > 0 ? ((double(height) + topRows) * d - middle * k) / slope : height;
    }
    const double lowestCut = std::max(topRows, middle);
    const auto rows = unsigned(std::clamp(cut, lowestCut, double(height)));
    const unsigned step = std::max(blockRows, 1u);
    // Rounding up never hands a claimed row to the lower band: 625 in steps of 16 becomes 640.
    return std::min(height, (rows + step - 1) / step * step);
}

BandSplit::BandSplit(unsigned height, unsigned blockRows)
    : m_height(height), m_blockRows(std::max(blockRows, 1u)), m_middle(height / 2 / m_blockRows * m_blockRows),
      m_limit(height) {}

void BandSplit::topStarted() {
    const std::lock_guard lock(m_mutex);
    m_topStart = Clock::now();
}

unsigned BandSplit::claimTopRows() {
    const std::lock_guard lock(m_mutex);
    if (m_claimed >= m_limit)
        return 0;
    m_claimed = std::min(m_claimed + m_blockRows, m_limit);
    return m_claimed;
}

unsigned BandSplit::setCut(Clock::time_point skipStart) {
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    const double topSeconds = std::chrono::duration<double>(now - m_topStart).count();
    const double skipSeconds = std::chrono::duration<double>(now - skipStart).count();
    // Claimed rows count as decoded, though the last block row may still be in progress.
    m_limit = BalancedCut(m_height, m_blockRows, m_middle, m_claimed, topSeconds, skipSeconds);
    return m_limit;
}

} // namespace vistrel::formats
