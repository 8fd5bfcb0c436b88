#pragma once

#include <QObject>

class QSocketNotifier;

namespace billable {

// Turns SIGTERM, SIGINT and SIGHUP (a log-out, Ctrl+C in a terminal, `kill`) into an orderly
// quit (quitRequested), so the application saves as it does on File > Quit. The signal handler
// only writes a byte to a pipe; the quitting happens in the event loop.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
    bool installed() const { return notifier_ != nullptr; }

signals:
    // A signal arrived. Without a receiver, the event loop is simply quit.
    void quitRequested();

private:
    void signalled();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace billable
