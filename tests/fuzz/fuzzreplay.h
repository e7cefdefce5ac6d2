#ifndef FUZZREPLAY_H
#define FUZZREPLAY_H

// A fuzz target run over its committed corpus and deterministic mutations
// of each seed, as every build's tests run them (a fuzzing engine runs them
// longer); an invariant that does not hold aborts the test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QtTest>

#include <cstddef>
#include <cstdint>

namespace FuzzReplay {

inline QList<QByteArray> seeds(const QString& folder)
{
    QList<QByteArray> out;
    const QDir dir(QStringLiteral(TAVRO_SOURCE_DIR "/fuzz/corpus/") + folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out << f.readAll();
    }
    return out;
}

inline QByteArray mutate(QByteArray data, QRandomGenerator* rng)
{
    const int steps = 1 + int(rng->bounded(8));
    for (int i = 0; i < steps; ++i) {
        const int at = data.isEmpty() ? 0 : int(rng->bounded(data.size()));
        switch (rng->bounded(4)) {
        case 0: if (!data.isEmpty()) data[at] = char(rng->bounded(256)); break;
        case 1: data.insert(at, char(rng->bounded(256))); break;
        case 2: data.remove(at, 1 + int(rng->bounded(16))); break;
        default: data.insert(at, data.mid(int(rng->bounded(data.size() + 1)), 64)); break;
        }
    }
    return data;
}

inline void run(int (*target)(const uint8_t*, size_t), const QList<QByteArray>& inputs, int mutations = 300)
{
    QRandomGenerator rng(1234);
    for (const QByteArray& seed : inputs) {
        QCOMPARE(target(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size())), 0);
        for (int i = 0; i < mutations; ++i) {
            const QByteArray input = mutate(seed, &rng);
            QCOMPARE(target(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size())), 0);
        }
    }
}

} // namespace FuzzReplay

#endif
