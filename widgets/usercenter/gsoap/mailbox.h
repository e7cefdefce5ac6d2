// The library's message service: gSOAP interface header of the C++
// namespace mailbox (see login.h for how it is built).

//gsoap tavro service name: mailbox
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

class tavro__VenderDTO
{
    char *address 0;
    int *areaId 0;
    char *city 0;
    char *contact 0;
    char *country 0;
    time_t *createDate 0;
    char *creater 0;
    int *downloadAreaId 0;
    char *email 0;
    char *fax 0;
    int *filialeId 0;
    time_t *forcetime 0;
    int *gender 0;
    int *ischina 0;
    int *lanId 0;
    int *logonCount 0;
    time_t *logonDate 0;
    char *logonIp 0;
    char *mobil 0;
    char *password 0;
    char *postCode 0;
    char *province 0;
    time_t *regDate 0;
    char *remark 0;
    char *reserved1 0;
    char *softpass 0;
    char *telphone 0;
    int *type 0;
    time_t *updateDate 0;
    char *userName 0;
    int *userType 0;
    int *validFlag 0;
    char *venderDesc 0;
    int *venderId 0;
    char *venderName 0;
    int *viewUserinfor 0;
    struct soap *soap;
};

class tavro__VenderDTOResult : public tavro__WSResult
{
    tavro__VenderDTO *VenderDTO 0;
};

class tavro__NewMessageCountResult : public tavro__WSResult
{
    int newMessageCount 1;
};

class tavro__getVender
{
    char *serialNo 0;
    struct soap *soap;
};

class tavro__getVenderResponse
{
    tavro__VenderDTOResult *return_ 0;
    struct soap *soap;
};

class tavro__queryNewMessageCount
{
    int cc 1;
    struct soap *soap;
};

class tavro__queryNewMessageCountResponse
{
    tavro__NewMessageCountResult *return_ 0;
    struct soap *soap;
};

int __tavro__getVender(tavro__getVender *tavro__getVender_, tavro__getVenderResponse *response);
int __tavro__queryNewMessageCount(tavro__queryNewMessageCount *tavro__queryNewMessageCount_,
                                  tavro__queryNewMessageCountResponse *response);
