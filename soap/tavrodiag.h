// TavroDiag's web-service messages: the gSOAP interface header from which
// soapcpp2 generates the message classes, their serializers and the operation
// wrappers (C++ namespace tavrows, see CMakeLists.txt). The call stubs, the
// namespace table and the serializers of the underscore types below are
// written by hand in tavrosoap.cpp; the SOAP header in soapenvheader.cpp.
//
// Wire rules kept by the declarations below:
// - every class element carries xsi:type with its class's name: generated
//   with soapcpp2 -t, which passes each class element its type name;
// - texts and numbers carry no xsi:type: their members use the underscore
//   types, plain char*, int, LONG64 and time_t in C++, written untyped. A
//   zero-length text is written as a start tag directly followed by its end
//   tag, line breaks as references; numbers and times are read with the type
//   check of their XSD type;
// - __item keeps the first child that no member takes, unless the child must
//   be understood, lies in the SOAP envelope namespace or carries an id; it is
//   never written;
// - children are unqualified; only the plain ints are required. Read back,
//   a child takes an element of its local name whatever its prefix or
//   namespace (soap_take_by_local_name, soapenvheader.cpp).
//
// The URI below only names the schema for the generator; the namespace that
// goes on the wire is the one of app/builtins.h, set in the namespace table.

//gsoap ns1 service name: tavrodiag
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 schema namespace: urn:tavrodiag:service
//gsoap ns1 schema form: unqualified

extern typedef char *_ns1__string;
extern typedef char *_ns1__literal;
extern typedef int _ns1__int;
extern typedef LONG64 _ns1__long;
extern typedef time_t _ns1__dateTime;

// The root of every message class. __item keeps, as literal XML, the first
// child that no member took; soap is the owning context.
class xsd__anyType
{
    _ns1__literal __item;
    struct soap *soap;
};

class ns1__WSResult : public xsd__anyType
{
    _ns1__string code 0;
    _ns1__string message 0;
};

// Login
class ns1__LoginResult : public ns1__WSResult
{
    _ns1__string cc 0;
    _ns1__long *serverSystemTime 0;
    _ns1__string token 0;
    _ns1__string userName 0;
};

class ns1__userLogin : public xsd__anyType
{
    _ns1__string loginKey 0;
    _ns1__string mobileAppVersion 0;
    _ns1__string password 0;
};

class ns1__userLoginResponse : public xsd__anyType
{
    ns1__LoginResult *return_ 0;
};

// Registered products
class ns1__ProductDTO : public xsd__anyType
{
    _ns1__int *pdtState 0;
    _ns1__string productConfigName 0;
    _ns1__string serialNo 0;
    _ns1__string venderName 0;
};

class ns1__ProductDTOResult : public ns1__WSResult
{
    int __sizeproductDTOs 0;
    ns1__ProductDTO **productDTOs 0;
};

class ns1__getRegisteredProductsForJox : public xsd__anyType
{
    _ns1__string cc 0;
    _ns1__string productType 0;
};

class ns1__getRegisteredProductsForJoxResponse : public xsd__anyType
{
    ns1__ProductDTOResult *return_ 0;
};

// Software lists
class ns1__TavroJoxSoft : public xsd__anyType
{
    _ns1__string diagVehicleType 0;
    _ns1__int *fileSize 0;
    _ns1__string freeUseEndTime 0;
    _ns1__int lanId 1;
    _ns1__int *purchased 0;
    _ns1__string serverCurrentTime 0;
    _ns1__string softApplicableArea 0;
    _ns1__string softExplain 0;
    _ns1__int softId 1;
    _ns1__string softName 0;
    _ns1__string softPackageID 0;
    _ns1__string softUpdateTime 0;
    _ns1__int versionDetailId 1;
    _ns1__string versionNo 0;
};

// The holder of the repeated software records: a local element type with no
// base and no xsi:type of its own.
class _ns1__TavroJoxSoftListResult_tavroJoxSoftList
{
    int __sizetavroJoxSoft 0;
    ns1__TavroJoxSoft **tavroJoxSoft 0;
};

class ns1__TavroJoxSoftListResult : public ns1__WSResult
{
    _ns1__TavroJoxSoftListResult_tavroJoxSoftList *tavroJoxSoftList 0;
};

class ns1__queryLatestDiagSofts : public xsd__anyType
{
    _ns1__string cc 0;
    _ns1__string serialNo 0;
    _ns1__int lanId 1;
    _ns1__int defaultLanId 1;
};

