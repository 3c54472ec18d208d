#include "ledger/HtmlText.h"

#include "common/Unicode.h"

namespace halden {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

bool isControl(char32_t codePoint) {
    const bool c0 = codePoint < 0x20 && codePoint != '\t' && codePoint != '\n';
    return c0 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

std::string HtmlText::escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = Unicode::sequenceAt(text, i, codePoint);
        if (length == 0 || isControl(codePoint)) {
            escaped += kReplacement;
            i += length == 0 ? 1 : length;
            continue;
        }
        switch (codePoint) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped.append(text.substr(i, length));
        }
        i += length;
    }
    return escaped;
}

} // namespace halden
