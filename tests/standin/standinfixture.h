#ifndef STANDINFIXTURE_H
#define STANDINFIXTURE_H

#include <QJsonDocument>
#include <QJsonObject>

// A small catalogue the stand-in tests know by heart.
namespace StandinFixture {

inline QJsonObject data()
{
    // Versions 101 and 102 list the same files and differ only in the rc4 cipher, which lets a
    // test decipher 101 and compare it with 102. The DOWNLOAD.ini text is 22 bytes (6 for the
    // section line, 12 for the Version line, 2 per CRLF), the size the download test expects. Some
    // names carry non-ASCII characters, and one company name carries & and <, which replies must
    // encode.
    static const char json[] = R"({
  "accounts": [
    {"userName": "alice", "password": "secret1", "cc": "5001", "token": "tok-alice",
     "email": "alice@x.example", "serverSystemTime": 1700000000123,
     "profile": {"address": "1 Main St", "birthday": "1990-02-03T04:05:06Z", "city": "Shenzhen",
                 "companyName": "Alice & Co <Garage>", "sex": 2, "userId": 42, "userTypeId": 3,
                 "lastLoginTime": 1700000000, "zipCode": "518000"},
     "devices": [
       {"serialNo": "SN-J1", "productType": "Tavro Jox", "pdtState": 1, "venderName": "Dealer"},
       {"serialNo": "SN-J2", "productType": "Tavro Jox"},
       {"serialNo": "SN-M1", "productType": "Tavro Mirun"},
       {"serialNo": "SN-R1", "productType": "TavroIV", "newSerialNo": "SN-R1B"}]},
    {"userName": "bob", "password": "secret2", "cc": "5002", "token": "tok-bob",
     "email": "bob@x.example",
     "devices": [{"serialNo": "SN-B1", "productType": "Tavro Jox"}]},
    {"userName": "sys", "password": "secret3", "cc": "5000", "token": "tok-sys", "reserved": true}
  ],
  "software": {
    "diagnostic": [
      {"softId": 1, "softName": "Alpha", "softPackageID": "ALPHA", "diagVehicleType": "1", "softApplicableArea": "3",
       "versions": [
         {"versionDetailId": 11, "versionNo": "V2.00", "lanId": 1001, "softExplain": "newest", "fileSize": 2048},
         {"versionDetailId": 12, "versionNo": "V1.00", "lanId": 1001},
         {"versionDetailId": 13, "versionNo": "V2.00", "lanId": 1002, "softName": "阿尔法"}]},
      {"softId": 2, "softName": "Beta", "softPackageID": "BETA", "productTypes": ["TavroIV"],
       "versions": [{"versionDetailId": 21, "versionNo": "V1.0", "lanId": 1001}]},
      {"softId": 3, "softName": "Gamma", "softPackageID": "GAMMA", "serialNos": ["SN-J2"],
       "versions": [{"versionDetailId": 31, "versionNo": "V5", "lanId": 1001}]}],
    "public": [
      {"softId": 10, "softName": "Tool", "softPackageID": "ToolBox",
       "versions": [{"versionDetailId": 101, "versionNo": "V1.0", "lanId": 1001,
                     "package": {"cipher": "rc4", "fileName": "toolbox.zip",
                                 "files": [{"name": "ToolBox/DOWNLOAD.ini", "text": "[Info]\r\nVersion=V1.0\r\n"},
                                           {"name": "ToolBox/data.bin", "size": 40000, "fill": "random"}]}},
                    {"versionDetailId": 102, "versionNo": "V1.0", "lanId": 1002,
                     "package": {"fileName": "toolbox.zip",
                                 "files": [{"name": "ToolBox/DOWNLOAD.ini", "text": "[Info]\r\nVersion=V1.0\r\n"},
                                           {"name": "ToolBox/data.bin", "size": 40000, "fill": "random"}]}}]},
      {"softId": 11, "softName": "Docs", "softPackageID": "Docs",
       "versions": [{"versionDetailId": 111, "versionNo": "V3", "lanId": 1002}]}],
    "mobileApps": [
      {"pdtType": 215, "versionNo": "2.0.0", "versionDetailId": 901, "softDescription": "phone app"}]
  },
  "locations": {
    "en": [{"code": "CN", "name": "China", "provinces": [
              {"code": "GD", "name": "Guangdong", "cities": [{"code": "SZ", "name": "Shenzhen"}, {"code": "GZ", "name": "Guangzhou"}]},
              {"code": "BJ", "name": "Beijing"}]},
           {"code": "DE", "name": "Germany"}],
    "zh-cn": [{"code": "CN", "name": "中国"}]
  }
})";
    // Parses the text on every call, so each caller gets its own object and may edit it before
    // loading it, as the streaming test does.
    return QJsonDocument::fromJson(json).object();
}

// The hex form of a package key for the RC4 tests (ends in bytes above 0x7F).
inline QString packageKeyHex()
{
    // The download tests turn this into bytes with QByteArray::fromHex; its high bytes are what
    // rc4's uchar cast must keep positive.
    return QStringLiteral("6b65792d666f722d7465737473ff80fe");
}

} // namespace StandinFixture

#endif
