/*
 * Lets viewers of one help file find each other through a local socket whose name is derived from
 * the file and the user's home folder. A later viewer sends one line, "raise" or "topic 131174",
 * and waits for "ok"; the listening viewer decodes the line, answers and emits Requested.
 * HandOverToRunningViewer should be tried before Listen, which takes over a name that nobody
 * answers to.
 */
#include "help_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// Applies to each wait separately, so a hand-over that goes through several waits can take longer
// in all.
constexpr int kAnswerMs = 3000;
const QByteArray kTopicWord = QByteArrayLiteral("topic ");
const QByteArray kRaiseWord = QByteArrayLiteral("raise");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

// Names the file as the system does, so that two spellings of one path meet,
// and the user, so that two users' viewers never do.
QString InstanceName(const QString& helpFile) {
    // The canonical path resolves links but is empty for a file that does not exist; the absolute
    // path then stands in.
    const QFileInfo info(helpFile);
    const QString path =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray key = (QDir::homePath() + QLatin1Char('\n') + path).toUtf8();
    // Both sides must derive the same name. The hash gives it a fixed length of 11 + 24 = 35
    // characters and keeps the path's slashes out of it.
    return QStringLiteral("tavlo-help-") +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

// The line feed is part of the protocol: the receiver waits for a complete line before it decodes.
QByteArray Encode(const HelpRequest& request) {
    return (request.hasTopic ? kTopicWord + QByteArray::number(request.topic) : kRaiseWord) + '\n';
}

// "topic 12" gives topic 12, while "topic x" is refused because the number must be decimal.
bool Decode(const QByteArray& line, HelpRequest& request) {
    const QByteArray text = line.trimmed();
    if (text == kRaiseWord) {
        request = {};
        return true;
    }
    if (!text.startsWith(kTopicWord)) {
        return false;
    }
    bool ok = false;
    request.topic = text.mid(kTopicWord.size()).toUInt(&ok);
    request.hasTopic = ok;
    return ok;
}

}  // namespace

// False covers a missing viewer, a timeout and a refusal alike, and leaves the caller to open its
// own window. The calls block, for at most kAnswerMs at each wait.
bool HandOverToRunningViewer(const QString& helpFile, const HelpRequest& request) {
    QLocalSocket socket;
    socket.connectToServer(InstanceName(helpFile));
    if (!socket.waitForConnected(kAnswerMs)) {
        return false;
    }
    socket.write(Encode(request));
    if (!socket.waitForBytesWritten(kAnswerMs)) {
        return false;
    }
    // A stream may deliver the answer in pieces, so this waits until a whole line is there.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMs)) {
            return false;
        }
    }
    return socket.readLine() == kAnswer;
}

HelpInstanceServer::HelpInstanceServer(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
    // Limits the socket to the same user's processes; it takes effect when listening starts, so it
    // is set before Listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HelpInstanceServer::OnNewConnection);
}

bool HelpInstanceServer::Listen(const QString& helpFile) {
    const QString name = InstanceName(helpFile);
    if (m_server->listen(name)) {
        return true;
    }
    // A viewer that ended without closing leaves its name behind; a live one
    // would have taken the request before this viewer got here.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kAnswerMs)) {
        return false;
    }
    // Done after the probe failed, since removing the name of a live viewer would cut it off from
    // later requests.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void HelpInstanceServer::OnNewConnection() {
    // Several connections may be pending at one signal; the loop takes them until none is left.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // An incomplete line stays in the socket's buffer and is looked at again when more
            // data arrives.
            if (!socket->canReadLine()) {
                return;
            }
            HelpRequest request;
            const bool understood = Decode(socket->readLine(), request);
            // The answer goes out before Requested is emitted, so the waiting viewer does not
            // depend on how long the window takes to respond.
            socket->write(understood ? kAnswer : QByteArrayLiteral("?\n"));
            socket->flush();
            socket->disconnectFromServer();
            if (understood) {
                emit Requested(request);
            }
        });
    }
}
