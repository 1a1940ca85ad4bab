/*
 * Reads a device list, comma-separated text with a header line, into parameters for adding
 * devices. Read cuts the input into lines, checks their length and encoding and hands them to a
 * CListReader, which splits them into fields, checks the header once and then turns each further
 * line into a device. The first wrong line ends the reading, and its reason travels back up as
 * text, gaining the line number in Read and the path in ReadFile. The caller gets the whole list
 * or an empty one.
 */
#include "DeviceList.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <arpa/inet.h>
#include <map>

#include "HostText.h"
#include "corvel/CodePage.h"

namespace DeviceList {

namespace {

const int kFields = 6;
// TakeDevice reads the fields by their position in this order, so the header, kFieldNames and the
// indexes there must change together.
const char* const kHeader = "guid,name,address,port,user,password";
// How the messages name each field.
const char* const kFieldNames[kFields] = {"GUID", "name", "address", "port", "user name", "password"};
const int kMaxHostNameChars = 253;
// How much of a wrong value a message repeats.
const int kShownChars = 40;

// Takes an index from 0. A surplus field has no name and is counted from 1, so index 6 reads
// "field 7".
QString FieldName(int iField) {
    return iField < kFields ? QString::fromLatin1(kFieldNames[iField]) : QString("field %1").arg(iField + 1);
}

bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

// The fields of one line; false with the reason.
bool SplitFields(const QString& strLine, QStringList& listFields, QString& strWhy) {
    const int iLength = strLine.size();
    int i = 0;
    // One field per pass. A comma at the very end leads to one more pass, which adds an empty
    // field, so an empty last password still counts as a field.
    for (;;) {
        const int iField = listFields.size();
        while (i < iLength && IsBlank(strLine[i])) {
            ++i;
        }
        QString strField;
        if (i < iLength && strLine[i] == '"') {
            for (++i;; ++i) {
                if (i >= iLength) {
                    strWhy = QString("the %1 has no closing quote").arg(FieldName(iField));
                    return false;
                }
                // A doubled quote stands for one quote and a single one ends the field: "a""b"
                // gives a"b. Commas in here are plain text.
                if (strLine[i] == '"') {
                    if (i + 1 < iLength && strLine[i + 1] == '"') {
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                }
                strField += strLine[i];
            }
            while (i < iLength && IsBlank(strLine[i])) {
                ++i;
            }
            // After the closing quote and blanks there may be a comma or the end of the line,
            // nothing else.
            if (i < iLength && strLine[i] != ',') {
                strWhy = QString("the %1 has text after its closing quote").arg(FieldName(iField));
                return false;
            }
        } else {
            const int iStart = i;
            for (; i < iLength && strLine[i] != ','; ++i) {
                if (strLine[i] == '"') {
                    strWhy = QString("the %1 has a quote inside; a quoted field begins and ends with one")
                                 .arg(FieldName(iField));
                    return false;
                }
            }
            // Blanks around an unquoted value are dropped, while a quoted one keeps those inside
            // its quotes. A password that begins or ends with a blank therefore needs quotes.
            strField = strLine.mid(iStart, i - iStart).trimmed();
        }
        listFields << strField;
        if (i >= iLength) {
            return true;
        }
        ++i;  // the comma
    }
}

bool HasControlCharacter(const QString& strText) {
    for (const QChar c : strText) {
        // The ranges are the controls below the space, the delete character and the block from
        // 0x80 to 0x9F. A tab inside a value is among them.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)) {
            return true;
        }
    }
    return false;
}

bool IsAddress(const QString& strAddress) {
    // Labels have 1 to 63 characters, one at each end plus up to 61 between, and neither begin nor
    // end with a hyphen.
    static const QRegularExpression s_hostName(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$");
    // Digits and dots only: an IPv4 address or nothing.
    static const QRegularExpression s_numbers("^[0-9.]*$");
    // inet_pton reads up to a zero byte. TakeDevice refuses control characters before it calls
    // this, so no zero byte inside the value can hide the rest of it.
    const QByteArray strLatin = strAddress.toLatin1();
    unsigned char abyAddress[16];
    if (::inet_pton(AF_INET, strLatin.constData(), abyAddress) == 1 ||
        ::inet_pton(AF_INET6, strLatin.constData(), abyAddress) == 1) {
        return true;
    }
    // Something like 1.2.3 is no IP address but would fit the host name pattern; the
    // digits-and-dots test turns it down. An empty value fails as well.
    return strAddress.size() <= kMaxHostNameChars && !s_numbers.match(strAddress).hasMatch() &&
           s_hostName.match(strAddress).hasMatch();
}

// The local code page's bytes of a field; false with the reason.
bool ToLocal(const QString& strText, int iField, int iMaxBytes, std::string& strLocal, QString& strWhy) {
    // An empty field passes whatever the conversion returns; whether a field may be empty is for
    // TakeDevice to decide.
    if (!Corvel::CodePage::Utf8ToLocal(strText.toStdString(), strLocal) && !strText.isEmpty()) {
        strWhy = QString("the %1 has characters that the local code page cannot hold").arg(FieldName(iField));
        return false;
    }
    // The limit counts bytes after the conversion, which can differ from the number of characters.
    if (static_cast<int>(strLocal.size()) > iMaxBytes) {
        strWhy = QString("the %1 is longer than %2 bytes").arg(FieldName(iField)).arg(iMaxBytes);
        return false;
    }
    return true;
}

QString Shown(const QString& strValue) { return "\"" + PrintableText(strValue, kShownChars) + "\""; }

class CListReader {
public:
    // Keeps a reference, so the vector must outlive the reader. Accepted devices go straight into
    // it, and clearing it after a failure is left to Read.
    explicit CListReader(std::vector<orvanedesk::AddDeviceParam>& vecDevices) : m_vecDevices(vecDevices) {}

    // One line without its line end; false with the reason.
    bool TakeLine(int iLine, const QString& strLine, QString& strWhy) {
        // Blank lines and lines starting with # are skipped, before the header too. The trimmed
        // copy serves this test alone.
        const QString strTrimmed = strLine.trimmed();
        if (strTrimmed.isEmpty() || strTrimmed.startsWith('#')) {
            return true;
        }
        QStringList listFields;
        if (!SplitFields(strLine, listFields, strWhy)) {
            return false;
        }
        if (!m_bHeaderSeen) {
            m_bHeaderSeen = true;
            // Comparing the split fields rather than the raw line allows blanks and quotes around
            // the column names, in either case of letters.
            if (listFields.join(',').compare(kHeader, Qt::CaseInsensitive) != 0) {
                strWhy = QString("the first line must be the header %1").arg(kHeader);
                return false;
            }
            return true;
        }
        if (listFields.size() != kFields) {
            // The line itself is not shown: it holds a password.
            strWhy = QString("%1 fields where %2 belong (%3); a field with a comma needs quotes")
                         .arg(listFields.size())
                         .arg(kFields)
                         .arg(kHeader);
            return false;
        }
        return TakeDevice(iLine, listFields, strWhy);
    }

    bool HeaderSeen() const { return m_bHeaderSeen; }

private:
    bool TakeDevice(int iLine, const QStringList& listFields, QString& strWhy) {
        static const QRegularExpression s_guid(
            "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
        // This comes before the other checks, so the patterns below see values without line ends
        // or zero bytes.
        for (int iField = 0; iField < kFields; ++iField) {
            if (HasControlCharacter(listFields[iField])) {
                strWhy = QString("the %1 holds a control character").arg(FieldName(iField));
                return false;
            }
        }
        const QString& strGUID = listFields[0];
        if (!s_guid.match(strGUID).hasMatch()) {
            strWhy = QString("the GUID %1 is not of the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX (hexadecimal digits)")
                         .arg(Shown(strGUID));
            return false;
        }
        // The key is in upper case, so one GUID written in two cases counts as a duplicate. The
        // device itself keeps the spelling of the list.
        const auto itSeen = m_mapLineByGUID.find(strGUID.toUpper());
        if (itSeen != m_mapLineByGUID.end()) {
            strWhy = QString("the GUID %1 is already on line %2").arg(strGUID).arg(itSeen->second);
            return false;
        }
        if (listFields[1].isEmpty()) {
            strWhy = "the name is empty";
            return false;
        }
        if (!IsAddress(listFields[2])) {
            strWhy = QString("the address %1 is neither an IP address nor a host name").arg(Shown(listFields[2]));
            return false;
        }
        bool bNumber = false;
        // An empty or non-numeric field clears bNumber. The range test works on the wide value,
        // before the cast to 16 bits: 65536 would otherwise turn into 0.
        const uint uPort = listFields[3].toUInt(&bNumber, 10);
        if (!bNumber || uPort < 1 || uPort > 65535) {
            strWhy = QString("the port %1 is not a number from 1 to 65535").arg(Shown(listFields[3]));
            return false;
        }
        orvanedesk::AddDeviceParam stDevice;
        stDevice.strGUID = strGUID.toStdString();
        stDevice.stLoginInfo.usPort = static_cast<uint16_t>(uPort);
        stDevice.stLoginInfo.strAddress = listFields[2].toStdString();
        // The conversions stop at the first failure, so strWhy names that field. The device joins
        // the list after all three have passed.
        if (!ToLocal(listFields[1], 1, kMaxNameBytes, stDevice.strName, strWhy) ||
            !ToLocal(listFields[4], 4, kMaxLoginBytes, stDevice.stLoginInfo.strUserName, strWhy) ||
            !ToLocal(listFields[5], 5, kMaxLoginBytes, stDevice.stLoginInfo.strPassword, strWhy)) {
            return false;
        }
        m_mapLineByGUID[strGUID.toUpper()] = iLine;
        m_vecDevices.push_back(std::move(stDevice));
        return true;
    }

    std::vector<orvanedesk::AddDeviceParam>& m_vecDevices;
    bool m_bHeaderSeen = false;
    std::map<QString, int> m_mapLineByGUID;
};

}  // namespace

bool Read(QIODevice& input, std::vector<orvanedesk::AddDeviceParam>& vecDevices, QString& strError) {
    vecDevices.clear();
    QTextCodec* pUtf8 = QTextCodec::codecForName("UTF-8");
    CListReader reader(vecDevices);
    QString strWhy;
    int iLine = 0;
    while (!input.atEnd()) {
        // Skipped lines count as well, so the number in a message is the one an editor shows. They
        // also use up kMaxLines: that many lines pass and the next one is refused.
        ++iLine;
        if (iLine > kMaxLines) {
            strWhy = QString("the list has more than %1 lines").arg(kMaxLines);
            break;
        }
        // Room for the longest line, a byte-order mark and a line end; a longer line is not
        // read on.
        QByteArray strBytes = input.readLine(kMaxLineBytes + 5);
        // A piece without a line end is whole only when the input ends there, as with a last line
        // that lacks one. Otherwise readLine stopped at its limit in the middle of a line.
        const bool bWhole = strBytes.endsWith('\n') || input.atEnd();
        while (strBytes.endsWith('\n') || strBytes.endsWith('\r')) {
            strBytes.chop(1);
        }
        // The mark goes before decoding and before the length check, so it neither spoils the
        // header nor counts as part of the line.
        if (iLine == 1 && strBytes.startsWith("\xEF\xBB\xBF")) {
            strBytes.remove(0, 3);
        }
        // The size needs its own test, because the spare room for mark and line end lets a line
        // slightly over the limit arrive whole.
        if (!bWhole || strBytes.size() > kMaxLineBytes) {
            strWhy = QString("the line is longer than %1 bytes").arg(kMaxLineBytes);
            break;
        }
        QTextCodec::ConverterState state;
        const QString strLine = pUtf8->toUnicode(strBytes.constData(), strBytes.size(), &state);
        if (state.invalidChars != 0) {
            strWhy = "the line is not UTF-8 text";
            break;
        }
        if (!reader.TakeLine(iLine, strLine, strWhy)) {
            break;
        }
    }
    // An empty input or one with nothing but comments ends here. No line is to blame, so the
    // message has no number, and without a header no device was added.
    if (strWhy.isEmpty() && !reader.HeaderSeen()) {
        strError = QString("no header line: the first line must be %1").arg(kHeader);
        return false;
    }
    // Devices from the lines before the wrong one are dropped, so no caller works with half a
    // list.
    if (!strWhy.isEmpty()) {
        strError = QString("line %1: %2").arg(iLine).arg(strWhy);
        vecDevices.clear();
        return false;
    }
    return true;
}

bool ReadFile(const QString& strPath, std::vector<orvanedesk::AddDeviceParam>& vecDevices, QString& strError) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QString("cannot read the device list %1: %2").arg(strPath, file.errorString());
        return false;
    }
    if (!Read(file, vecDevices, strError)) {
        strError = QString("the device list %1: %2").arg(strPath, strError);
        return false;
    }
    return true;
}

}  // namespace DeviceList
