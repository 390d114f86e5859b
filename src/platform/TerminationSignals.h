#pragma once

#include <QObject>

class QSocketNotifier;

namespace markora::platform {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that the
// application leaves through its event loop and tears down cleanly.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace markora::platform
