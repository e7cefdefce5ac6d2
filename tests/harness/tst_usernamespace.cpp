// The namespace runner's verdict on a run of a test function: the case runs
// again in a user namespace (as the unprivileged user), and only a run that
// passed it, and failed and skipped nothing, counts as passed.
#include "usernamespace.h"

#include <QtTest>

#include <cstdio>

// The cases the runner runs inside the namespace.
class InnerCases : public QObject
{
    Q_OBJECT
private slots:
    void passesAfterAnUnfinishedLine()
    {
        // A progress text without its line end, as tools print them: the
        // next line of the run's output continues it.
        std::fputs("progress 50%", stderr);
        std::fflush(stderr);
    }
    void passesSilently() {}
    void fails() { QFAIL("failed inside"); }
    // Any skip counts against the run; this one only says it skipped.
    void skips() { TAVRO_SKIP_NAMESPACE_REFUSED(QStringLiteral("(a skip inside the run)")); }
    void rows_data()
    {
        QTest::addColumn<bool>("good");
        QTest::newRow("good row") << true;
        QTest::newRow("bad row") << false;
    }
    void rows()
    {
        QFETCH(bool, good);
        QVERIFY(good);
    }
};

class TestUserNamespace : public QObject
{
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
};

void TestUserNamespace::verdict_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passed");
    QTest::newRow("pass after an unfinished line") << "passesAfterAnUnfinishedLine" << true;
    QTest::newRow("pass") << "passesSilently" << true;
    QTest::newRow("fail") << "fails" << false;
    QTest::newRow("skip") << "skips" << false;
    QTest::newRow("the good row") << "rows:good row" << true;
    QTest::newRow("the bad row") << "rows:bad row" << false;
    QTest::newRow("all rows, one bad") << "rows" << false;
    QTest::newRow("no such row") << "rows:other row" << false;
    QTest::newRow("no such function") << "noSuchFunction" << false;
}

void TestUserNamespace::verdict()
{
    QFETCH(QString, function);
    QFETCH(bool, passed);
    const QString refused = UserNamespace::refusal(UserNamespace::Role::Unprivileged);
    if (!refused.isEmpty())
        TAVRO_SKIP_NAMESPACE_REFUSED(refused);
    QString output;
    QVERIFY2(UserNamespace::runTestFunction(UserNamespace::Role::Unprivileged, function, &output) == passed,
             qPrintable(output));
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(UserNamespace::InnerVariable)) {
        InnerCases inner;
        return QTest::qExec(&inner, argc, argv);
    }
    TestUserNamespace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_usernamespace.moc"
