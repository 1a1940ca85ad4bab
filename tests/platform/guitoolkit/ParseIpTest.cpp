/*
 * Feeds tables of texts to the two address parsers and compares their yes or no answers. The IPv4
 * table pins down a strict form: four decimal parts from 0 to 255, without signs, blanks or
 * leading zeros. The IPv6 table turns mostly on counting: an address has eight groups, a double
 * colon stands for at least one of them, and a dotted IPv4 tail takes the place of the last two.
 * Each test function only fetches a row and makes one call.
 */
#include <QtTest>

#include "guitoolkit/ParseIp.h"

using OrvaneGUIToolkit::ParseIp4;
using OrvaneGUIToolkit::ParseIpv6;

class ParseIpTest : public QObject {
    Q_OBJECT

private slots:
    void ParseIp4_AcceptsOnlyStrictDottedQuads_data();
    void ParseIp4_AcceptsOnlyStrictDottedQuads();
    void ParseIpv6_AcceptsTheRfc4291TextForms_data();
    void ParseIpv6_AcceptsTheRfc4291TextForms();
};

void ParseIpTest::ParseIp4_AcceptsOnlyStrictDottedQuads_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("loopback") << "127.0.0.1" << true;
    // A single 0 is a valid part; only a zero followed by more digits is refused, as in the rows
    // "leading zero" and "double zero".
    QTest::newRow("all zero") << "0.0.0.0" << true;
    QTest::newRow("all 255") << "255.255.255.255" << true;
    QTest::newRow("private") << "192.168.10.200" << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("three parts") << "10.0.1" << false;
    QTest::newRow("five parts") << "10.0.0.1.5" << false;
    QTest::newRow("part above 255") << "10.0.0.256" << false;
    QTest::newRow("four digits") << "1000.0.0.1" << false;
    // Some parsers read a leading zero as octal, so accepting it would leave the value ambiguous.
    QTest::newRow("leading zero") << "10.0.0.01" << false;
    QTest::newRow("double zero") << "10.00.0.1" << false;
    QTest::newRow("empty part") << "10..0.1" << false;
    QTest::newRow("leading dot") << ".10.0.0.1" << false;
    QTest::newRow("trailing dot") << "10.0.0.1." << false;
    QTest::newRow("blank before") << " 10.0.0.1" << false;
    QTest::newRow("blank after") << "10.0.0.1 " << false;
    QTest::newRow("plus sign") << "+10.0.0.1" << false;
    QTest::newRow("minus sign") << "10.0.0.-1" << false;
    QTest::newRow("hexadecimal") << "0x0A.0.0.1" << false;
    QTest::newRow("letter") << "10.0.0.a" << false;
    // QChar::isDigit also accepts digits outside ASCII, so a parser built on it alone would fail
    // this row.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xef\xbc\x91.2.3.4") << false;
    // The explicit length of 10 keeps the zero and the 5 behind it in the string. The literal is
    // split because "\05" would be read as one octal escape.
    QTest::newRow("embedded zero") << QString::fromLatin1("10.0.0.1\0" "5", 10) << false;
    QTest::newRow("IPv6") << "::1" << false;
    QTest::newRow("host name") << "localhost" << false;
}

void ParseIpTest::ParseIp4_AcceptsOnlyStrictDottedQuads() {
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(ParseIp4(address), accepted);
}

