#include "HostText.h"

#include <gtest/gtest.h>

namespace {

// What a server or a file sends reaches the terminal on one line, its control characters
// shown, and bounded.
TEST(HostTextTest, UntrustedTextIsShownOnOneBoundedLine) {
    struct Case {
        std::string strText;
        int iMaxChars;
        const char* pszShown;
    };
    const Case cases[] = {
        {"Lobby camera", 64, "Lobby camera"},
        {"two\nlines\r\x1b[2J", 64, "two\\x0alines\\x0d\\x1b[2J"},
        {"say \"hi\" \\ bye", 64, "say \\\"hi\\\" \\\\ bye"},
        {"Caf\xC3\xA9 \xC2\x85 \xE2\x80\xA8", 64, "Caf\xC3\xA9 \\x85 \\u2028"},
        {"abcdef", 4, "abcd..."},
        {"abcd", 4, "abcd"},
        // Not UTF-8, the local code page here: byte by byte.
        {"ab\xFF\"", 64, "ab\\xff\\\""},
        {"\xFF\xFF\xFF", 2, "\\xff\\xff..."},
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strText);
        EXPECT_EQ(PrintableLocalText(c.strText, c.iMaxChars).toStdString(), c.pszShown);
    }
}

}  // namespace
