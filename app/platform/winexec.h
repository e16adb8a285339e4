// Starting other programs without a shell.
#pragma once

#include <QString>
#include <QStringList>

// Splits a command line into program and arguments at blanks; double quotes
// group blanks into one argument.
QStringList SplitCommandLine(const QString& commandLine);

// Looks for a program in this program's own folder first, then on the PATH;
// empty when it is in neither.
QString FindProgram(const QString& program);

// Starts a program detached with the window state it should open in; true
// when it started.
bool StartProgram(const QString& program, const QStringList& arguments, int showCmd);

// Returns a value above 31 when the command line's program started.
unsigned WinExec(const QString& commandLine, int showCmd);
