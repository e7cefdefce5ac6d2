// Runs the old web service's fuzz targets (and the download file names',
// the power-scheme store's and the file-based installation's) over their
// corpus and deterministic mutations of it (a fuzzing engine runs them
// longer); an invariant that does not hold aborts the test.
#include <cstddef>
#include <cstdint>

// The fuzz targets, under the names their sources get in this test.
extern "C" int fuzzNcpSoftList(const uint8_t* data, size_t size);
extern "C" int fuzzNcpSerialList(const uint8_t* data, size_t size);
extern "C" int fuzzContentDisposition(const uint8_t* data, size_t size);
extern "C" int fuzzPowerSchemes(const uint8_t* data, size_t size);
extern "C" int fuzzPackageInstall(const uint8_t* data, size_t size);

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

QList<QByteArray> seeds(const QString& folder)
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

QByteArray mutate(QByteArray data, QRandomGenerator* rng)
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

void run(int (*target)(const uint8_t*, size_t), const QList<QByteArray>& inputs, int mutations = 300)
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

} // namespace

class TestNcpFuzzSeeds : public QObject
{
    Q_OBJECT
private slots:
    void softList()
    {
        const QList<QByteArray> inputs = seeds("fuzz_ncpsoftlist");
        QVERIFY(inputs.size() >= 3);
        run(fuzzNcpSoftList, inputs);
    }
    void serialList()
    {
        const QList<QByteArray> inputs = seeds("fuzz_ncpseriallist");
        QVERIFY(inputs.size() >= 2);
        run(fuzzNcpSerialList, inputs);
    }
    void contentDisposition()
    {
        const QList<QByteArray> inputs = seeds("fuzz_packagefilename");
        QVERIFY(inputs.size() >= 3);
        run(fuzzContentDisposition, inputs);
    }
    void powerSchemes()
    {
        // Fewer mutations: every input is a store written atomically.
        const QList<QByteArray> inputs = seeds("fuzz_powerschemes");
        QVERIFY(inputs.size() >= 10);
        run(fuzzPowerSchemes, inputs, 40);
    }
    void packageInstall()
    {
        // Fewer mutations: every input is a whole installation onto a drive.
        const QList<QByteArray> inputs = seeds("fuzz_packageinstall");
        QVERIFY(inputs.size() >= 10);
        run(fuzzPackageInstall, inputs, 60);
    }
};

QTEST_GUILESS_MAIN(TestNcpFuzzSeeds)
#include "tst_ncpfuzzseeds.moc"
