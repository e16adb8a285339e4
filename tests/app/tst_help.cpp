/*
 * Tests the way to help from both ends: how a dialog starts the viewer, and how viewers of the
 * same or different files deal with each other. For the dialog side a shell script named
 * winhlp32.exe is put in front of PATH and records its arguments in args.txt, which the tests
 * poll. For the viewer side the real program at TAVLO_HELP_VIEWER is run against a server inside
 * the test process. Between these, the helpers that split command lines and find files and
 * programs are tested directly.
 */
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "align_dlg.h"
#include "dialog_driver.h"
#include "help_document.h"
#include "help_instance.h"
#include "help_window.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/winexec_qt.h"

namespace {

// A stand-in viewer that writes down how it was started.
const char* const kFakeViewer =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/args.txt\"\n"
    "printf '%s\\n' \"show=$TAVLO_SHOWCMD\" \"$@\" > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

// A missing file gives an empty list instead of an error, so QTRY_COMPARE can keep calling this
// until the script has moved its finished output into place.
QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void helpButtonStartsViewerMaximized();
    void f1OpensTopicOfFocusedDialog();
    void f1WithoutViewerSaysSo();
    void commandLineSplitsWithoutShell_data();
    void commandLineSplitsWithoutShell();
    void shippedHelpHasDialogTopics();
    void helpFileFoundWhateverItsCase();
    void viewerFoundBesideOrInHelperFolder();
    void secondViewerRaisesTheFirst();
    void viewersOfOtherFilesRunApart();

private:
    QString ArgsFile() const { return QDir(m_viewerDir.path()).filePath("args.txt"); }
    void UseViewer(bool present);

    // Holds the script and its output for the whole run, and is deleted with the test object.
    QTemporaryDir m_viewerDir;
    // PATH as it was before any test changed it; UseViewer builds on this copy, so repeated calls
    // never pile up entries.
    QByteArray m_path;
};

void TestHelp::initTestCase() {
    QVERIFY(m_viewerDir.isValid());
    QFile viewer(QDir(m_viewerDir.path()).filePath("winhlp32.exe"));
    QVERIFY(viewer.open(QIODevice::WriteOnly));
    viewer.write(kFakeViewer);
    viewer.close();
    // Without the execute permission the script could not be started as a program.
    viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_path = qgetenv("PATH");
}

// Each test starts without recorded arguments, so output from an earlier one cannot satisfy its
// comparison.
void TestHelp::init() { QFile::remove(ArgsFile()); }

void TestHelp::cleanup() {
    StopWatching();
    // Restored before the window check, because a failing QVERIFY2 returns at once and would
    // otherwise leave the changed PATH to later tests.
    qputenv("PATH", m_path);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName() + " left open"));
    }
}

void TestHelp::UseViewer(bool present) {
    // The folder goes first so that the script wins over any other program of that name further
    // along PATH.
    qputenv("PATH", present ? m_viewerDir.path().toLocal8Bit() + ':' + m_path : m_path);
}

void TestHelp::helpButtonStartsViewerMaximized() {
    UseViewer(true);
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_HELP_BUTTON"), Qt::LeftButton);
    // The script writes the show command and then one argument per line. 3 is the Windows value
    // for a maximized window, and the button passes the bare file name without a topic.
    QTRY_COMPARE(ReadLines(ArgsFile()), QStringList({"show=3", "Tavlo.hlp"}));
    dlg.reject();
}

