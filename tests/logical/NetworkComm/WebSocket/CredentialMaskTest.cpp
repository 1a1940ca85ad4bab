/*
 * Checks the masking of credentials in log text as plain input and expected output. One test runs
 * a table of small XML texts, well-formed and broken; the other runs long texts in which a secret
 * element lies at or near the length limit.
 */
#include "logical/NetworkComm/WebSocket/CredentialMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tamber::details::MaskCredentials;

TEST(CredentialMask, HidesTheContentsOfCredentialElementsAndNothingElse) {
    struct Case {
        const char* pszName;
        std::string strIn;
        std::string strOut;
    };
    // The zero-byte case gives its lengths by hand because a string built from the bare literal
    // would stop at the zero: 12 characters and the zero make 13, and the mask, two characters
    // longer than "p", makes 15. The well-formed cases must keep all text outside the elements,
    // while the broken ones must lose everything after the mask.
    const Case aCases[] = {
        {"no credential", "<a><Name>cam</Name></a>", "<a><Name>cam</Name></a>"},
        {"each of the three",
         "<D><UserName>admin</UserName><Name>cam</Name><Pwd>c2VjcmV0</Pwd><DataRandomKey>k</DataRandomKey></D>",
         "<D><UserName>***</UserName><Name>cam</Name><Pwd>***</Pwd><DataRandomKey>***</DataRandomKey></D>"},
        {"every one of many", "<Pwd>a</Pwd><Pwd>b</Pwd>x<Pwd>c</Pwd>", "<Pwd>***</Pwd><Pwd>***</Pwd>x<Pwd>***</Pwd>"},
        {"the trailing zero byte stays", std::string("<Pwd>p</Pwd>\0", 13), std::string("<Pwd>***</Pwd>\0", 15)},
        {"attributes, with quoted '>' and '/'", "<Pwd enc=\"a>b\" n='/>'>secret</Pwd>",
         "<Pwd enc=\"a>b\" n='/>'>***</Pwd>"},
        {"white space in both tags", "<Pwd\n\t>secret</Pwd \n>", "<Pwd\n\t>***</Pwd \n>"},
        {"an empty element", "<Pwd></Pwd>", "<Pwd>***</Pwd>"},
        {"self-closing", "<Pwd/><Pwd a=\"1\" /><UserName>u</UserName>", "<Pwd/><Pwd a=\"1\" /><UserName>***</UserName>"},
        {"a namespace prefix", "<ns:Pwd>p</ns:Pwd>", "<ns:Pwd>***</ns:Pwd>"},
        {"other names that contain one", "<PwdHint>h</PwdHint><MyPwd>m</MyPwd><UserNames>n</UserNames>",
         "<PwdHint>h</PwdHint><MyPwd>m</MyPwd><UserNames>n</UserNames>"},
        {"inside a comment", "<!-- <Pwd>p</Pwd> -->", "<!-- <Pwd>***</Pwd> -->"},
        // Not well-formed: everything after the doubtful point is hidden.
        {"no end tag", "<R><Pwd>secret", "<R><Pwd>***"},
        {"another element before the end tag", "<Pwd>secret<Name>x</Name></Pwd>tail", "<Pwd>***"},
        {"the end tag of another element", "<Pwd>secret</Pw>tail", "<Pwd>***"},
        {"the end tag with another prefix", "<a:Pwd>p</b:Pwd>tail", "<a:Pwd>***"},
        {"an end tag cut short", "<Pwd>secret</Pwd", "<Pwd>***"},
        {"a start tag that never ends", "<Pwd a=\"x>secret</Pwd>tail", "<Pwd***"},
        {"a start tag cut short", "<R><UserName", "<R><UserName***"},
        {"a character section", "<Pwd><![CDATA[a</Pwd>secret]]></Pwd>", "<Pwd>***"},
        {"the element inside itself", "<Pwd><Pwd>x</Pwd>secret</Pwd>", "<Pwd>***"},
        {"self-closing, yet with an end tag", "<Pwd a=x/>secret</Pwd>tail", "<Pwd a=x/>***"},
    };
    for (const Case& c : aCases) {
        // The case name is printed on failure, as all cases share this one line.
        EXPECT_EQ(MaskCredentials(c.strIn), c.strOut) << c.pszName;
    }
}

TEST(CredentialMask, LooksAtNoMoreThanALogLineHolds) {
    // A secret element cut by the 4096-byte limit, at its name, inside it, and after it.
    for (size_t nPadding : {4090u, 4093u, 4100u}) {
        SCOPED_TRACE(nPadding);
        // The 3 taken off is the length of "<a>", so the element starts exactly at nPadding. From
        // 4090 its content starts at 4095, just inside the limit; from 4093 only "<Pw" fits; from
        // 4100 nothing of it does.
        const std::string strIn = "<a>" + std::string(nPadding - 3, 'x') + "<Pwd>secret</Pwd>" + std::string(100000, 'y');
        const std::string strOut = MaskCredentials(strIn);
        // The 3 extra bytes leave room for one mask added after the cut.
        EXPECT_LE(strOut.size(), 4096u + 3u);
        EXPECT_EQ(strOut.find("se"), std::string::npos);
        // The element is 17 characters long, so even from 4090 the first 'y' lies at 4107, past
        // the limit.
        EXPECT_EQ(strOut.find('y'), std::string::npos);
        EXPECT_EQ(strOut.compare(0, 3, "<a>"), 0);
    }
}

}  // namespace
