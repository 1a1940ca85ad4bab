/*
 * Checks which texts the two validators accept, refuse or leave open while the user types, and how
 * a line edit turns that state into its own validity. The data rows feed a validator built from a
 * range or from a rule number; the rule for names also depends on the local code page, which each
 * such row sets and cleanup() restores. The last test joins an integer validator to a line edit
 * and reads the outcome both by method and by property.
 */
#include <QtTest>

#include "corvel/CodePage.h"
#include "guitoolkit/IntValidator.h"
#include "guitoolkit/RegExpValidator.h"
#include "guitoolkit/ValidateLineEdit.h"

using OrvaneGUIToolkit::CIntValidator;
using OrvaneGUIToolkit::CRegExpValidator;
using OrvaneGUIToolkit::CValidateLineEdit;

// QtTest stores column values in QVariant, so the enum must be a known metatype before addColumn()
// and QFETCH can use it.
Q_DECLARE_METATYPE(QValidator::State)

namespace {

const QValidator::State Acceptable = QValidator::Acceptable;
const QValidator::State Intermediate = QValidator::Intermediate;
const QValidator::State Invalid = QValidator::Invalid;

QString Repeat(const QString& strText, int iTimes) {
    return strText.repeated(iTimes);
}

}  // namespace

class ValidatorTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void IntValidator_AdmitsPlainDigitsOfTheRange_data();
    void IntValidator_AdmitsPlainDigitsOfTheRange();
    void RegExpValidator_AppliesTheRuleOfItsNumber_data();
    void RegExpValidator_AppliesTheRuleOfItsNumber();
    void ValidateLineEdit_FollowsItsValidator();
};

void ValidatorTest::cleanup() {
    Corvel::CodePage::SetLocalCodePage("UTF-8");
}

void ValidatorTest::IntValidator_AdmitsPlainDigitsOfTheRange_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    QTest::newRow("port: lowest") << 1 << 65535 << "1" << Acceptable;
    QTest::newRow("port: highest") << 1 << 65535 << "65535" << Acceptable;
    QTest::newRow("port: leading zero") << 1 << 65535 << "080" << Acceptable;
    QTest::newRow("port: empty") << 1 << 65535 << "" << Intermediate;
    // Zero is below the minimum, yet more digits can still lead into the range, as in "080", so it
    // must not block typing.
    QTest::newRow("port: zero can be typed") << 1 << 65535 << "0" << Intermediate;
    // Digits added to a number above the maximum can only make it larger, so this is final and not
    // Intermediate.
    QTest::newRow("port: above") << 1 << 65535 << "65536" << Invalid;
    QTest::newRow("port: far above") << 1 << 65535 << "99999" << Invalid;
    // The value is 1 and in range, but eleven digits are refused for their length alone.
    QTest::newRow("port: too many digits") << 1 << 65535 << "00000000001" << Invalid;
    // With no negative number in the range, a minus can lead nowhere; the signed rows below show
    // it admitted.
    QTest::newRow("port: minus") << 1 << 65535 << "-1" << Invalid;
    QTest::newRow("port: plus") << 1 << 65535 << "+1" << Invalid;
    QTest::newRow("port: blank") << 1 << 65535 << " 80" << Invalid;
    QTest::newRow("port: group separator") << 1 << 65535 << "1,000" << Invalid;
    QTest::newRow("port: letter") << 1 << 65535 << "8a" << Invalid;
    // This is an Arabic-Indic digit one, which QChar::isDigit() accepts, so the validator has to
    // test for ASCII digits.
    QTest::newRow("port: non-ASCII digit") << 1 << 65535 << QString::fromUtf8("\xd9\xa1")
                                           << Invalid;
    QTest::newRow("signed: lone minus") << -20 << 20 << "-" << Intermediate;
    QTest::newRow("signed: negative") << -20 << 20 << "-20" << Acceptable;
    QTest::newRow("signed: below") << -20 << 20 << "-21" << Invalid;
    // -1 lies above the maximum of -10, but one more digit gives -10 to -19, all in range.
    QTest::newRow("negative range: short") << -20 << -10 << "-1" << Intermediate;
    // No digit typed after the 5 can make the number negative.
    QTest::newRow("negative range: positive") << -20 << -10 << "5" << Invalid;
}

void ValidatorTest::IntValidator_AdmitsPlainDigitsOfTheRange() {
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    CIntValidator validator(minimum, maximum);
    // validate() takes both arguments by reference, so the cursor position needs a variable; it
    // stands at the end, as after typing.
    int iPos = text.size();
    QCOMPARE(validator.validate(text, iPos), state);
}

