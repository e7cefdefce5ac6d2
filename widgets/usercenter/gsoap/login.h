// The library's login service: gSOAP interface header from which soapcpp2
// generates the message classes and serializers in the C++ namespace login
// (see widgets/CMakeLists.txt). Generated without -t: request elements carry
// no xsi:type. The call stub, the namespace table and the prefix-free child
// match are written by hand (usercentersoap.cpp); the SOAP header is the
// process's one record (soapenv/soapenvheader.cpp).
//
// The URI below only names the schema for the generator; the namespace on
// the wire is the service namespace of the library's table.

//gsoap tavro service name: login
//gsoap tavro service style: document
//gsoap tavro service encoding: literal
//gsoap tavro schema namespace: urn:tavro:usercenter
//gsoap tavro schema form: unqualified

class tavro__WSResult
{
    char *code 0;
    char *message 0;
    struct soap *soap;
};

class tavro__LoginResult : public tavro__WSResult
{
    char *cc 0;
    LONG64 *serverSystemTime 0;
    char *token 0;
    char *userName 0;
};

class tavro__userLogin
{
    char *loginKey 0;
    char *mobileAppVersion 0;
    char *password 0;
    struct soap *soap;
};

class tavro__userLoginResponse
{
    tavro__LoginResult *return_ 0;
    struct soap *soap;
};

int __tavro__userLogin(tavro__userLogin *tavro__userLogin_, tavro__userLoginResponse *response);
