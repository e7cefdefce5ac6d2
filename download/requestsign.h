#ifndef REQUESTSIGN_H
#define REQUESTSIGN_H

#include <QByteArray>

// The "sign" of a download request: the MD5 of the signed text as 32
// lower-case hexadecimal digits. False (and *hex untouched) when MD5 is not
// available.
// TODO(login): use CLogin::md5Hex once the login page provides it.
bool requestSignHex(const QByteArray& text, QByteArray* hex);

#endif
