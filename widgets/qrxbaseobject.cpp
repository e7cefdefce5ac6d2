/*
 * Each constructor links a public object to its private object: d_ptr owns the private object and
 * deletes it with the public one.
 */
#include "qrxbaseobject.h"

QRXData::QRXData()
    : QObject(nullptr)
{
}

QRXData::~QRXData() = default;

QRXBaseObjectPrivate::QRXBaseObjectPrivate()
    : q_ptr(nullptr)
{
}

QRXBaseObjectPrivate::~QRXBaseObjectPrivate() = default;

QRXBaseObject::QRXBaseObject(QRXBaseObjectPrivate& dd)
    : d_ptr(&dd)
{
    // The back pointer has to be set here, before the derived constructors run their private
    // init(), because init() reaches the public widget through q_ptr.
    d_ptr->q_ptr = this;
}

QRXBaseObject::~QRXBaseObject() = default;
