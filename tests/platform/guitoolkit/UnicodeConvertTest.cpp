/*
 * Checks the conversion between QString and byte strings in both directions, comparing exact bytes
 * or characters. Each data row sets the local code page, optionally names a codec that must take
 * precedence over it, and gives the input with its expected result. The code page is set through a
 * call on no object, so it outlasts a row and is put back after each one.
 */
#include <QTextCodec>
#include <QtTest>

#include <string>

#include "corvel/CodePage.h"
#include "guitoolkit/UnicodeConvert.h"

using OrvaneGUIToolkit::ConvertFromUnicode;
using OrvaneGUIToolkit::ConvertToUnicode;

namespace {

// The size is passed along so that a zero byte would not cut the text short.
QByteArray Bytes(const std::string& strText) {
    return QByteArray(strText.data(), static_cast<int>(strText.size()));
}

std::string ToStd(const QByteArray& baText) {
    return std::string(baText.constData(), static_cast<size_t>(baText.size()));
}

}  // namespace

// The codec column names a QTextCodec handed to the call; empty means the local code page.
class UnicodeConvertTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void ConvertFromUnicode_WritesTheLocalCodePage_data();
    void ConvertFromUnicode_WritesTheLocalCodePage();
    void ConvertToUnicode_ReadsTheLocalCodePage_data();
    void ConvertToUnicode_ReadsTheLocalCodePage();
};

void UnicodeConvertTest::cleanup() {
    // QtTest calls cleanup() after each data row, so a CP1252 row cannot affect whatever runs
    // next.
    Corvel::CodePage::SetLocalCodePage("UTF-8");
}

void UnicodeConvertTest::ConvertFromUnicode_WritesTheLocalCodePage_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("local");

    QTest::newRow("UTF-8") << "UTF-8" << QByteArray() << QString::fromUtf8("Caf\xc3\xa9")
                           << QByteArray("Caf\xc3\xa9");
    QTest::newRow("CP1252") << "CP1252" << QByteArray()
                            << QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac")
                            << QByteArray("Caf\xe9 \x80");
    // The literal is split before "b" because b is a hex digit and would otherwise be read as part
    // of the \x escape.
    QTest::newRow("CP1252: no form becomes ?")
        << "CP1252" << QByteArray() << QString::fromUtf8("a\xe4\xb8\xad" "b")
        << QByteArray("a?b");
    // The first character takes two UTF-16 units in the QString but must give one question mark,
    // not two; the byte after it shows that conversion resumes at the right place.
    QTest::newRow("CP1252: a pair is one character")
        << "CP1252" << QByteArray() << QString::fromUtf8("\xf0\x9f\x98\x80\xc3\xa9")
        << QByteArray("?\xe9");
    QTest::newRow("empty") << "CP1252" << QByteArray() << QString() << QByteArray();
    // UTF-8 would write this character as the two bytes C3 A9, so the single byte E9 proves that
    // the codec was used.
    QTest::newRow("codec before the local code page")
        << "UTF-8" << QByteArray("ISO-8859-1") << QString::fromUtf8("\xc3\xa9")
        << QByteArray("\xe9");
}

void UnicodeConvertTest::ConvertFromUnicode_WritesTheLocalCodePage() {
    QFETCH(QString, codePage);
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    QFETCH(QByteArray, local);

    Corvel::CodePage::SetLocalCodePage(codePage.toStdString());
    // codecForName() returns null for a name Qt does not know, which would turn a codec row into a
    // local code page row.
    QTextCodec* pCodec = codec.isEmpty() ? nullptr : QTextCodec::codecForName(codec);
    QCOMPARE(Bytes(ConvertFromUnicode(text, pCodec)), local);
}

void UnicodeConvertTest::ConvertToUnicode_ReadsTheLocalCodePage_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("local");
    QTest::addColumn<QString>("text");

    const QChar chBad(QChar::ReplacementCharacter);

    QTest::newRow("UTF-8") << "UTF-8" << QByteArray() << QByteArray("\xe4\xb8\xad")
                           << QString::fromUtf8("\xe4\xb8\xad");
    QTest::newRow("CP1252") << "CP1252" << QByteArray() << QByteArray("Caf\xe9 \x80")
                            << QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac");
    // CP1252 assigns no character to 81, so the byte becomes the replacement character while its
    // neighbours survive.
    QTest::newRow("CP1252: undefined byte") << "CP1252" << QByteArray() << QByteArray("a\x81" "b")
                                            << QString("a") + chBad + "b";
    QTest::newRow("UTF-8: stray byte") << "UTF-8" << QByteArray() << QByteArray("a\xff" "b")
                                       << QString("a") + chBad + "b";
    // E4 B8 are the first two bytes of a three-byte character. The result holds one replacement
    // character per leftover byte, not one for the whole cut sequence.
    QTest::newRow("UTF-8: cut character") << "UTF-8" << QByteArray()
                                          << QByteArray("a\xe4\xb8")
                                          << QString("a") + chBad + chBad;
    // The bad byte must not swallow what follows: decoding restarts at E4 and reads the three
    // bytes as one character.
    QTest::newRow("UTF-8: good after bad") << "UTF-8" << QByteArray()
                                           << QByteArray("\xff\xe4\xb8\xad")
                                           << chBad + QString::fromUtf8("\xe4\xb8\xad");
    // E9 alone is not valid UTF-8, so a correct result can come only from the codec.
    QTest::newRow("codec before the local code page")
        << "UTF-8" << QByteArray("ISO-8859-1") << QByteArray("\xe9")
        << QString::fromUtf8("\xc3\xa9");
}

void UnicodeConvertTest::ConvertToUnicode_ReadsTheLocalCodePage() {
    QFETCH(QString, codePage);
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, local);
    QFETCH(QString, text);

    Corvel::CodePage::SetLocalCodePage(codePage.toStdString());
    QTextCodec* pCodec = codec.isEmpty() ? nullptr : QTextCodec::codecForName(codec);
    QCOMPARE(ConvertToUnicode(ToStd(local), pCodec), text);
}

QTEST_GUILESS_MAIN(UnicodeConvertTest)
#include "UnicodeConvertTest.moc"
