#include "ledger/TallyChart.h"

#include "common/Unicode.h"
#include "ledger/HtmlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace halden {

namespace {

constexpr double kLeastSlot = 6;
constexpr double kWidestBar = 48;
constexpr double kPlotHeight = 240;
constexpr double kLeft = 64;
constexpr double kRight = 24;
constexpr double kTop = 44; // the legend's band
// An estimate of one character's width at the chart's 12 px font.
constexpr double kCharWidth = 7;
constexpr double kSin45 = 0.7071;
constexpr double kAxisTitleBand = 30;

constexpr const char* kEllipsis = "\xE2\x80\xA6";

// A coordinate, with one decimal and a point whatever the locale.
std::string coordinate(double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// The starts of the text's characters: a byte that is not well-formed UTF-8 counts as one.
std::vector<std::size_t> characterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        char32_t codePoint = 0;
        i += std::max<std::size_t>(1, Unicode::sequenceAt(text, i, codePoint));
    }
    return starts;
}

// An ASCII character that is not a letter or digit, whatever the locale.
bool isSeparator(char c) {
    const bool letterOrDigit =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return static_cast<unsigned char>(c) < 0x80 && !letterOrDigit;
}

// A key too long for a label by its last characters after an ellipsis: a path tells
// itself apart at its end more often than at its start.
std::string endOf(const std::string& key) {
    const auto starts = characterStarts(key);
    if (starts.size() <= TallyChart::kLabelLength) {
        return key;
    }
    return kEllipsis + key.substr(starts[starts.size() - (TallyChart::kLabelLength - 1)]);
}

// The least step of 1, 2 or 5 times a power of ten that splits top into at most five.
std::uint64_t gridStep(std::uint64_t top) {
    for (std::uint64_t power = 1;; power *= 10) {
        for (const std::uint64_t factor : {1, 2, 5}) {
            if (factor * power * 5 >= top) {
                return factor * power;
            }
        }
    }
}

class SvgBuilder {
public:
    SvgBuilder(const TallyChart::Layout& layout, std::uint64_t top)
        : layout_(layout), top_(top), bottom_(kTop + kPlotHeight) {}

    std::string text;

    double yOf(std::uint64_t value) const {
        return bottom_ - static_cast<double>(value) / static_cast<double>(top_) * kPlotHeight;
    }

    void grid() {
        const std::uint64_t step = gridStep(top_);
        for (std::uint64_t value = 0; value <= top_; value += step) {
            const std::string y = coordinate(yOf(value));
            text += "<line class=\"grid\" x1=\"" + coordinate(layout_.left) + "\" y1=\"" + y +
                    "\" x2=\"" + coordinate(layout_.left + layout_.plotWidth) + "\" y2=\"" + y +
                    "\"/>";
            text += "<text class=\"count\" x=\"" + coordinate(layout_.left - 6) + "\" y=\"" +
                    coordinate(yOf(value) + 4) + "\">" + std::to_string(value) + "</text>";
        }
    }

    void axes(const std::string& axis) {
        const std::string left = coordinate(layout_.left);
        text += "<line class=\"axis\" x1=\"" + left + "\" y1=\"" + coordinate(kTop) + "\" x2=\"" +
                left + "\" y2=\"" + coordinate(bottom_) + "\"/>";
        text += "<line class=\"axis\" x1=\"" + left + "\" y1=\"" + coordinate(bottom_) +
                "\" x2=\"" + coordinate(layout_.left + layout_.plotWidth) + "\" y2=\"" +
                coordinate(bottom_) + "\"/>";
        text += "<text class=\"axis-title\" x=\"" +
                coordinate(layout_.left + layout_.plotWidth / 2) + "\" y=\"" +
                coordinate(layout_.height - 8) + "\">" + HtmlText::escape(axis) + "</text>";
        text += "<text class=\"axis-title\" transform=\"translate(16 " +
                coordinate(kTop + kPlotHeight / 2) + ") rotate(-90)\">records</text>";
    }