void TestHelp::f1OpensTopicOfFocusedDialog() {
    UseViewer(true);
    // Unlike the button, F1 passes a full path, in the folder of the running test program.
    const QString helpFile =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tst_help.HLP"));
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // 131174 is 0x20066, the main dialog's topic that shippedHelpHasDialogTopics looks up in the
    // real help file.
    QTRY_COMPARE(ReadLines(ArgsFile()), QStringList({"show=3", "-n", "131174", helpFile}));

    QFile::remove(ArgsFile());
    // Set up before the menu entry is triggered, so that it is ready when the modal dialog
    // appears. Return closes that dialog after F1 has been sent.
    WhenModalShown(&dlg, [](QWidget* about) {
        QTest::keyClick(about->focusWidget(), Qt::Key_F1);
        QTest::keyClick(about->focusWidget(), Qt::Key_Return);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
    auto* menu = dlg.findChild<QMenu*>(QStringLiteral("systemMenu"));
    QTRY_VERIFY(menu->isVisible());
    menu->actions().last()->trigger();
    menu->hide();
    // 131172 is 0x20064: the topic follows the dialog that has the focus, not the main dialog
    // beneath it.
    QTRY_COMPARE(ReadLines(ArgsFile()), QStringList({"show=3", "-n", "131172", helpFile}));
    dlg.reject();
}

void TestHelp::f1WithoutViewerSaysSo() {
    // Only the original PATH is in force, so this test relies on no winhlp32.exe being found
    // there.
    UseViewer(false);
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    ModalRecord message;
    // Arranged before the key press because the message box is modal and needs an answer before
    // the test can go on.
    AnswerMessageBox(&dlg, &message);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QTRY_VERIFY(message.seen);
    QCOMPARE(message.text, QStringLiteral("Failed to launch help."));
    QVERIFY(dlg.isVisible());
    dlg.reject();
}

void TestHelp::commandLineSplitsWithoutShell_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("help button") << "winhlp32.exe Tavlo.hlp"
                                 << QStringList({"winhlp32.exe", "Tavlo.hlp"});
    QTest::newRow("extra blanks") << "  a \t b  " << QStringList({"a", "b"});
    // Quotes keep blanks inside a part and are themselves dropped; text touching a closing quote
    // joins the same part, so "x y"z becomes x yz.
    QTest::newRow("quoted blank") << "\"my help\" \"x y\"z" << QStringList({"my help", "x yz"});
    QTest::newRow("shell signs stay text") << "a;b $(c)" << QStringList({"a;b", "$(c)"});
    // An empty line gives no parts at all, not one empty part.
    QTest::newRow("empty") << "" << QStringList();
}

void TestHelp::commandLineSplitsWithoutShell() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitCommandLine(commandLine), parts);
}

