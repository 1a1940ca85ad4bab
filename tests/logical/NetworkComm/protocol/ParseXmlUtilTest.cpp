/*
 * Checks the XML helpers under the message records: escaping and filtering of text, writing and
 * parsing of documents, number and bool conversion, forward search for elements, and conversion
 * between the local code page and UTF-8. Most text tests go through a full envelope, with
 * WriteTokenDocument and ReadToken placing and fetching the text in "Token", so that escaping,
 * conversion and parsing are tried together. Refused documents are checked by three effects: the
 * return value, the untouched record and the captured log. Tests that depend on state outside
 * themselves, such as libxml2's last error or the local code page, set it themselves first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/LogCapture.h"
#include "XmlTestDoc.h"
#include "corvel/CodePage.h"
#include "logical/NetworkComm/protocol/Message.h"
#include "logical/NetworkComm/protocol/MessageMeta.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"

namespace {

using Corvel::details::CLog;
using TamberTest::CXmlTestDoc;

// An envelope with a status pack whose "Token" carries the text under test.
std::string WriteTokenDocument(const std::string& strToken, const std::string& strVersion = "v1.0") {
    Tamber::Message stMessage;
    stMessage.Token = strToken;
    stMessage.Pack.Content = std::make_shared<Tamber::ResponseStatus>();
    return ParseXmlHelper::TGenerateXmlDoc(stMessage, strVersion);
}

// A refused document is reported as a failure of the calling test but does not end it.
std::string ReadToken(const std::string& strText) {
    Tamber::Message stMessage;
    stMessage.Pack.Content = std::make_shared<Tamber::ResponseStatus>();
    EXPECT_TRUE(ParseXmlHelper::TParseXmlDoc(stMessage, strText, "Message"));
    return stMessage.Token;
}

// The two texts differ only in the cases where characters are dropped; all others must come back
// unchanged.
struct TextCase {
    const char* pszName;
    std::string strWritten;
    std::string strRead;  // what our reader and any other XML reader find
};

// GoogleTest finds this by its name and prints the short case name instead of the bytes of the
// struct.
void PrintTo(const TextCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class XmlText : public ::testing::TestWithParam<TextCase> {};

// The same text is read through a separately parsed document and through TParseXmlDoc, so a
// mistake made alike in our writing and reading is less likely to cancel out.
TEST_P(XmlText, ReachesAStandardReaderAndOurs) {
    const TextCase& c = GetParam();
    const std::string strText = WriteTokenDocument(c.strWritten);
    ASSERT_FALSE(strText.empty());
    CXmlTestDoc doc(strText);
    // A forbidden character left in the text would already show here, as the document would not
    // parse.
    ASSERT_TRUE(doc.IsParsed());
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(doc.Root(), "Token")), c.strRead);
    EXPECT_EQ(ReadToken(strText), c.strRead);
}

// An XML reader turns a literal carriage return into a line feed, so "WhiteSpaceKept" holds only
// if it is written as a character reference. Some literals are split because a hex escape takes in
// all hex digits after it: "\x01b" would be one character. Both sides of each limit are tried:
// U+FFFE and U+FFFF are dropped while U+FFFD and U+E000 stay, and U+D7FF stays although it begins
// with the byte 0xED, as encoded surrogates do.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlText,
    ::testing::Values(TextCase{"Plain", "abc", "abc"},
                      TextCase{"Empty", "", ""},
                      TextCase{"SpecialCharacters", "a&b\"c'd<e>f", "a&b\"c'd<e>f"},
                      TextCase{"EntityLookalike", "&amp;&lt;&#65;", "&amp;&lt;&#65;"},
                      TextCase{"CdataEnd", "]]>", "]]>"},
                      TextCase{"WhiteSpaceKept", " \t\r\n x \r\n", " \t\r\n x \r\n"},
                      // Code points that XML 1.0 forbids would make the document unreadable.
                      TextCase{"ControlCharactersDropped", "a\x01" "b\x08\x0B\x0C\x1F" "c", "abc"},
                      TextCase{"NonCharactersDropped", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF", "ab"},
                      TextCase{"NeighboursOfNonCharactersKept", "\xEF\xBF\xBD\xEE\x80\x80", "\xEF\xBF\xBD\xEE\x80\x80"},
                      // XML 1.0 allows DEL and the C1 controls, and U+D7FF and the Hangul below it
                      // share their first byte with the surrogates.
                      TextCase{"OtherControlsKept", "a\x7F" "b\xC2\x80\xC2\x85\xC2\x9F" "c", "a\x7F" "b\xC2\x80\xC2\x85\xC2\x9F" "c"},
                      TextCase{"NeighboursOfSurrogatesKept", "\xED\x9F\xBF\xED\x95\x9C", "\xED\x9F\xBF\xED\x95\x9C"},
                      TextCase{"Utf8Kept", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.pszName; });

// The zero byte is part of the string's length, so size() is one more than the length of the XML.
// Finding the first zero at the last position proves that there is no other.
TEST(XmlDocument, EndsWithOneZeroByteCountedInItsLength) {
    const std::string strText = WriteTokenDocument("x");
    ASSERT_GE(strText.size(), 2u);
    EXPECT_EQ(strText.back(), '\0');
    EXPECT_EQ(strText.find('\0'), strText.size() - 1);
    const std::string strDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    EXPECT_EQ(strText.compare(0, strDeclaration.size(), strDeclaration), 0);
}

TEST(XmlDocument, VersionAttributeOnlyWhenGiven) {
    CXmlTestDoc withVersion(WriteTokenDocument("", "v1.0"));
    // xmlGetProp returns a copy that the caller must release with xmlFree.
    xmlChar* pszVersion = xmlGetProp(withVersion.Root(), BAD_CAST "version");
    ASSERT_NE(pszVersion, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(pszVersion), "v1.0");
    xmlFree(pszVersion);

    CXmlTestDoc withoutVersion(WriteTokenDocument("", ""));
    // An empty version means no attribute at all, not an attribute with an empty value.
    EXPECT_EQ(withoutVersion.Root()->properties, nullptr);
}

// Written documents end in a zero byte, so the reader has to accept one; whatever follows it is
// not parsed.
TEST(XmlDocument, ReadsUpToAZeroByteInsideTheText) {
    const std::string strCut = "<Message><Token>abc</Token></Message>";
    EXPECT_EQ(ReadToken(strCut + std::string(1, '\0') + "garbage that is not XML"), "abc");
}

// pszLog holds only the part of the message that is to be looked for, which leaves out most of the
// wording that comes from libxml2.
struct RefusalCase {
    const char* pszName;
    std::string strText;
    const char* pszLog;  // null: nothing is logged
};

void PrintTo(const RefusalCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class XmlRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(XmlRefusal, LeavesTheRecordAndLogs) {
    const RefusalCase& c = GetParam();
    TamberTest::CLogCapture logs;
    Tamber::MessageMeta stMeta;
    // Set beforehand so that a refused read which cleared or changed the record would be noticed.
    stMeta.Type = "kept";
    EXPECT_FALSE(ParseXmlHelper::TParseXmlDoc(stMeta, c.strText, "Message"));
    EXPECT_EQ(stMeta.Type, "kept");
    if (c.pszLog == nullptr) {
        EXPECT_TRUE(logs.Lines().empty());
    } else {
        // One refusal gives exactly one error entry; the next line then checks its text.
        EXPECT_EQ(logs.Count(CLog::kError, "TParseXmlDoc"), 1u);
        EXPECT_TRUE(logs.Contains(CLog::kError, "TParseXmlDoc", c.pszLog));
    }
}

// Empty text is refused without a log entry. The other cases are of two kinds: text that does not
// parse, logged with the line of the error, and well-formed XML with another root, where "message"
// does not match "Message" because case counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlRefusal,
    ::testing::Values(
        RefusalCase{"EmptyText", "", nullptr},
        RefusalCase{"NotXml", "this is not XML",
                    "Cann't parse the XML, The error is at line[1], the error message is [Start tag expected"},
        RefusalCase{"Unterminated", "<Message><Type>REQ</Type>", "Cann't parse the XML, The error is at line["},
        RefusalCase{"OtherRoot", "<Envelope><Type>REQ</Type></Envelope>", "The root element is mismatched with the XML."},
        RefusalCase{"RootNameCase", "<message><Type>REQ</Type></message>", "The root element is mismatched with the XML."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.pszName; });

// Neither an error nor a warning of libxml2 reaches standard error; a warning does not stop
// the reading.
TEST(XmlDocument, LibxmlPrintsNothingOfItsOwn) {
    // The first text is broken and must fail; the other two only cause warnings and must still be
    // read.
    const struct {
        const char* pszName;
        const char* pszText;
        bool bRead;
    } cases[] = {
        {"error", "<a><b></a>", false},
        {"namespace warning", "<Message xmlns=\"relative\"><Type>RSP</Type></Message>", true},
        {"version warning", "<?xml version=\"1.1\"?><Message><Type>RSP</Type></Message>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ::testing::internal::CaptureStderr();
        Tamber::MessageMeta stMeta;
        const bool bRead = ParseXmlHelper::TParseXmlDoc(stMeta, c.pszText, "Message");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(bRead, c.bRead);
        EXPECT_EQ(stMeta.Type, c.bRead ? "RSP" : "");
    }
}

// A received document cannot make the reader load anything: neither an external entity nor
// an external DTD (whose own entity would be expanded) is read, so no field takes in a file.
// No message has a document type. Declared entities could read files or turn a small text
// into fields many times its size (one entity used a great many times), so any document that
// declares one is refused, with the reason in the log.
TEST(XmlDocument, DocumentTypesAreRefused) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char szDir[] = "/tmp/xml-external-XXXXXX";
    ASSERT_NE(::mkdtemp(szDir), nullptr);
    // Each stream below is a temporary that closes at the end of its statement, so both files are
    // complete on disk before a document refers to them.
    const std::filesystem::path dir(szDir);
    { std::ofstream(dir / "entity.txt") << "secret of the entity"; }
    { std::ofstream(dir / "declares.dtd") << "<!ENTITY e \"secret of the DTD\">"; }
    // 1000 uses of 3 characters each make 3000 characters of text; with the 100-character entity
    // they would expand to 100000.
    std::string strManyUses;
    for (int i = 0; i < 1000; ++i) {
        strManyUses += "&e;";
    }
    // In order: an entity that names a file, an external DTD, an entity declared in the text and
    // used many times, and a bare document type. The last declares no entity and is refused as
    // well, so the document type itself is what counts.
    const std::string astrTexts[] = {
        "<!DOCTYPE Message [<!ENTITY e SYSTEM \"file://" + (dir / "entity.txt").string() +
            "\">]><Message><Token>[&e;]</Token></Message>",
        "<!DOCTYPE Message SYSTEM \"file://" + (dir / "declares.dtd").string() +
            "\"><Message><Token>[&e;]</Token></Message>",
        "<!DOCTYPE Message [<!ENTITY e \"" + std::string(100, 'x') + "\">]><Message><Token>" + strManyUses +
            "</Token></Message>",
        "<!DOCTYPE Message><Message><Token>t</Token></Message>",
    };
    for (const std::string& strText : astrTexts) {
        SCOPED_TRACE(strText.substr(0, 80));
        TamberTest::CLogCapture logs;
        Tamber::Message stMessage;
        stMessage.Pack.Content = std::make_shared<Tamber::ResponseStatus>();
        EXPECT_FALSE(ParseXmlHelper::TParseXmlDoc(stMessage, strText, "Message"));
        EXPECT_EQ(stMessage.Token, "");
        // All four texts give the same reason, which names no line, unlike the messages for XML
        // that does not parse.
        EXPECT_TRUE(logs.Contains(Corvel::details::CLog::kError, "TParseXmlDoc",
                                  "Cann't parse the XML, the error message is [a document type declaration is not "
                                  "accepted]."));
    }
    // The same message without a document type reads as usual.
    Tamber::Message stMessage;
    stMessage.Pack.Content = std::make_shared<Tamber::ResponseStatus>();
    EXPECT_TRUE(ParseXmlHelper::TParseXmlDoc(stMessage, std::string("<Message><Token>t</Token></Message>"), "Message"));
    EXPECT_EQ(stMessage.Token, "t");
    // After a good read there is no error to describe, even though four documents were refused
    // just before.
    EXPECT_EQ(ParseXmlHelper::details::DescribeLastXmlError(), "");
    // With an error code remove_all does not throw, so a directory that cannot be removed does not
    // fail the test.
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}

TEST(XmlDocument, LastErrorIsQuotedOnlyWhenPresent) {
    // libxml2 keeps its last error from one call to the next, so an error from an earlier test in
    // this process could otherwise be found here.
    xmlResetLastError();
    EXPECT_EQ(ParseXmlHelper::details::DescribeLastXmlError(), "");
    EXPECT_FALSE(ParseXmlHelper::details::ParseDocument("<a>\n<b></a>"));
    const std::string strReason = ParseXmlHelper::details::DescribeLastXmlError();
    EXPECT_EQ(strReason.rfind(", The error is at line[2], the error message is [", 0), 0u) << strReason;
    // Messages of libxml2 end in a line break, which must not reach the log entry.
    EXPECT_EQ(strReason.find('\n'), std::string::npos);
}

// Only the root's name decides; a version that is absent, usual or unknown makes no difference to
// the reading.
TEST(XmlDocument, RootAttributeIsNotLookedAt) {
    for (const char* pszRoot : {"<Message>", "<Message version=\"v1.0\">", "<Message version=\"anything\">"}) {
        EXPECT_EQ(ReadToken(std::string(pszRoot) + "<Token>t</Token></Message>"), "t") << pszRoot;
    }
}

struct IntCase {
    const char* pszName;
    const char* pszContent;
    int32_t iValue;
};

void PrintTo(const IntCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class XmlInteger : public ::testing::TestWithParam<IntCase> {};

// The rules are those of operator>> for an int32_t: leading white space is skipped, reading stops
// at the first character that does not fit, and text without a number gives 0. A value out of
// range becomes the nearest limit, so 99999999999 reads as 2147483647. No error is reported to the
// caller.
TEST_P(XmlInteger, ReadsLikeAStringStream) {
    const IntCase& c = GetParam();
    CXmlTestDoc doc(std::string("<n>") + c.pszContent + "</n>");
    ASSERT_TRUE(doc.IsParsed());
    EXPECT_EQ(ParseXmlHelper::GetNodeInt(doc.Root()), c.iValue);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlInteger,
                         ::testing::Values(IntCase{"Plain", "42", 42},
                                           IntCase{"LeadingWhiteSpace", " \n\t 42", 42},
                                           IntCase{"Negative", "-7", -7},
                                           IntCase{"PlusSign", "+5", 5},
                                           IntCase{"TrailingLetters", "12abc", 12},
                                           IntCase{"Maximum", "2147483647", 2147483647},
                                           IntCase{"Minimum", "-2147483648", INT32_MIN},
                                           IntCase{"AboveMaximum", "99999999999", INT32_MAX},
                                           IntCase{"BelowMinimum", "-99999999999", INT32_MIN},
                                           IntCase{"Empty", "", 0},
                                           IntCase{"NotNumeric", "abc", 0},
                                           IntCase{"SignOnly", "-", 0}),
                         [](const ::testing::TestParamInfo<IntCase>& info) { return info.param.pszName; });

// Seven digits show that no thousands separator is put in, and INT32_MIN that the one value
// without a positive counterpart is written correctly.
TEST(XmlInteger, WrittenInDecimal) {
    EXPECT_EQ(ParseXmlHelper::ToString<int32_t>(0), "0");
    EXPECT_EQ(ParseXmlHelper::ToString<int32_t>(-42), "-42");
    EXPECT_EQ(ParseXmlHelper::ToString<int32_t>(INT32_MIN), "-2147483648");
    EXPECT_EQ(ParseXmlHelper::ToString<int32_t>(1234567), "1234567");
}

// The text is compared exactly, so "TRUE" and "True" read as false, and so does any unknown or
// empty text.
TEST(XmlBool, TrueOnlyForTrueAndOne) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"1", true}, {"TRUE", false}, {"True", false}, {"yes", false}, {"", false}, {"0", false},
    };
    for (const auto& c : cases) {
        CXmlTestDoc doc(std::string("<b>") + c.first + "</b>");
        EXPECT_EQ(ParseXmlHelper::GetNodeBool(doc.Root()), c.second) << c.first;
    }
}

// If "&" were replaced after "<", the "&lt;" just made would turn into "&amp;lt;". Text that
// already looks like an entity gets no exemption: it is escaped again, so that a reader finds it
// as it was.
TEST(XmlEscape, AmpersandFirst) {
    EXPECT_EQ(ParseXmlHelper::EscapeXmlText("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;");
    EXPECT_EQ(ParseXmlHelper::EscapeXmlText("&lt;"), "&amp;lt;");
}

TEST(XmlFindElement, SeeksForwardFromTheCursorOnly) {
    CXmlTestDoc doc("<r><a/>text<!-- c --><b/><a/></r>");
    xmlNodePtr pCursor = doc.Root()->children;
    // FindElement takes the cursor by reference and moves it to the element found, passing over
    // text and comments.
    ASSERT_TRUE(ParseXmlHelper::FindElement(pCursor, "b"));
    EXPECT_STREQ(reinterpret_cast<const char*>(pCursor->name), "b");
    // The search includes the node it starts from: the node after "b" is the second "a" and is
    // itself the match. The first "a" lies behind the cursor and is out of reach.
    xmlNodePtr pAfterB = pCursor->next;
    ASSERT_TRUE(ParseXmlHelper::FindElement(pAfterB, "a"));
    EXPECT_EQ(pAfterB, doc.Root()->last);
    xmlNodePtr pMissing = pCursor;
    // Names are matched with case. A failed search leaves the cursor in place, which is what lets
    // the record readers go on after an absent element.
    EXPECT_FALSE(ParseXmlHelper::FindElement(pMissing, "B"));
    EXPECT_EQ(pMissing, pCursor);
    xmlNodePtr pNull = nullptr;
    // A null cursor, as in an element without children, simply finds nothing.
    EXPECT_FALSE(ParseXmlHelper::FindElement(pNull, "a"));
}

// Texts inside the plug-in are in the local code page; documents are UTF-8.
class XmlCodePage : public ::testing::Test {
protected:
    // The initializer runs before the body, so the page saved is the one from before the change.
    XmlCodePage() : m_strPrevious(Corvel::CodePage::GetLocalCodePage()) {
        Corvel::CodePage::SetLocalCodePage("CP1252");
    }
    // The setting outlives the fixture, so it has to be put back for the tests that run
    // afterwards.
    ~XmlCodePage() override { Corvel::CodePage::SetLocalCodePage(m_strPrevious); }

private:
    std::string m_strPrevious;
};

TEST_F(XmlCodePage, LocalTextIsWrittenAsUtf8AndReadBack) {
    const std::string strLocal = "Caf\xE9 \x80 \xFC";  // é, the euro sign, ü in CP1252
    const std::string strText = WriteTokenDocument(strLocal);
    // The bytes of the document are checked as well, because a round trip alone would also succeed
    // if neither direction converted anything: 0xE9 becomes C3 A9, 0x80 becomes E2 82 AC and 0xFC
    // becomes C3 BC.
    EXPECT_NE(strText.find("Caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC"), std::string::npos);
    EXPECT_EQ(ReadToken(strText), strLocal);
}

TEST_F(XmlCodePage, ConversionsCountTheTerminatorOnlyTowardsUtf8) {
    const std::string strUtf8 = ParseXmlHelper::AnsiToUtf8("\xE9");
    // One local character becomes two UTF-8 bytes plus the counted terminator, 3 in all. The
    // length is given explicitly, as the literal would otherwise be cut at its zero byte. Towards
    // the local code page no terminator is counted.
    EXPECT_EQ(strUtf8, std::string("\xC3\xA9\0", 3));
    EXPECT_EQ(ParseXmlHelper::AnsiToUtf8(""), std::string(1, '\0'));
    EXPECT_EQ(ParseXmlHelper::Utf8ToAnsi("\xC3\xA9"), "\xE9");
    EXPECT_EQ(ParseXmlHelper::Utf8ToAnsi(""), "");
}

// The control character stands between two characters that grow to two bytes each, so dropping it
// must not disturb the sequences on either side.
TEST_F(XmlCodePage, ControlCharacterIsDroppedAfterConversion) {
    EXPECT_EQ(ReadToken(WriteTokenDocument("\xE9\x01\xE9")), "\xE9\xE9");
}

}  // namespace
