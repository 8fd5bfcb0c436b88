#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

namespace billable {

// One window per data folder: the running application listens on a local socket named after its
// data folder, and a second start asks it to come to the front instead of opening the files too.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Listens for later starts on `folder`; `raise` runs whenever one asks.
    SingleInstance(const std::string& folder, std::function<void()> raise,
                   QObject* parent = nullptr);
    ~SingleInstance() override;
    bool listening() const;

    // Asks the application running on `folder` to bring its window to the front; true when it
    // answered within `timeoutMs`.
    static bool activateRunning(const std::string& folder, int timeoutMs = 3000);
    static QString serverName(const std::string& folder);

private:
    void answerNext();

    QLocalServer* server_;
    std::function<void()> raise_;
};

}  // namespace billable
