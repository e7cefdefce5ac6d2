/*
 * Defines the bases' constructors and destructors; building a public object points the private
 * data's q_ptr back at it.
 */
#include "ctavrobaseobject.h"

CTavroData::CTavroData()
    : QObject(nullptr)
{
}

CTavroData::~CTavroData() = default;

CTavroBaseObjectPrivate::CTavroBaseObjectPrivate()
    : q_ptr(nullptr)
{
}

CTavroBaseObjectPrivate::~CTavroBaseObjectPrivate() = default;

CTavroBaseObject::CTavroBaseObject(CTavroBaseObjectPrivate& dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

CTavroBaseObject::~CTavroBaseObject() = default;