void ParseIpTest::ParseIpv6_AcceptsTheRfc4291TextForms_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("full") << "2001:0db8:0000:0000:0000:ff00:0042:8329" << true;
    // Leading zeros of a group may be left out, so a group has one to four hex digits.
    QTest::newRow("short groups") << "2001:db8:0:0:1:0:0:1" << true;
    QTest::newRow("upper case") << "FEDC:BA98:7654:3210:FEDC:BA98:7654:3210" << true;
    QTest::newRow("compressed middle") << "1080::8:800:200C:417A" << true;
    QTest::newRow("unspecified") << "::" << true;
    QTest::newRow("loopback") << "::1" << true;
    QTest::newRow("compressed end") << "2001:db8::" << true;
    // Seven groups are written, so the double colon stands for exactly one.
    QTest::newRow("double colon for one group") << "1:2:3:4:5:6:7::" << true;
    QTest::newRow("double colon for one group first") << "::2:3:4:5:6:7:8" << true;
    QTest::newRow("mapped IPv4") << "::ffff:192.0.2.128" << true;
    QTest::newRow("compatible IPv4") << "::13.1.68.3" << true;
    // Six groups plus two for the IPv4 tail make eight.
    QTest::newRow("full with IPv4") << "0:0:0:0:0:ffff:13.1.68.3" << true;

    QTest::newRow("empty") << "" << false;
    // A colon alone is neither a separator between groups nor a double colon.
    QTest::newRow("one colon") << ":" << false;
    QTest::newRow("three colons") << ":::" << false;
    QTest::newRow("triple colon inside") << "1:::2" << false;
    // With two double colons nobody could tell how many groups each one stands for.
    QTest::newRow("two double colons") << "1::2::3" << false;
    QTest::newRow("seven groups") << "1:2:3:4:5:6:7" << false;
    QTest::newRow("nine groups") << "1:2:3:4:5:6:7:8:9" << false;
    // Eight written groups leave none for the double colon, wherever it stands.
    QTest::newRow("eight groups and double colon") << "1:2:3:4:5:6:7:8::" << false;
    QTest::newRow("double colon and eight groups") << "::1:2:3:4:5:6:7:8" << false;
    // A single colon at either end has an empty group beside it, even though eight groups are
    // present.
    QTest::newRow("leading single colon") << ":1:2:3:4:5:6:7:8" << false;
    QTest::newRow("trailing single colon") << "1:2:3:4:5:6:7:8:" << false;
    QTest::newRow("leading colon before double") << ":1::2" << false;
    QTest::newRow("five hex digits") << "12345::1" << false;
    QTest::newRow("not hex") << "g::1" << false;
    QTest::newRow("IPv4 too short") << "::1.2.3" << false;
    QTest::newRow("IPv4 part above 255") << "::1.2.3.256" << false;
    // The IPv4 tail follows the same strict rules as an address of its own.
    QTest::newRow("IPv4 leading zero") << "::ffff:01.2.3.4" << false;
    // The dotted form is valid only at the very end, so neither a double colon nor a further group
    // may follow it.
    QTest::newRow("IPv4 before double colon") << "1.2.3.4::" << false;
    QTest::newRow("IPv4 not last") << "::1.2.3.4:5" << false;
    // Seven groups plus two for the tail make nine.
    QTest::newRow("IPv4 with seven groups") << "1:2:3:4:5:6:7:1.2.3.4" << false;
    // One group before the double colon, five after it and two for the tail make eight, which
    // leaves none to compress.
    QTest::newRow("IPv4 with too many around double colon") << "1::3:4:5:6:7:1.2.3.4" << false;
    QTest::newRow("IPv4 alone") << "1.2.3.4" << false;
    // Zone, brackets and prefix length are notations around an address and not part of it, so the
    // parser refuses them.
    QTest::newRow("zone index") << "fe80::1%eth0" << false;
    QTest::newRow("brackets") << "[::1]" << false;
    QTest::newRow("prefix") << "2001:db8::/32" << false;
    QTest::newRow("blank before") << " ::1" << false;
    QTest::newRow("blank after") << "::1 " << false;
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("::\xef\xbc\x91") << false;
}

void ParseIpTest::ParseIpv6_AcceptsTheRfc4291TextForms() {
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(ParseIpv6(address), accepted);
}

// The parsers need no event loop or application object, so the main function without QApplication
// is enough.
QTEST_APPLESS_MAIN(ParseIpTest)
#include "ParseIpTest.moc"
