/*
 * Feeds device lists as text in memory to DeviceList::Read and checks the devices or the error
 * that come back. Two tables drive it: texts that must be read, with their devices, and texts that
 * must be refused, with the start of their message. Line builds a device line with one field
 * changed, and ReadText turns the result into Device values that can be compared and printed.
 */
#include "DeviceList.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <string>
#include <vector>

namespace {

const char* const kHeader = "guid,name,address,port,user,password\n";
const char* const kGuid1 = "0D6C7B0A-1111-4A6E-9F00-000000000001";
const char* const kGuid2 = "0D6C7B0A-1111-4A6E-9F00-000000000002";
// Every line below carries it, so that a message that repeats it shows.
const char* const kPassword = "pw-s3cret";

// Holds the fields the tests compare, flattened from AddDeviceParam and its login part. A field
// added here also belongs in operator==, PrintTo and ReadText, or a difference in it goes unseen.
struct Device {
    std::string strGUID, strName, strAddress;
    uint16_t usPort;
    std::string strUser, strPassword;

    bool operator==(const Device& other) const {
        return strGUID == other.strGUID && strName == other.strName && strAddress == other.strAddress &&
               usPort == other.usPort && strUser == other.strUser && strPassword == other.strPassword;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Device. Without it a failed comparison would show the bytes of the objects instead of their
// fields.
void PrintTo(const Device& d, std::ostream* pOut) {
    *pOut << "{" << d.strGUID << "|" << d.strName << "|" << d.strAddress << "|" << d.usPort << "|" << d.strUser << "|"
          << d.strPassword << "}";
}

bool ReadText(const QByteArray& strText, std::vector<Device>& vecDevices, QString& strError) {
    // QBuffer keeps a pointer to a byte array that it may change, so it gets a copy, declared
    // first in order to outlive it.
    QByteArray strData = strText;
    QBuffer buffer(&strData);
    buffer.open(QIODevice::ReadOnly);
    std::vector<orvanedesk::AddDeviceParam> vecRead;
    const bool bOk = DeviceList::Read(buffer, vecRead, strError);
    // The devices are copied whether or not the read succeeded, so the test of bad lines can see
    // that a failed read leaves none.
    vecDevices.clear();
    for (const orvanedesk::AddDeviceParam& stDevice : vecRead) {
        vecDevices.push_back({stDevice.strGUID, stDevice.strName, stDevice.stLoginInfo.strAddress,
                              stDevice.stLoginInfo.usPort, stDevice.stLoginInfo.strUserName,
                              stDevice.stLoginInfo.strPassword});
    }
    return bOk;
}

// A device line whose fields are all good, with one field replaced.
QByteArray Line(int iField, const QByteArray& strValue) {
    // Fields count from 0, the GUID, to 5, the password. The value goes in as it stands, without
    // quoting: "Dock, east" as the name makes 7 fields. The default GUID is the second one, so
    // that the line can follow a device with the first and not be a duplicate.
    QList<QByteArray> listFields = {kGuid2, "Gate", "192.0.2.1", "8000", "viewer", kPassword};
    listFields[iField] = strValue;
    return listFields.join(',') + "\n";
}

TEST(DeviceListTest, GoodListsGiveTheirDevices) {
    // The longest login that is accepted; the table of bad lines has 1024 bytes refused.
    const std::string strLong(1023, 'p');
    struct Case {
        const char* pszWhat;
        QByteArray strText;
        std::vector<Device> vecDevices;
    };
    // Several texts sit exactly on a limit. The longest line is trimmed of its line end and then
    // padded to 4096 bytes, so the line end is not counted. The fullest list is the header,
    // kMaxLines - 2 comments and one device, which makes kMaxLines lines, so comments count as
    // lines too. A list with the header alone is good and gives no devices.
    const Case cases[] = {
        {"plain", QByteArray(kHeader) + Line(0, kGuid1), {{kGuid1, "Gate", "192.0.2.1", 8000, "viewer", kPassword}}},
        {"header in other letters and spaces",
         QByteArray(" GUID , Name,ADDRESS,port,User,Password \n") + Line(0, kGuid1),
         {{kGuid1, "Gate", "192.0.2.1", 8000, "viewer", kPassword}}},
        {"quotes: a comma, a doubled quote, outer spaces kept inside and dropped outside",
         QByteArray(kHeader) + kGuid1 + ",  \"Dock \"\"A\"\", east\" ,  192.0.2.1 , 80 ,\" v \",\"a,b\"\n",
         {{kGuid1, "Dock \"A\", east", "192.0.2.1", 80, " v ", "a,b"}}},
        {"empty logins", QByteArray(kHeader) + kGuid1 + ",Gate,192.0.2.1,8000,,\n",
         {{kGuid1, "Gate", "192.0.2.1", 8000, "", ""}}},
        {"byte-order mark, CRLF, comments, blank lines, no line end at the end",
         QByteArray("\xEF\xBB\xBF# devices\r\n\r\n") + "guid,name,address,port,user,password\r\n   \r\n# one\r\n" +
             kGuid1 + ",Gate,192.0.2.1,8000,viewer," + kPassword,
         {{kGuid1, "Gate", "192.0.2.1", 8000, "viewer", kPassword}}},
        {"IPv6 address, host name, lower-case GUID, UTF-8 name, longest logins",
         QByteArray(kHeader) + "0d6c7b0a-1111-4a6e-9f00-00000000000a,Caf\xC3\xA9,2001:db8::7,1,u," +
             QByteArray::fromStdString(strLong) + "\n" + "0D6C7B0A-1111-4A6E-9F00-00000000000B,Gate,cam-2.example.net,65535," +
             QByteArray::fromStdString(strLong) + ",\n",
         {{"0d6c7b0a-1111-4a6e-9f00-00000000000a", "Caf\xC3\xA9", "2001:db8::7", 1, "u", strLong},
          {"0D6C7B0A-1111-4A6E-9F00-00000000000B", "Gate", "cam-2.example.net", 65535, strLong, ""}}},
        {"a line of the longest length, padded with spaces",
         QByteArray(kHeader) + Line(0, kGuid1).trimmed() + QByteArray(4096 - Line(0, kGuid1).trimmed().size(), ' ') + "\n",
         {{kGuid1, "Gate", "192.0.2.1", 8000, "viewer", kPassword}}},
        {"the header alone", QByteArray(kHeader), {}},
        {"the most lines", QByteArray(kHeader) + QByteArray("#\n").repeated(DeviceList::kMaxLines - 2) + Line(0, kGuid1),
         {{kGuid1, "Gate", "192.0.2.1", 8000, "viewer", kPassword}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<Device> vecDevices;
        QString strError;
        EXPECT_TRUE(ReadText(c.strText, vecDevices, strError)) << strError.toStdString();
        // Vectors compare element by element, so the order of the devices in the text counts as
        // well.
        EXPECT_EQ(vecDevices, c.vecDevices);
    }
}

TEST(DeviceListTest, ABadLineIsNamedWithWhatIsWrongAndNoLoginIsRepeated) {
    const QByteArray strGood = QByteArray(kHeader) + Line(0, kGuid1);
    struct Case {
        QByteArray strText;
        const char* pszError;
    };
    // Limits are passed by one: a name of 129 bytes, logins of 1024, a line of 4097. Names are
    // measured in bytes, so 43 characters of 3 bytes are too long. The last text has 2 + 9999 =
    // 10001 lines. GUIDs that differ only in case are duplicates. The overlong password repeats
    // kPassword, so a message that quoted it would be caught.
    const Case cases[] = {
        {"", "no header line: the first line must be guid,name,address,port,user,password"},
        {"# only a comment\n\n", "no header line"},
        {"guid,name,address,port,password\n", "line 1: the first line must be the header guid,name,address,port,user,password"},
        {Line(0, kGuid1) + kHeader, "line 1: the first line must be the header"},
        {strGood + kGuid1 + ",Gate,192.0.2.1,8000,viewer\n",
         "line 3: 5 fields where 6 belong (guid,name,address,port,user,password); a field with a comma needs quotes"},
        {strGood + Line(1, "Dock, east"), "line 3: 7 fields where 6 belong"},
        {strGood + Line(0, "1234"),
         "line 3: the GUID \"1234\" is not of the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX (hexadecimal digits)"},
        {strGood + Line(0, "0D6C7B0A-1111-4A6E-9F00-00000000000G"), "line 3: the GUID \"0D6C7B0A-1111-4A6E-9F00-00000000000G\""},
        {strGood + "# between\n" + Line(0, QByteArray(kGuid1).toLower()),
         "line 4: the GUID 0d6c7b0a-1111-4a6e-9f00-000000000001 is already on line 2"},
        {strGood + Line(1, "  "), "line 3: the name is empty"},
        {strGood + Line(2, "999.1.1.1"), "line 3: the address \"999.1.1.1\" is neither an IP address nor a host name"},
        {strGood + Line(2, "cam one"), "line 3: the address \"cam one\" is neither"},
        {strGood + Line(2, ""), "line 3: the address \"\" is neither"},
        {strGood + Line(3, "0"), "line 3: the port \"0\" is not a number from 1 to 65535"},
        {strGood + Line(3, "65536"), "line 3: the port \"65536\" is not a number from 1 to 65535"},
        {strGood + Line(3, "80a"), "line 3: the port \"80a\""},
        {strGood + Line(3, ""), "line 3: the port \"\""},
        {strGood + Line(1, QByteArray(129, 'n')), "line 3: the name is longer than 128 bytes"},
        // 43 characters, 129 bytes.
        {strGood + Line(1, QByteArray("\xE2\x82\xAC").repeated(43)), "line 3: the name is longer than 128 bytes"},
        {strGood + Line(4, QByteArray(1024, 'u')), "line 3: the user name is longer than 1023 bytes"},
        {strGood + Line(5, QByteArray(kPassword).repeated(200).left(1024)), "line 3: the password is longer than 1023 bytes"},
        {strGood + Line(5, QByteArray("\"") + kPassword + "\tx\""), "line 3: the password holds a control character"},
        {strGood + Line(1, "Ga\x7Fte"), "line 3: the name holds a control character"},
        {strGood + Line(5, QByteArray("\"") + kPassword), "line 3: the password has no closing quote"},
        {strGood + Line(1, "\"Gate\" north"), "line 3: the name has text after its closing quote"},
        {strGood + Line(1, "Gate \"north\""), "line 3: the name has a quote inside; a quoted field begins and ends with one"},
        {strGood + Line(5, QByteArray(kPassword) + "\xFF"), "line 3: the line is not UTF-8 text"},
        {strGood + Line(0, kGuid1).trimmed() + QByteArray(4097 - Line(0, kGuid1).trimmed().size(), ' ') + "\n",
         "line 3: the line is longer than 4096 bytes"},
        {strGood + QByteArray(100000, 'x') + "\n" + Line(0, kGuid1), "line 3: the line is longer than 4096 bytes"},
        {strGood + QByteArray("#\n").repeated(DeviceList::kMaxLines - 1), "line 10001: the list has more than 10000 lines"},
    };
    for (const Case& c : cases) {
        // Cut to 200 bytes, because one of the texts has a line of 100000.
        SCOPED_TRACE(c.strText.left(200).toStdString());
        std::vector<Device> vecDevices;
        QString strError;
        EXPECT_FALSE(ReadText(c.strText, vecDevices, strError));
        // The table may give just the beginning of a message, so the check is for a prefix and
        // some entries stop early.
        EXPECT_TRUE(strError.startsWith(c.pszError)) << strError.toStdString();
        // Messages quote a bad GUID, address or port, but name a bad login field without its
        // content.
        EXPECT_FALSE(strError.contains(kPassword)) << strError.toStdString();
        // The good device before the bad line is not kept either.
        EXPECT_TRUE(vecDevices.empty());
    }
}

}  // namespace