void ValidatorTest::RegExpValidator_AppliesTheRuleOfItsNumber_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    const QString strHan = QString::fromUtf8("\xe4\xb8\xad");        // 3 bytes in UTF-8
    const QString strEmoji = QString::fromUtf8("\xf0\x9f\x98\x80");  // 4 bytes, 2 UTF-16 units

    QTest::newRow("address: IPv4") << 64 << "UTF-8" << "192.168.0.1" << Acceptable;
    QTest::newRow("address: IPv6") << 64 << "UTF-8" << "FE80::1:abcd" << Acceptable;
    QTest::newRow("address: blanks around") << 64 << "UTF-8" << " 10.0.0.1 " << Acceptable;
    QTest::newRow("address: empty") << 64 << "UTF-8" << "" << Acceptable;
    // These two rows fix the limit: 64 characters pass and 65 do not.
    QTest::newRow("address: 64 characters") << 64 << "UTF-8" << Repeat("1", 64) << Acceptable;
    QTest::newRow("address: 65 characters") << 64 << "UTF-8" << Repeat("1", 65) << Invalid;
    QTest::newRow("address: host name") << 64 << "UTF-8" << "server.local" << Invalid;
    QTest::newRow("address: zone") << 64 << "UTF-8" << "fe80::1%2" << Invalid;
    QTest::newRow("address: non-ASCII") << 64 << "UTF-8" << strHan << Invalid;

    QTest::newRow("name: plain") << 32 << "UTF-8" << "Lobby server 2" << Acceptable;
    QTest::newRow("name: empty") << 32 << "UTF-8" << "" << Acceptable;
    QTest::newRow("name: 32 characters") << 32 << "UTF-8" << Repeat("n", 32) << Acceptable;
    QTest::newRow("name: 33 characters") << 32 << "UTF-8" << Repeat("n", 33) << Invalid;
    QTest::newRow("name: tab") << 32 << "UTF-8" << "a\tb" << Invalid;
    // 0x85 lies above the ASCII control characters, so a check for codes below 0x20 alone would
    // let it through.
    QTest::newRow("name: C1 control") << 32 << "UTF-8" << QString("a") + QChar(0x85) << Invalid;
    QTest::newRow("name: 63 bytes") << 32 << "UTF-8" << Repeat(strHan, 21) << Acceptable;
    // 22 characters are within the limit of 32, but 22 times 3 is 66 bytes; the row above has 63
    // bytes and passes, so bytes are limited separately.
    QTest::newRow("name: 66 bytes in 22 characters") << 32 << "UTF-8" << Repeat(strHan, 22)
                                                     << Invalid;
    // 16 times 4 is 64 bytes, the largest size accepted here; 17 of them make 68 and fail.
    QTest::newRow("name: 64 bytes") << 32 << "UTF-8" << Repeat(strEmoji, 16) << Acceptable;
    // 10 pairs and 13 letters are 23 characters and 53 bytes but 33 UTF-16 units, so counting
    // units against the limit of 32 would wrongly refuse them.
    QTest::newRow("name: a pair is one character")
        << 32 << "UTF-8" << Repeat(strEmoji, 10) + Repeat("n", 13) << Acceptable;
    QTest::newRow("name: 68 bytes in 17 characters") << 32 << "UTF-8" << Repeat(strEmoji, 17)
                                                     << Invalid;
    QTest::newRow("name: Latin in CP1252") << 32 << "CP1252" << QString::fromUtf8("Caf\xc3\xa9")
                                           << Acceptable;
    QTest::newRow("name: 32 accented in CP1252")
        << 32 << "CP1252" << Repeat(QString::fromUtf8("\xc3\xa9"), 32) << Acceptable;
    // CP1252 has no byte for this character, and the validator refuses it rather than accept a
    // name that would be stored as a question mark.
    QTest::newRow("name: no form in CP1252") << 32 << "CP1252" << strHan << Invalid;

    // A tab fails under rule 32 and this Han character under rule 64, so accepting both shows that
    // number 7 applies neither rule.
    QTest::newRow("other number: anything") << 7 << "UTF-8" << "a\t" + strHan << Acceptable;
}

void ValidatorTest::RegExpValidator_AppliesTheRuleOfItsNumber() {
    QFETCH(int, rule);
    QFETCH(QString, codePage);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    Corvel::CodePage::SetLocalCodePage(codePage.toStdString());
    CRegExpValidator validator(rule);
    int iPos = text.size();
    QCOMPARE(validator.validate(text, iPos), state);
}

void ValidatorTest::ValidateLineEdit_FollowsItsValidator() {
    CValidateLineEdit edit;
    edit.setText("anything");
    // Without a validator, any text counts as valid.
    QVERIFY(edit.IsValid());

    // QLineEdit does not take ownership of its validator, so the edit is also given as the parent
    // that deletes it.
    edit.setValidator(new CIntValidator(1, 65535, &edit));
    edit.setText("0");
    // "0" is Intermediate for this range, so the edit treats unfinished input as not valid, the
    // same as refused input.
    QVERIFY(!edit.IsValid());
    QCOMPARE(edit.property("valid").toBool(), false);
    edit.setText("15100");
    QVERIFY(edit.IsValid());
    // A missing property would also read as false, so this true value is what proves that the
    // property exists and follows the text.
    QCOMPARE(edit.property("valid").toBool(), true);
}

QTEST_MAIN(ValidatorTest)
#include "ValidatorTest.moc"