void TestHelp::shippedHelpHasDialogTopics() {
    QFile file(QStringLiteral(TAVLO_HELP_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const HelpDocument document = HelpDocument::Parse(QString::fromUtf8(file.readAll()));
    QVERIFY(document.Topics().size() > 2);
    const int main = document.IndexOf(0x20066);
    const int about = document.IndexOf(0x20064);
    // Index 0 is also the answer for an unknown topic, so only a value above 0 proves that the
    // topic was found.
    QVERIFY(main > 0);
    QVERIFY(about > 0);
    QCOMPARE(document.Topics()[static_cast<std::size_t>(main)].title,
             QStringLiteral("The main dialog"));
    // The help quotes the message that readingStopsAtUnreadableEntry expects in
    // tst_data_exchange.cpp, so a change of wording has to reach both.
    QVERIFY(document.Topics()[static_cast<std::size_t>(main)].text.contains(
        "Please enter an integer."));
    // An unknown topic shows the contents.
    QCOMPARE(document.IndexOf(0x12345), 0);
}

void TestHelp::helpFileFoundWhateverItsCase() {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("Tavlo.hlp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString found = file.fileName();
    // The folder is right but the case differs, and the name as stored on disk is returned.
    QCOMPARE(ResolveHelpFile(QDir(dir.path()).filePath("Tavlo.HLP"), {}), found);
    // When the given folder does not exist, the name is looked for in the listed folders in turn,
    // passing over those that are missing.
    QCOMPARE(ResolveHelpFile("/no/such/folder/Tavlo.HLP", {"/no/where", dir.path()}), found);
    QCOMPARE(ResolveHelpFile("Tavlo.hlp", {dir.path()}), found);
    QCOMPARE(ResolveHelpFile("Other.hlp", {dir.path()}), QString());
}

void TestHelp::viewerFoundBesideOrInHelperFolder() {
    QTemporaryDir prefix;
    const QDir root(prefix.path());
    QVERIFY(root.mkpath("bin") && root.mkpath("libexec/tavlo"));
    // QVERIFY inside the lambda returns only from the lambda: a failure is recorded, but the test
    // carries on to the next comparison.
    const auto makeProgram = [&root](const QString& path) {
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kFakeViewer);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QString bin = root.filePath("bin");
    QCOMPARE(FindProgram("winhlp32.exe", bin), QString());
    makeProgram("libexec/tavlo/winhlp32.exe");
    // Only the bin folder is passed in; the helper folder is reached from it as ../libexec/tavlo.
    QCOMPARE(FindProgram("winhlp32.exe", bin), root.filePath("libexec/tavlo/winhlp32.exe"));
    // A build tree keeps it beside the program, and that one comes first.
    makeProgram("bin/winhlp32.exe");
    QCOMPARE(FindProgram("winhlp32.exe", bin), root.filePath("bin/winhlp32.exe"));
}

namespace {

// Writes three topics whose numbers 0, 7 and 9 stand at rows 0, 1 and 2, so a mix-up of number and
// row shows. The path is returned even if the file could not be written.
QString WriteHelpFile(const QTemporaryDir& dir, const QString& name) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("@topic 0 Contents\nfirst\n@topic 7 Seven\nseventh\n@topic 9 Nine\nninth\n");
    }
    return path;
}

}  // namespace

void TestHelp::secondViewerRaisesTheFirst() {
    QTemporaryDir dir;
    const QString path = WriteHelpFile(dir, "Tavlo.hlp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    HelpWindow running(HelpDocument::Parse(QString::fromUtf8(file.readAll())), path);
    running.ShowTopic(0);
    HelpInstanceServer server;
    connect(&server, &HelpInstanceServer::Requested, &running, &HelpWindow::Raise);
    // The server plays the first viewer and must be listening before the process below starts, or
    // that process would find nobody to hand over to.
    QVERIFY(server.Listen(path));
    auto* topics = running.findChild<QListWidget*>("topicList");
    QCOMPARE(topics->currentRow(), 0);

    // F1 asks for a topic; the file named in other case and by a relative
    // path is the same file.
    QProcess f1;
    f1.setWorkingDirectory(dir.path());
    f1.start(TAVLO_HELP_VIEWER, {"-n", "9", "TAVLO.HLP"});
    // Polling keeps this thread's event loop running, which the server needs to answer. A blocking
    // waitForFinished would stall both sides.
    QTRY_COMPARE(f1.state(), QProcess::NotRunning);
    QCOMPARE(f1.exitCode(), 0);
    // Topic 9 is the third in the file, hence row 2. It is polled because the process may exit
    // before the request has been handled here.
    QTRY_COMPARE(topics->currentRow(), 2);
    QVERIFY(running.isVisible());

    // Help! asks for none, and the topic being read stays.
    QProcess button;
    button.start(TAVLO_HELP_VIEWER, {path});
    QTRY_COMPARE(button.state(), QProcess::NotRunning);
    QCOMPARE(button.exitCode(), 0);
    // Still row 2: a request without a topic must not send the reader back to the contents at row
    // 0.
    QCOMPARE(topics->currentRow(), 2);
    running.close();
}

void TestHelp::viewersOfOtherFilesRunApart() {
    QTemporaryDir dir;
    const QString shown = WriteHelpFile(dir, "Tavlo.hlp");
    const QString other = WriteHelpFile(dir, "Other.hlp");
    HelpInstanceServer server;
    QVERIFY(server.Listen(shown));
    bool requested = false;
    connect(&server, &HelpInstanceServer::Requested, this, [&requested] { requested = true; });

    QProcess viewer;
    viewer.start(TAVLO_HELP_VIEWER, {other});
    QVERIFY(viewer.waitForStarted());
    // The second viewer of the other file hands over to the first one.
    QTRY_VERIFY(HandOverToRunningViewer(other, {true, 7}));
    // The server for Tavlo.hlp must have heard nothing, and the viewer must still run, which shows
    // that it did not hand over and exit.
    QVERIFY(!requested);
    QCOMPARE(viewer.state(), QProcess::Running);
    // The viewer would stay open otherwise; waiting for its end keeps the QProcess from being
    // destroyed while its program runs.
    viewer.kill();
    QVERIFY(viewer.waitForFinished());
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
