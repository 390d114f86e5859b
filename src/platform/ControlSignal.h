#pragma once

#include <QObject>

class QSocketNotifier;

namespace markora::platform {

// Turns SIGUSR1 into a Qt signal on the main thread: a way for a script (or a test) to
// poke the running application.
class ControlSignal : public QObject {
    Q_OBJECT
public:
    // Call first thing in main(): threads started later inherit the blocked signal, so it is
    // never delivered to one of them.
    static void reserve();

    explicit ControlSignal(QObject* parent = nullptr);
    ~ControlSignal() override;

signals:
    void received();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace markora::platform
