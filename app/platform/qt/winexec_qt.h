// Starting other programs without a shell.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// Splits a command line into program and arguments at blanks; double quotes
// group blanks into one argument.
QStringList SplitCommandLine(const QString& commandLine);

// Looks for a program beside this one first (a build tree), then in this
// program's own helper folder (an installed tree, where helpers stay off the
// PATH), then on the PATH; empty when it is in none of them.
QString FindProgram(const QString& program,
                    const QString& programDir = QCoreApplication::applicationDirPath());

// Starts a program detached with the window state it should open in; true
// when it started.
bool StartProgram(const QString& program, const QStringList& arguments, int showCmd);
