#ifndef QRXBASEOBJECT_H
#define QRXBASEOBJECT_H

#include "rxglobal.h"

#include <QObject>
#include <QScopedPointer>

// Private-data base of every public library class: the public object owns
// one private object (XPrivate) through d_ptr, the private object points back
// through q_ptr. The exported layout then never changes with the state.

class RXWIDGETS_EXPORT QRXData : public QObject
{
    Q_OBJECT
public:
    QRXData();
    virtual ~QRXData();
};

class QRXBaseObject;

class RXWIDGETS_EXPORT QRXBaseObjectPrivate : public QRXData
{
public:
    QRXBaseObjectPrivate();
    virtual ~QRXBaseObjectPrivate();

    QRXBaseObject* q_ptr;
};

class RXWIDGETS_EXPORT QRXBaseObject
{
public:
    virtual ~QRXBaseObject();

protected:
    explicit QRXBaseObject(QRXBaseObjectPrivate& dd);

    QScopedPointer<QRXBaseObjectPrivate> d_ptr;

private:
    QRXBaseObjectPrivate* qrx_d_func() { return d_ptr.data(); }
    const QRXBaseObjectPrivate* qrx_d_func() const { return d_ptr.data(); }

    Q_DISABLE_COPY(QRXBaseObject)
};

// In a public class X (second base QRXBaseObject). The private class is
// incomplete here; its QRXBaseObjectPrivate base is its first, so the cast
// is an address-preserving one, as in Qt's own d-pointers.
#define QRX_DECLARE_PRIVATE(Class)                                                       \
    inline Class##Private* qrx_d_func()                                                  \
    { return reinterpret_cast<Class##Private*>(QRXBaseObject::d_ptr.data()); }                \
    inline const Class##Private* qrx_d_func() const                                     \
    { return reinterpret_cast<const Class##Private*>(QRXBaseObject::d_ptr.data()); }          \
    friend class Class##Private;

// In a private class XPrivate.
#define QRX_DECLARE_PUBLIC(Class)                                                        \
    inline Class* qrx_q_func() { return q_ptr ? static_cast<Class*>(q_ptr) : nullptr; } \
    inline const Class* qrx_q_func() const                                               \
    { return q_ptr ? static_cast<const Class*>(q_ptr) : nullptr; }                       \
    friend class Class;

#define QRX_D(Class) Class##Private* const d = qrx_d_func()
#define QRX_Q(Class) Class* const q = qrx_q_func()

#endif
