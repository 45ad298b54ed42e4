/*
 * Picks each competitor's best heats, adds them up and ranks the sums. Rows refer to competitors
 * by their index in the input, which lets the caller match them after the sort.
 */
#include "event/day_rule.h"

#include <algorithm>
#include <tuple>

namespace event {

std::vector<RankedCompetitor> rank_competitors(const std::vector<CompetitorHeats>& competitors,
                                               int32_t best_of) {
    const std::size_t take = static_cast<std::size_t>(std::clamp(best_of, 1, max_best_of));
    std::vector<RankedCompetitor> rows;
    rows.reserve(competitors.size());
    for (std::size_t i = 0; i < competitors.size(); ++i) {
        std::vector<HeatScore> heats = competitors[i].heats;
        std::sort(heats.begin(), heats.end(), [](const HeatScore& a, const HeatScore& b) {
            // Laps are negated so that more laps sort first while time and heat number sort
            // ascending.
            return std::tuple(-a.net_laps(), a.centiseconds, a.heat) <
                   std::tuple(-b.net_laps(), b.centiseconds, b.heat);
        });
        RankedCompetitor row;
        row.competitor = i;
        for (std::size_t h = 0; h < heats.size() && h < take; ++h) {
            row.counted_heats.push_back(heats[h].heat);
            row.total_laps += heats[h].net_laps();
            row.total_centiseconds += heats[h].centiseconds;
        }
        // Chosen by merit, listed by number.
        std::sort(row.counted_heats.begin(), row.counted_heats.end());
        rows.push_back(std::move(row));
    }
    const auto better = [](const RankedCompetitor& a, const RankedCompetitor& b) {
        if (a.total_laps != b.total_laps) return a.total_laps > b.total_laps;
        return a.total_centiseconds < b.total_centiseconds;
    };
    std::stable_sort(rows.begin(), rows.end(), better);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // In sorted rows, a previous row that is not better must be equal. Laps 20, 18, 18, 10
        // with equal times for the middle two give places 1, 2, 2, 4.
        const bool tied = r > 0 && !better(rows[r - 1], rows[r]);
        rows[r].place = tied ? rows[r - 1].place : static_cast<int32_t>(r + 1);
    }
    return rows;
}

}  // namespace event
