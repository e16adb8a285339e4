/*
 * Splits a command line, finds the program and starts it detached. WinExec runs these steps in
 * turn: the first part goes through FindProgram and the rest are handed over as separate
 * arguments, so no shell expands them.
 */
#include "winexec_qt.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "platform/win_defs.h"
#include "qt_text.h"

namespace {

// Windows hands the show state to a started program out of band; this is
// where programs of ours look for it.
const QString kShowCmdVariable = QStringLiteral("TAVLO_SHOWCMD");

constexpr UINT kFileNotFound = 2;

// The installed helpers' folder, relative to the installed program's.
const QString kHelperDir = QStringLiteral(TAVLO_HELPER_DIR);

}  // namespace

// Quotes are dropped and only switch blank-splitting off and on: run "a b" "" gives run, a b and
// an empty argument, which inPart preserves. There is no escape for a quote, and an unclosed one
// runs to the end.
QStringList SplitCommandLine(const QString& commandLine) {
    QStringList parts;
    QString current;
    bool quoted = false;
    bool inPart = false;
    for (const QChar c : commandLine) {
        if (c == u'"') {
            quoted = !quoted;
            inPart = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inPart) {
                parts << current;
                current.clear();
                inPart = false;
            }
        } else {
            current += c;
            inPart = true;
        }
    }
    if (inPart) {
        parts << current;
    }
    return parts;
}

QString FindProgram(const QString& program, const QString& programDir) {
    // An absolute path is taken or refused as it is, without a search.
    if (QFileInfo(program).isAbsolute()) {
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    const QDir own(programDir);
    for (const QString& candidate :
         {own.filePath(program), own.filePath(kHelperDir + QLatin1Char('/') + program)}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) {
            return QDir::cleanPath(info.absoluteFilePath());
        }
    }
    return QStandardPaths::findExecutable(program);
}

bool StartProgram(const QString& program, const QStringList& arguments, int showCmd) {
    const QString path = FindProgram(program);
    if (path.isEmpty()) {
        return false;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets this program's environment plus the show state.
    environment.insert(kShowCmdVariable, QString::number(showCmd));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

UINT WinExec(const char* commandLine, UINT showCmd) {
    QStringList parts = SplitCommandLine(QString::fromUtf8(commandLine));
    if (parts.isEmpty()) {
        // Every failure comes back as this one code, whether the line is empty, the program is not
        // found or it does not start.
        return kFileNotFound;
    }
    const QString program = parts.takeFirst();
    return StartProgram(program, parts, static_cast<int>(showCmd)) ? kWinExecOk : kFileNotFound;
}
