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

#include "fuzzreplay.h"

using FuzzReplay::run;
using FuzzReplay::seeds;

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
