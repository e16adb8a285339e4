// One viewer for each help file: a viewer started for a file that a running
// viewer already shows hands its request over and ends, and the running one
// comes to the front.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A request to a running viewer: come to the front, at a topic if one is set.
struct HelpRequest {
    bool hasTopic = false;
    unsigned topic = 0;
};

// True when a running viewer of this help file took the request.
bool HandOverToRunningViewer(const QString& helpFile, const HelpRequest& request);

// Listens for the requests of later viewers of the same help file.
class HelpInstanceServer : public QObject {
    Q_OBJECT

public:
    explicit HelpInstanceServer(QObject* parent = nullptr);

    // False when another viewer listens for this file already.
    bool Listen(const QString& helpFile);

signals:
    void Requested(const HelpRequest& request);

private:
    void OnNewConnection();

    QLocalServer* m_server;
};
