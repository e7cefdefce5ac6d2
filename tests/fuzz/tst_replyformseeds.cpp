// Runs the SOAP reply form's fuzz target over its corpus and mutations of
// it: the form's shape, its limit, its work held from both sides and the
// form of a form, on every seed (the hostile shapes at fuzzing's sizes
// among them).
#include <cstddef>
#include <cstdint>

extern "C" int fuzzReplyForm(const uint8_t* data, size_t size);

#include "fuzzreplay.h"

class TestReplyFormSeeds : public QObject
{
    Q_OBJECT
private slots:
    void seeds()
    {
        const QList<QByteArray> inputs = FuzzReplay::seeds("fuzz_replyform");
        QVERIFY(inputs.size() >= 100);
        FuzzReplay::run(fuzzReplyForm, inputs, 16);
    }
};

QTEST_GUILESS_MAIN(TestReplyFormSeeds)
#include "tst_replyformseeds.moc"