class ns1__queryLatestDiagSoftsResponse : public xsd__anyType
{
    ns1__TavroJoxSoftListResult *return_ 0;
};

class ns1__queryLatestPublicSofts : public xsd__anyType
{
    _ns1__string serialNo 0;
    _ns1__int lanId 1;
    _ns1__int defaultLanId 1;
};

class ns1__queryLatestPublicSoftsResponse : public xsd__anyType
{
    ns1__TavroJoxSoftListResult *return_ 0;
};

class ns1__queryHistoryDiagSofts : public xsd__anyType
{
    _ns1__string serialNo 0;
    _ns1__int softId 1;
    _ns1__int lanId 1;
    _ns1__int defaultLanId 1;
};

class ns1__queryHistoryDiagSoftsResponse : public xsd__anyType
{
    ns1__TavroJoxSoftListResult *return_ 0;
};

// Mobile application version
class ns1__SoftMaxVersion : public xsd__anyType
{
    _ns1__int forceUpgrade 1;
    _ns1__string softDescription 0;
    _ns1__int *versionDetailId 0;
    _ns1__string versionNo 0;
};

class ns1__SoftMaxVersionResult : public ns1__WSResult
{
    ns1__SoftMaxVersion *SoftMaxVersion 0;
};

class ns1__getMobileAppSoftMaxVersion : public xsd__anyType
{
    _ns1__string versionNo 0;
    _ns1__int *pdtType 0;
    _ns1__int *lanId 0;
};

class ns1__getMobileAppSoftMaxVersionResponse : public xsd__anyType
{
    ns1__SoftMaxVersionResult *return_ 0;
};

// Sign-up and e-mail binding
class ns1__RegisterResult : public ns1__WSResult
{
    _ns1__string cc 0;
    _ns1__string initPassword 0;
};

class ns1__registePermit : public xsd__anyType
{
    _ns1__string userName 0;
    _ns1__string password 0;
    _ns1__string email 0;
    _ns1__string mobile 0;
    _ns1__string officePhone 0;
};

class ns1__registePermitResponse : public xsd__anyType
{
    ns1__RegisterResult *return_ 0;
};

class ns1__sendBindingEail : public xsd__anyType
{
    _ns1__string cc 0;
    _ns1__string password 0;
    _ns1__string email 0;
};

class ns1__sendBindingEailResponse : public xsd__anyType
{
    ns1__WSResult *return_ 0;
};

// User profile
class ns1__GetUserFullResult : public ns1__WSResult
{
    _ns1__string address 0;
    _ns1__string areaId 0;
    _ns1__dateTime *birthday 0;
    _ns1__string city 0;
    _ns1__string companyName 0;
    _ns1__string continent 0;
    _ns1__string country 0;
    _ns1__string districtId 0;
    _ns1__string email 0;
    _ns1__string familyPhone 0;
    _ns1__string firstName 0;
    _ns1__int *isBindEmail 0;
    _ns1__int *isBindMobile 0;
    _ns1__int *isSecurity 0;
    _ns1__dateTime *lastLoginTime 0;
    _ns1__string lastName 0;
    _ns1__string latitude 0;
    _ns1__string longitude 0;
    _ns1__string markAddress 0;
    _ns1__string mobile 0;
    _ns1__string nickName 0;
    _ns1__string officePhone 0;
    _ns1__string province 0;
    _ns1__int *sex 0;
    _ns1__dateTime *updatePwdTime 0;
    _ns1__int *userId 0;
    _ns1__string userName 0;
    _ns1__int *userTypeId 0;
    _ns1__string zipCode 0;
};

class ns1__getUserFull : public xsd__anyType
{
    _ns1__string cc 0;
};

class ns1__getUserFullResponse : public xsd__anyType
{
    ns1__GetUserFullResult *return_ 0;
};

class ns1__UserFullDTO : public xsd__anyType
{
    _ns1__string address 0;
    _ns1__long *birthdays 0;
    _ns1__string city 0;
    _ns1__string companyName 0;
    _ns1__string continent 0;
    _ns1__string country 0;
    _ns1__string email 0;
    _ns1__string familyPhone 0;
    _ns1__string firstName 0;
    _ns1__string lastName 0;
    _ns1__string latitude 0;
    _ns1__string longitude 0;
    _ns1__string markAddress 0;
    _ns1__string mobile 0;
    _ns1__string nickName 0;
    _ns1__string officePhone 0;
    _ns1__string province 0;
    _ns1__int *sex 0;
    _ns1__int *userId 0;
    _ns1__string userName 0;
    _ns1__int *userTypeId 0;
    _ns1__string zipCode 0;
};

