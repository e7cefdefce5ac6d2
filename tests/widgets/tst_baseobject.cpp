/*
 * Exercises the private-data mix-in through small probe classes. ProbeWidget pairs a QWidget with
 * QRXBaseObject and a private object, ProbeChild extends both halves, and TavroProbe does the same
 * over CTavroBaseObject. Each probe appends to g_events from its init and destructors, and
 * TestBaseObject::init clears that list before every test, so each test compares only the events
 * it caused. The tests check meta-casts to the mix-in, the order in which the parent and child
 * init run, that three deletion routes all tear down the private chain and the init-created child,
 * and that the private object is not a Qt child.
 */
#include "ctavrobaseobject.h"
#include "qrxbaseobject.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>

namespace {
// Shared event log written by the probes' init functions and destructors; cleared before each test
// slot, and again where a test wants only later events.
QStringList g_events;
}

// A minimal library-style class pair, and a subclass extending its private data.
class ProbeWidgetPrivate;
class ProbeWidget : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit ProbeWidget(QWidget* parent = nullptr);
    ~ProbeWidget() override { g_events << "~ProbeWidget"; }
    ProbeWidgetPrivate* priv() { return qrx_d_func(); }
protected:
    // Constructor for subclasses, which pass their own larger private object; it still calls
    // ProbeWidgetPrivate::init before the subclass constructor body runs.
    ProbeWidget(ProbeWidgetPrivate& dd, QWidget* parent);
private:
    QRX_DECLARE_PRIVATE(ProbeWidget)
};

class ProbeWidgetPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(ProbeWidget)
public:
    ~ProbeWidgetPrivate() override { g_events << "~ProbeWidgetPrivate"; }
    // The child widget is parented to the public object; deletionPaths watches it with a QPointer
    // to prove that the public side's teardown reaches it.
    void init() { g_events << "ProbeWidget::init"; child = new QWidget(qrx_q_func()); }
    QWidget* child = nullptr;
};

ProbeWidget::ProbeWidget(QWidget* parent) : QWidget(parent), QRXBaseObject(*new ProbeWidgetPrivate) { qrx_d_func()->init(); }
ProbeWidget::ProbeWidget(ProbeWidgetPrivate& dd, QWidget* parent) : QWidget(parent), QRXBaseObject(dd) { qrx_d_func()->init(); }

class ProbeChildPrivate;
class ProbeChild : public ProbeWidget
{
    Q_OBJECT
public:
    explicit ProbeChild(QWidget* parent = nullptr);
private:
    QRX_DECLARE_PRIVATE(ProbeChild)
};

class ProbeChildPrivate : public ProbeWidgetPrivate
{
    QRX_DECLARE_PUBLIC(ProbeChild)
public:
    ~ProbeChildPrivate() override { g_events << "~ProbeChildPrivate"; }
    // Hides ProbeWidgetPrivate::init rather than overriding it, so the base constructor's call
    // still logs the parent's init, and ProbeChild's constructor logs this one afterwards.
    void init() { g_events << "ProbeChild::init"; }
};

ProbeChild::ProbeChild(QWidget* parent) : ProbeWidget(*new ProbeChildPrivate, parent) { qrx_d_func()->init(); }

// TavroDiag's own copy follows the same rules.
class TavroProbePrivate;
class TavroProbe : public QWidget, public CTavroBaseObject
{
    Q_OBJECT
public:
    explicit TavroProbe(QWidget* parent = nullptr);
private:
    TAVRO_DECLARE_PRIVATE(TavroProbe)
};

class TavroProbePrivate : public CTavroBaseObjectPrivate
{
    TAVRO_DECLARE_PUBLIC(TavroProbe)
public:
    ~TavroProbePrivate() override { g_events << "~TavroProbePrivate"; }
    // Logs "no q" instead if the back-pointer to the public object is not yet usable when init
    // runs from the constructor.
    void init() { g_events << QString(tavro_q_func() ? "TavroProbe::init" : "no q"); }
};

TavroProbe::TavroProbe(QWidget* parent) : QWidget(parent), CTavroBaseObject(*new TavroProbePrivate) { tavro_d_func()->init(); }

class TestBaseObject : public QObject
{
    Q_OBJECT
private slots:
    void init() { g_events.clear(); }
    void metaCastAnswersMixIn();
    void parentInitRunsFirst();
    void deletionPaths_data();
    void deletionPaths();
    void privateIsNotAChild();
    void tavroCopy();
};

void TestBaseObject::metaCastAnswersMixIn()
{
    ProbeWidget w;
    // The mix-in is the second base, so its address differs from &w; qt_metacast must return the
    // adjusted pointer, which the next two checks tell apart.
    void* mixin = w.qt_metacast("QRXBaseObject");
    QCOMPARE(mixin, static_cast<void*>(static_cast<QRXBaseObject*>(&w)));
    QVERIFY(mixin != static_cast<void*>(&w));
    QCOMPARE(w.qt_metacast("ProbeWidget"), static_cast<void*>(&w));
    QCOMPARE(w.qt_metacast("QWidget"), static_cast<void*>(static_cast<QWidget*>(&w)));
    QCOMPARE(QString(QRXData().metaObject()->className()), QString("QRXData"));
}

void TestBaseObject::parentInitRunsFirst()
{
    ProbeChild c;
    QCOMPARE(g_events, QStringList({ "ProbeWidget::init", "ProbeChild::init" }));
}

void TestBaseObject::deletionPaths_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("through QRXBaseObject*") << 0;
    QTest::newRow("through QWidget*") << 1;
    QTest::newRow("through the Qt parent") << 2;
}

void TestBaseObject::deletionPaths()
{
    QFETCH(int, path);
    auto* parent = new QWidget;
    auto* c = new ProbeChild(parent);
    QPointer<QWidget> child = c->priv()->child;
    // Drops the construction events so the comparison below sees only teardown.
    g_events.clear();
    if (path == 0)
        delete static_cast<QRXBaseObject*>(c);
    else if (path == 1)
        delete static_cast<QWidget*>(c);
    else
        delete parent;
    // Every route must log the public destructor first and then the private destructors from most
    // derived to base; path 0 reaches ~ProbeWidget only if QRXBaseObject's destructor is virtual.
    QCOMPARE(g_events, QStringList({ "~ProbeWidget", "~ProbeChildPrivate", "~ProbeWidgetPrivate" }));
    QVERIFY(child.isNull());
    // Path 2 has already deleted parent together with c; the other two paths still own it.
    if (path != 2)
        delete parent;
}

void TestBaseObject::privateIsNotAChild()
{
    ProbeWidget w;
    QObject* priv = w.priv();
    QVERIFY(!w.children().contains(priv));
    // The private object has no QObject parent, yet it must live in the widget's thread.
    QVERIFY(priv->parent() == nullptr);
    QCOMPARE(priv->thread(), w.thread());
}

void TestBaseObject::tavroCopy()
{
    {
        TavroProbe p;
        QCOMPARE(p.qt_metacast("CTavroBaseObject"), static_cast<void*>(static_cast<CTavroBaseObject*>(&p)));
        QCOMPARE(QString(CTavroData().metaObject()->className()), QString("CTavroData"));
    }
    // Leaving the block destroys p, so the log holds the init from construction and the private
    // destructor; TavroProbe itself logs nothing when destroyed.
    QCOMPARE(g_events, QStringList({ "TavroProbe::init", "~TavroProbePrivate" }));
}

QTEST_MAIN(TestBaseObject)
#include "tst_baseobject.moc"