    void legend() {
        const double x = layout_.left + layout_.plotWidth - 150;
        text += "<g class=\"legend\">";
        const char* names[] = {"passed", "failed"};
        for (int i = 0; i < 2; ++i) {
            const double at = x + i * 80;
            text += "<rect class=\"" + std::string(names[i]) + "\" x=\"" + coordinate(at) +
                    "\" y=\"14\" width=\"12\" height=\"12\"/>";
            text += "<text x=\"" + coordinate(at + 18) + "\" y=\"24\">" + names[i] + "</text>";
        }
        text += "</g>";
    }

    void bar(std::size_t index, const LedgerReport::Tally& tally, const std::string& label) {
        const double middle = layout_.left + (static_cast<double>(index) + 0.5) * layout_.slot;
        const double x = middle - layout_.barWidth / 2;
        text += "<g><title>" + HtmlText::escape(tally.key) + ": " + std::to_string(tally.passed) +
                " passed, " + std::to_string(tally.failed) + " failed</title>";
        segment("passed", x, 0, tally.passed);
        segment("failed", x, tally.passed, tally.failed);
        text += "</g>";
        if (index % layout_.labelEvery == 0) {
            keyLabel(middle, label);
        }
    }

    void empty() {
        text += "<text class=\"empty\" x=\"" + coordinate(layout_.left + layout_.plotWidth / 2) +
                "\" y=\"" + coordinate(kTop + kPlotHeight / 2) + "\">No records</text>";
    }

private:
    // count records stacked on from below: at least a pixel high, so that one failure
    // among thousands still shows.
    void segment(const char* kind, double x, std::uint64_t below, std::uint64_t count) {
        if (count == 0) {
            return;
        }
        const double y0 = yOf(below);
        const double y1 = std::min(yOf(below + count), y0 - 1);
        text += "<rect class=\"" + std::string(kind) + "\" x=\"" + coordinate(x) + "\" y=\"" +
                coordinate(y1) + "\" width=\"" + coordinate(layout_.barWidth) + "\" height=\"" +
                coordinate(y0 - y1) + "\"/>";
    }

    void keyLabel(double middle, const std::string& label) {
        const std::string y = coordinate(bottom_ + 16);
        const std::string shown = HtmlText::escape(label);
        if (layout_.turnedLabels) {
            text += "<text class=\"key turned\" transform=\"translate(" + coordinate(middle + 4) +
                    " " + coordinate(bottom_ + 10) + ") rotate(-45)\">" + shown + "</text>";
        } else {
            text += "<text class=\"key\" x=\"" + coordinate(middle) + "\" y=\"" + y + "\">" +
                    shown + "</text>";
        }
    }

    const TallyChart::Layout& layout_;
    std::uint64_t top_;
    double bottom_;
};

} // namespace

TallyChart::Layout TallyChart::layout(std::size_t bars, std::size_t longestLabel) {
    Layout layout;
    const double count = static_cast<double>(std::max<std::size_t>(bars, 1));
    layout.plotWidth = std::max(TallyChart::kLeastPlotWidth, count * kLeastSlot);
    layout.slot = layout.plotWidth / count;
    layout.barWidth = std::min(kWidestBar, layout.slot * 0.7);
    const double labelWidth =
        static_cast<double>(std::min(longestLabel, kLabelLength)) * kCharWidth;
    layout.turnedLabels = labelWidth + 8 > layout.slot;
    layout.labelEvery =
        layout.turnedLabels ? static_cast<std::size_t>(std::ceil(kTurnedPitch / layout.slot)) : 1;
    // A turned label runs down and left from its bar: the first one must not leave the
    // picture.
    const double labelDepth = layout.turnedLabels ? labelWidth * kSin45 + 16 : 24;
    layout.left = std::max(kLeft, labelDepth - layout.slot / 2 + 8);
    layout.width = layout.left + layout.plotWidth + kRight;
    layout.height = kTop + kPlotHeight + labelDepth + kAxisTitleBand;
    return layout;
}

