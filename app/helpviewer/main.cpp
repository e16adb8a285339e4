// The help viewer: "winhlp32.exe [-n TOPIC] FILE" shows FILE at TOPIC, or
// brings the viewer that shows FILE already to the front at TOPIC.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStringList>

#include "help_document.h"
#include "help_instance.h"
#include "help_window.h"

namespace {

// The show state the starting program asked for; maximized unless told.
constexpr int kShowMaximized = 3;

// Beside the viewer in a build tree; the program's data folder when installed.
QStringList HelpFolders() {
    const QDir own(QCoreApplication::applicationDirPath());
    return {QDir::currentPath(), own.path(), own.filePath(QStringLiteral(TAVLO_HELP_DATA_DIR)),
            own.filePath(QStringLiteral("../share/tavlo"))};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    HelpRequest request;
    if (arguments.size() >= 2 && arguments.constFirst() == QStringLiteral("-n")) {
        request.hasTopic = ParseTopicNumber(arguments.at(1), request.topic);
        arguments = arguments.mid(2);
    }
    const QString requested = arguments.value(0);
    const QString path = ResolveHelpFile(requested, HelpFolders());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::warning(nullptr, QObject::tr("Help"),
                             QObject::tr("Cannot find the help file \"%1\".").arg(requested));
        return 1;
    }
    if (HandOverToRunningViewer(path, request)) {
        return 0;
    }
    HelpWindow window(HelpDocument::Parse(QString::fromUtf8(file.readAll())), path);
    window.ShowTopic(request.topic);
    HelpInstanceServer server;
    QObject::connect(&server, &HelpInstanceServer::Requested, &window, &HelpWindow::Raise);
    server.Listen(path);
    bool ok = false;
    const int showCmd = qEnvironmentVariableIntValue("TAVLO_SHOWCMD", &ok);
    if (!ok || showCmd == kShowMaximized) {
        window.showMaximized();
    } else {
        window.show();
    }
    return QApplication::exec();
}
