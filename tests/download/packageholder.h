#ifndef PACKAGEHOLDER_H
#define PACKAGEHOLDER_H

#include <QProcess>
#include <QString>
#include <QStringList>

// Another program (packagekeeper) that keeps one package under "keep.zip"
// in folder as a download worker does, and stands still there, before or
// after recording it as waiting; killed when this goes. PACKAGE_KEEPER is
// the program's path.
struct PackageHolder
{
    QProcess process;
    QString path; // where its package went
    bool recorded = false;

    PackageHolder(const QString& folder, const QString& content, bool record = false)
    {
        QStringList args{ "hold", folder, "keep.zip", content };
        if (record)
            args << "record";
        process.start(QStringLiteral(PACKAGE_KEEPER), args);
        if (!process.waitForStarted())
            return;
        const int lines = record ? 2 : 1;
        for (int i = 0; i < lines; ++i) {
            while (!process.canReadLine() && process.waitForReadyRead(30000)) {
            }
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            if (i == 0)
                path = line;
            else
                recorded = line == QLatin1String("recorded");
        }
    }
    ~PackageHolder() { kill(); }

    void kill()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished();
    }

    PackageHolder(const PackageHolder&) = delete;
    PackageHolder& operator=(const PackageHolder&) = delete;
};

#endif
