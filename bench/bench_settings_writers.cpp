// Two processes writing the same settings store at once: the worst single
// write and the failed writes, with the rollback journal and with the
// write-ahead log the store uses. Usage: bench_settings_writers [writes]
//
// Each child writes through its own connection exactly as the store does
// (one INSERT OR REPLACE under a 10 s busy timeout); a third process keeps
// a core busy so the numbers show a loaded machine.
#include "qrxsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <cstdio>

namespace {

int runChild(const QString& file, const QString& mode, int id, int writes)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("w"));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        return 2;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(mode));
    q.exec(mode == QLatin1String("WAL") ? QStringLiteral("PRAGMA synchronous=NORMAL")
                                        : QStringLiteral("PRAGMA synchronous=FULL"));
    qint64 worstUs = 0;
    int failed = 0;
    for (int i = 0; i < writes; ++i) {
        QElapsedTimer t;
        t.start();
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO setting_table(item, dataValue) VALUES(?, ?)"));
        q.addBindValue(QStringLiteral("Shared%1").arg(i % 3));
        q.addBindValue(QStringLiteral("writer%1-%2").arg(id).arg(i));
        if (!q.exec())
            ++failed;
        worstUs = std::max<qint64>(worstUs, t.nsecsElapsed() / 1000);
    }
    std::printf("%lld %d\n", static_cast<long long>(worstUs), failed);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QLatin1String("--child"))
        return runChild(args.at(2), args.at(3), args.at(4).toInt(), args.at(5).toInt());

    const int writes = args.size() > 1 ? args.at(1).toInt() : 2000;
    QTextStream out(stdout);
    for (const QString& mode : { QStringLiteral("DELETE"), QStringLiteral("WAL") }) {
        QTemporaryDir dir;
        qputenv("ORBEL_ROOT", QFile::encodeName(dir.path()));
        {
            QRXSettings store; // creates the table and its rows
            if (!store.OpenSettingFile())
                return 1;
        }
        const QString file = dir.filePath(QStringLiteral("settings.dat"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("m"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=%1").arg(mode));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("m"));

        QProcess load;
        load.start(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("while :; do :; done") });
        QProcess a, b;
        QElapsedTimer total;
        total.start();
        a.start(app.applicationFilePath(), { "--child", file, mode, "1", QString::number(writes) });
        b.start(app.applicationFilePath(), { "--child", file, mode, "2", QString::number(writes) });
        a.waitForFinished(-1);
        b.waitForFinished(-1);
        load.kill();
        load.waitForFinished();
        qint64 worst = 0;
        int failed = 0;
        for (QProcess* p : { &a, &b }) {
            const QList<QByteArray> f = p->readAllStandardOutput().trimmed().split(' ');
            if (f.size() == 2) {
                worst = std::max(worst, f.at(0).toLongLong());
                failed += f.at(1).toInt();
            }
        }
        out << (mode == QLatin1String("WAL") ? "write-ahead log" : "rollback journal") << ": 2 x " << writes
            << " writes in " << total.elapsed() << " ms, worst single write " << worst / 1000.0 << " ms, failed "
            << failed << "\n";
        out.flush();
    }
    return 0;
}