class ns1__updateUserFull : public xsd__anyType
{
    ns1__UserFullDTO *userFullDTO 0;
};

class ns1__updateUserFullResponse : public xsd__anyType
{
    ns1__WSResult *return_ 0;
};

// Location lists
class ns1__nationDTO : public xsd__anyType
{
    _ns1__string ncode 0;
    _ns1__string nname 0;
};

class ns1__provinceDTO : public xsd__anyType
{
    _ns1__string pcode 0;
    _ns1__string pname 0;
};

class ns1__cityDTO : public xsd__anyType
{
    _ns1__string ccode 0;
    _ns1__string cname 0;
};

class ns1__GetNationListResult : public ns1__WSResult
{
    int __sizenationList 0;
    ns1__nationDTO **nationList 0;
};

class ns1__GetProvinceListResult : public ns1__WSResult
{
    int __sizeprovinceList 0;
    ns1__provinceDTO **provinceList 0;
};

class ns1__GetCityListResult : public ns1__WSResult
{
    int __sizecityList 0;
    ns1__cityDTO **cityList 0;
};

class ns1__getAllNationByLang : public xsd__anyType
{
    _ns1__string language 0;
};

class ns1__getAllNationByLangResponse : public xsd__anyType
{
    ns1__GetNationListResult *return_ 0;
};

class ns1__getProvinceByNidAndLang : public xsd__anyType
{
    _ns1__string nid 0;
    _ns1__string language 0;
};

class ns1__getProvinceByNidAndLangResponse : public xsd__anyType
{
    ns1__GetProvinceListResult *return_ 0;
};

class ns1__getCityByPidAndLang : public xsd__anyType
{
    _ns1__string pid 0;
    _ns1__string language 0;
};

class ns1__getCityByPidAndLangResponse : public xsd__anyType
{
    ns1__GetCityListResult *return_ 0;
};

// The thirteen operations. Each generates the wrapper __ns1__<operation>,
// which carries the request into the body under "ns1:<operation>".
int __ns1__userLogin(ns1__userLogin *ns1__userLogin_, ns1__userLoginResponse *response);
int __ns1__registePermit(ns1__registePermit *ns1__registePermit_, ns1__registePermitResponse *response);
int __ns1__sendBindingEail(ns1__sendBindingEail *ns1__sendBindingEail_, ns1__sendBindingEailResponse *response);
int __ns1__getUserFull(ns1__getUserFull *ns1__getUserFull_, ns1__getUserFullResponse *response);
int __ns1__updateUserFull(ns1__updateUserFull *ns1__updateUserFull_, ns1__updateUserFullResponse *response);
int __ns1__getAllNationByLang(ns1__getAllNationByLang *ns1__getAllNationByLang_, ns1__getAllNationByLangResponse *response);
int __ns1__getProvinceByNidAndLang(ns1__getProvinceByNidAndLang *ns1__getProvinceByNidAndLang_, ns1__getProvinceByNidAndLangResponse *response);
int __ns1__getCityByPidAndLang(ns1__getCityByPidAndLang *ns1__getCityByPidAndLang_, ns1__getCityByPidAndLangResponse *response);
int __ns1__getRegisteredProductsForJox(ns1__getRegisteredProductsForJox *ns1__getRegisteredProductsForJox_, ns1__getRegisteredProductsForJoxResponse *response);
int __ns1__queryLatestDiagSofts(ns1__queryLatestDiagSofts *ns1__queryLatestDiagSofts_, ns1__queryLatestDiagSoftsResponse *response);
int __ns1__queryHistoryDiagSofts(ns1__queryHistoryDiagSofts *ns1__queryHistoryDiagSofts_, ns1__queryHistoryDiagSoftsResponse *response);
int __ns1__queryLatestPublicSofts(ns1__queryLatestPublicSofts *ns1__queryLatestPublicSofts_, ns1__queryLatestPublicSoftsResponse *response);
int __ns1__getMobileAppSoftMaxVersion(ns1__getMobileAppSoftMaxVersion *ns1__getMobileAppSoftMaxVersion_, ns1__getMobileAppSoftMaxVersionResponse *response);
