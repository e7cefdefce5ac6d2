#ifndef QTHREADSEARCHUDISK_H
#define QTHREADSEARCHUDISK_H

#include <QThread>

// A worker shell with nothing to do: its run returns at once.
class QThreadSearchUDisk : public QThread
{
    Q_OBJECT
public:
    explicit QThreadSearchUDisk(QObject* parent);
    ~QThreadSearchUDisk() override;

protected:
    void run() override;
};

#endif
