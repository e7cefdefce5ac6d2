// The library's product service: gSOAP interface header of the C++
// namespace product (see login.h for how it is built).

//gsoap tavro service name: product
//gsoap tavro service style: document
//gsoap tavro service encoding: literal
//gsoap tavro schema namespace: urn:tavro:usercenter
//gsoap tavro schema form: unqualified

class tavro__WSResult
{
    int code 1;
    char *data 0;
    char *message 0;
    struct soap *soap;
};

class tavro__ProductDTO
{
    int *pdtState 0;
    char *productConfigName 0;
    char *serialNo 0;
    char *venderName 0;
    struct soap *soap;
};

class tavro__ProductDTOResult : public tavro__WSResult
{
    int __sizeproductDTOs 0;
    tavro__ProductDTO **productDTOs 0;
};

class tavro__getRegisteredProductsForJox
{
    char *cc 0;
    char *productType 0;
    struct soap *soap;
};

class tavro__getRegisteredProductsForJoxResponse
{
    tavro__ProductDTOResult *return_ 0;
    struct soap *soap;
};

int __tavro__getRegisteredProductsForJox(tavro__getRegisteredProductsForJox *tavro__getRegisteredProductsForJox_,
                                         tavro__getRegisteredProductsForJoxResponse *response);
