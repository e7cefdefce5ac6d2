/*
 * Provides a paired public and private object. A public class derives from CTavroBaseObject and
 * passes its own Private object, derived from CTavroBaseObjectPrivate, to the protected
 * constructor. That constructor keeps the private object in d_ptr and sets its q_ptr back to the
 * public object. TAVRO_DECLARE_PRIVATE and TAVRO_DECLARE_PUBLIC add accessors that cast these
 * pointers to the derived types, and TAVRO_D and TAVRO_Q declare local d and q from them. The
 * casts hold only while each public class is built with its matching Private type.
 */
#ifndef CTAVROBASEOBJECT_H
#define CTAVROBASEOBJECT_H

#include <QObject>
#include <QScopedPointer>

// TavroDiag's own private-data base, for its copies of the styled button and
// bottom bar: same rules as the library's, its own names.

class CTavroData : public QObject
{
    Q_OBJECT
public:
    CTavroData();
    virtual ~CTavroData();
};

class CTavroBaseObject;

class CTavroBaseObjectPrivate : public CTavroData
{
public:
    CTavroBaseObjectPrivate();
    virtual ~CTavroBaseObjectPrivate();

    CTavroBaseObject* q_ptr;
};

class CTavroBaseObject
{
public:
    virtual ~CTavroBaseObject();

protected:
    explicit CTavroBaseObject(CTavroBaseObjectPrivate& dd);

    // Owns the private object and deletes it with the public one; the private base's virtual
    // destructor lets a derived Private's fields go too.
    QScopedPointer<CTavroBaseObjectPrivate> d_ptr;

private:
    CTavroBaseObjectPrivate* tavro_d_func() { return d_ptr.data(); }
    const CTavroBaseObjectPrivate* tavro_d_func() const { return d_ptr.data(); }

    Q_DISABLE_COPY(CTavroBaseObject)
};

#define TAVRO_DECLARE_PRIVATE(Class)                                                     \
    inline Class##Private* tavro_d_func()                                                \
    { return reinterpret_cast<Class##Private*>(CTavroBaseObject::d_ptr.data()); }             \
    inline const Class##Private* tavro_d_func() const                                    \
    { return reinterpret_cast<const Class##Private*>(CTavroBaseObject::d_ptr.data()); }       \
    friend class Class##Private;

#define TAVRO_DECLARE_PUBLIC(Class)                                                      \
    inline Class* tavro_q_func() { return q_ptr ? static_cast<Class*>(q_ptr) : nullptr; } \
    inline const Class* tavro_q_func() const                                             \
    { return q_ptr ? static_cast<const Class*>(q_ptr) : nullptr; }                      \
    friend class Class;

#define TAVRO_D(Class) Class##Private* const d = tavro_d_func()
#define TAVRO_Q(Class) Class* const q = tavro_q_func()

#endif
