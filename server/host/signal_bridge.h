#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM/SIGINT/SIGHUP (stop), SIGUSR1 and SIGUSR2 into Qt signals on the thread that created the
// bridge; the signal handler only writes the number into a socket pair.
class TSignal_Bridge : public QObject {
    Q_OBJECT
public:
    explicit TSignal_Bridge(QObject* parent = nullptr);
    ~TSignal_Bridge() override;

signals:
    void Stop_Requested();
    void Pause_Requested();
    void Continue_Requested();

private:
    void Read_Signal();
    std::unique_ptr<QSocketNotifier> notifier_;
};