std::vector<std::string> TallyChart::labels(const std::vector<std::string>& keys) {
    const auto fits = [](const std::string& key) {
        return characterStarts(key).size() <= kLabelLength;
    };
    if (std::all_of(keys.begin(), keys.end(), fits)) {
        return keys;
    }
    // What every key shares at its start and at its end, kUnknown aside, cut back to a
    // separator so that a label never starts or ends inside a word or a number.
    std::vector<std::string> known;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(known),
                 [](const std::string& key) { return key != LedgerReport::kUnknown; });
    std::size_t prefix = 0;
    std::size_t suffix = 0;
    if (known.size() >= 2) {
        std::size_t shortest = known.front().size();
        for (const std::string& key : known) {
            shortest = std::min(shortest, key.size());
        }
        const std::string& first = known.front();
        // Whether every key has the first one's character at index from its start or end.
        const auto sharedAt = [&known, &first](std::size_t index, bool fromEnd) {
            const auto at = [index, fromEnd](const std::string& key) {
                return fromEnd ? key[key.size() - 1 - index] : key[index];
            };
            return std::all_of(known.begin(), known.end(),
                               [&](const std::string& key) { return at(key) == at(first); });
        };
        while (prefix < shortest && sharedAt(prefix, false)) {
            ++prefix;
        }
        while (suffix < shortest - prefix && sharedAt(suffix, true)) {
            ++suffix;
        }
        while (prefix > 0 && !isSeparator(first[prefix - 1])) {
            --prefix;
        }
        while (suffix > 0 && !isSeparator(first[first.size() - suffix])) {
            --suffix;
        }
    }
    std::vector<std::string> shown;
    for (const std::string& key : keys) {
        std::string label = key;
        if (key != LedgerReport::kUnknown && key.size() > prefix + suffix) {
            label = (prefix > 0 ? kEllipsis : "") +
                    key.substr(prefix, key.size() - prefix - suffix) +
                    (suffix > 0 ? kEllipsis : "");
        }
        shown.push_back(fits(label) ? label : endOf(key));
    }
    return shown;
}

std::string TallyChart::svg(const std::vector<LedgerReport::Tally>& tallies,
                            const std::string& title, const std::string& axis) {
    std::vector<std::string> keys;
    std::uint64_t highest = 0;
    for (const auto& tally : tallies) {
        keys.push_back(tally.key);
        highest = std::max(highest, tally.passed + tally.failed);
    }
    const auto shown = labels(keys);
    std::size_t longest = 0;
    for (const auto& label : shown) {
        longest = std::max(longest, characterStarts(label).size());
    }
    const Layout layout = TallyChart::layout(tallies.size(), longest);
    const std::uint64_t step = gridStep(std::max<std::uint64_t>(highest, 1));
    const std::uint64_t top = std::max<std::uint64_t>(1, (highest + step - 1) / step) * step;

    SvgBuilder builder(layout, top);
    // Inside an HTML page an <svg> needs no namespace attribute, so the page names no
    // address at all.
    builder.text = "<svg class=\"chart\" role=\"img\" width=\"" + coordinate(layout.width) +
                   "\" height=\"" + coordinate(layout.height) + "\" viewBox=\"0 0 " +
                   coordinate(layout.width) + " " + coordinate(layout.height) + "\" aria-label=\"" +
                   HtmlText::escape(title) + "\"><title>" + HtmlText::escape(title) + "</title>";
    builder.grid();
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        builder.bar(i, tallies[i], shown[i]);
    }
    if (tallies.empty()) {
        builder.empty();
    }
    builder.axes(axis);
    builder.legend();
    builder.text += "</svg>";
    return builder.text;
}

} // namespace halden
