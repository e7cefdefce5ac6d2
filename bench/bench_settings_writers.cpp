// Two processes writing the same settings store at once: the worst single
// write and the failed writes, with the rollback journal and with the
// write-ahead log the store uses. Usage: bench_settings_writers [writes]
//
// Each child writes through its own connection exactly as the store does
// (one INSERT OR REPLACE under a 10 s busy timeout); a third process keeps
// a core busy so the numbers show a loaded machine.
//
// With the rollback journal some writes are expected to fail: SQLite gives
// a waiting writer no turn, so while the other process writes back to back
// it can keep losing the lock until its busy timeout ends. That is why the
// store runs the write-ahead log, where no write may fail: the program says
// which failures it expected, and exits with 1 on any other.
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

const int BusyTimeoutMs = 10000;

// Prints the worst write in us, the failed writes, and how many of those
// failed only after waiting the whole busy timeout for the lock.
int runChild(const QString& file, const QString& mode, int id, int writes)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("w"));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open())
        return 2;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(mode));
    q.exec(mode == QLatin1String("WAL") ? QStringLiteral("PRAGMA synchronous=NORMAL")
                                        : QStringLiteral("PRAGMA synchronous=FULL"));
    qint64 worstUs = 0;
    int failed = 0;
    int timedOut = 0;
    for (int i = 0; i < writes; ++i) {
        QElapsedTimer t;
        t.start();
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO setting_table(item, dataValue) VALUES(?, ?)"));
        q.addBindValue(QStringLiteral("Shared%1").arg(i % 3));
        q.addBindValue(QStringLiteral("writer%1-%2").arg(id).arg(i));
        const bool ok = q.exec();
        const qint64 us = t.nsecsElapsed() / 1000;
        if (!ok) {
            ++failed;
            const int code = q.lastError().nativeErrorCode().toInt() & 0xff;
            // SQLite sleeps in steps up to the timeout, never past it.
            if (code == 5 /* SQLITE_BUSY */ && us >= (BusyTimeoutMs - 100) * 1000LL)
                ++timedOut;
            else
                std::fprintf(stderr, "writer %d: %s\n", id, qPrintable(q.lastError().text()));
        }
        worstUs = std::max<qint64>(worstUs, us);
    }
    std::printf("%lld %d %d\n", static_cast<long long>(worstUs), failed, timedOut);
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
    bool unexpected = false;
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
        a.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        b.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
        int timedOut = 0;
        for (QProcess* p : { &a, &b }) {
            const QList<QByteArray> f = p->readAllStandardOutput().trimmed().split(' ');
            if (f.size() == 3) {
                worst = std::max(worst, f.at(0).toLongLong());
                failed += f.at(1).toInt();
                timedOut += f.at(2).toInt();
            } else {
                unexpected = true;
                out << "a writer ended without its figures\n";
            }
        }
        const bool wal = mode == QLatin1String("WAL");
        out << (wal ? "write-ahead log" : "rollback journal") << ": 2 x " << writes << " writes in " << total.elapsed()
            << " ms, worst single write " << worst / 1000.0 << " ms, failed " << failed << "\n";
        if (!wal && failed > 0 && timedOut == failed) {
            out << "  expected: each failed write waited the whole " << BusyTimeoutMs / 1000
                << " s busy timeout while the other writer kept taking the lock back (the rollback journal "
                   "gives a waiting writer no turn); the store runs the write-ahead log for this\n";
        } else if (failed > 0) {
            unexpected = true;
            out << "  not expected: " << failed - (wal ? 0 : timedOut) << " of them "
                << (wal ? "(no write may fail with the write-ahead log)" : "failed otherwise than by waiting out the busy timeout")
                << "\n";
        }
        out.flush();
    }
    return unexpected ? 1 : 0;
}
