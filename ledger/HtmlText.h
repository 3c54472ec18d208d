#pragma once

#include <string>
#include <string_view>

namespace halden {

// Text from a ledger made safe for an HTML page, as element content and as a quoted
// attribute value alike.
class HtmlText {
public:
    // The five characters HTML gives meaning to as character references; every byte that
    // is not part of well-formed UTF-8, and every control character but tab and line feed
    // (which a page may not hold), as U+FFFD.
    static std::string escape(std::string_view text);
};

} // namespace halden
