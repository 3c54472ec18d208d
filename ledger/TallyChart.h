#pragma once

#include "ledger/LedgerReport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace halden {

// An SVG bar chart of passed and failed counts, one stacked bar for each tally: a y axis
// of counts with grid lines, a label under the bars, a legend. The plot keeps a fixed
// least width and grows with the bars once they need more room, so one bar stays a bar
// and hundreds stay apart; labels that do not fit across a bar are turned and thinned.
class TallyChart {
public:
    struct Layout {
        double left = 0; // where the plot starts: room for the count labels
        double plotWidth = 0;
        double slot = 0; // the width each bar has
        double barWidth = 0;
        std::size_t labelEvery = 1; // every how many bars a label is drawn
        bool turnedLabels = false;  // labels at 45 degrees
        double width = 0;
        double height = 0;
    };

    // The plot's width when its bars need no more: the page's width.
    static constexpr double kLeastPlotWidth = 1000;
    // The least distance along the axis between two turned labels: a line of text and
    // some room, measured across them.
    static constexpr double kTurnedPitch = 24;
    // The most characters a label under a bar shows.
    static constexpr std::size_t kLabelLength = 22;

    // bars: how many; longestLabel: the longest label's length in characters.
    static Layout layout(std::size_t bars, std::size_t longestLabel);
    // The labels drawn for the keys: the keys themselves when each fits kLabelLength;
    // else what tells each apart from the others, without what all of them share at their
    // start and end (an ellipsis stands for it); a label still too long shows the key's
    // last characters.
    static std::vector<std::string> labels(const std::vector<std::string>& keys);
    // The whole <svg> element. title names the chart for readers of the page that do not
    // see it; axis is what the keys are ("hour (UTC)", "adapter").
    static std::string svg(const std::vector<LedgerReport::Tally>& tallies,
                           const std::string& title, const std::string& axis);
};

} // namespace halden
