/*
 * Checks how the dialog behaves while a processing run is under way. A derived dialog blocks
 * inside RunProcess on a condition variable, so a test can look at the window for as long as it
 * needs and then let the real processing go on. Each test starts such a run with a click on the
 * process button, checks the label, cursor, controls or closing, calls Release and lets the QTRY
 * macros turn the event loop until the end shows. The mutex guards the two flags shared by the
 * test and the run.
 */
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "align_dlg.h"
#include "platform/qt/qt_window.h"

namespace {

const QString kSuccess = QStringLiteral("Processing...\nNo error. Processed succesfully.");

// A run that tells some progress, then waits for the test to let it finish
// the real work.
class HeldRunDlg : public CAlignDlg {
public:
    HeldRunDlg() = default;
    HeldRunDlg(const HeldRunDlg&) = delete;
    HeldRunDlg& operator=(const HeldRunDlg&) = delete;
    // A test that failed half way still lets its run end.
    ~HeldRunDlg() override {
        // The order matters: a run still waiting for m_released would keep m_holding true, and the
        // wait below would not end. Waiting keeps the mutex and the condition variable alive until
        // a held run has finished with them; with no run held it returns at once.
        Release();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_holding; });
    }

    void Release() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The flag stays set, so a Release that comes before the run reaches its wait is not lost.
        m_released = true;
        m_wake.notify_all();
    }
    std::atomic<int> runs{0};

protected:
    tavlo::ProcessResult RunProcess(const std::string& inFile, const std::string& outFile,
                                    const std::string& pdistFile,
                                    const tavlo::ProcessSettings& settings,
                                    const tavlo::RunOptions& options) override {
        ++runs;
        options.progress(12);
        options.progress(42);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holding = true;
        m_wake.wait(lock, [this] { return m_released; });
        // The wait has taken the mutex again, so it stays locked during the real processing. The
        // destructor therefore blocks until the result is there.
        tavlo::ProcessResult result =
            CAlignDlg::RunProcess(inFile, outFile, pdistFile, settings, options);
        m_holding = false;
        m_wake.notify_all();
        return result;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    bool m_holding = false;
};

QString StatusText(QWidget& dlg) {
    return dlg.findChild<QLabel*>(QStringLiteral("IDC_STATUS"))->text();
}

// overrideCursor() gives null when no override is set, so that is tested before the shape is read.
bool ShowsWaitCursor() {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

}  // namespace

class TestLongRun : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void dialogStaysAliveWhileRunning();
    void controlsAreGreyedAndEscapeClosesWhenTheRunEnds();
    void closeWaitsForTheRun();

private:
    void StartHeldRun(HeldRunDlg& dlg);
    QTemporaryDir m_dir;
};

// Qt Test calls this after each test function, so a leftover cursor or window is reported against
// the test that left it.
void TestLongRun::cleanup() {
    QVERIFY(QApplication::overrideCursor() == nullptr);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName() + " left open"));
    }
}

void TestLongRun::StartHeldRun(HeldRunDlg& dialog) {
    dialog.m_inFile = TAVLO_TEST_DATA_DIR "/example.phy";
    dialog.m_outFile = m_dir.filePath(QStringLiteral("out.phy")).toStdString();
    dialog.m_pdistFile = m_dir.filePath(QStringLiteral("dist.txt")).toStdString();
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // An outcome of an earlier run is put into both the member and the label, so that a test can
    // see the new run clear it.
    dialog.m_status = kSuccess.toStdString();
    dlg.findChild<QLabel*>(QStringLiteral("IDC_STATUS"))->setText(kSuccess);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("IDC_PROCESS")), Qt::LeftButton);
}

void TestLongRun::dialogStaysAliveWhileRunning() {
    HeldRunDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    StartHeldRun(dialog);
    // The last run's outcome is gone at once.
    QCOMPARE(StatusText(dlg), QStringLiteral("Processing..."));
    QVERIFY(ShowsWaitCursor());

    // Clicks, mnemonics and keys while the run lasts are dropped, not kept
    // for later: no second run, no chooser, no change to the settings.
    auto* process = dlg.findChild<QPushButton*>(QStringLiteral("IDC_PROCESS"));
    QTest::mouseClick(process, Qt::LeftButton);
    QTest::keyClick(&dlg, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(&dlg, Qt::Key_A, Qt::AltModifier);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("IDC_IN_FILE")), Qt::LeftButton);
    auto* decimals = dlg.findChild<QLineEdit*>(QStringLiteral("IDC_DECIMALS"));
    QTest::keyClicks(decimals, QStringLiteral("9"));
    // Delivers what may still be queued, so that a click or key kept for later would show its
    // effect before the checks.
    QCoreApplication::processEvents();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        QVERIFY2(window == &dlg || !window->isVisible(), qPrintable(window->objectName()));
    }
    QCOMPARE(decimals->text(), QStringLiteral("4"));

    // Once the run has taken a while, the label shows how far it has come.
    QTRY_COMPARE(StatusText(dlg), QStringLiteral("Processing... 42%"));
    QVERIFY(ShowsWaitCursor());
    QVERIFY(dlg.isVisible());

    dialog.Release();
    QTRY_COMPARE(StatusText(dlg), kSuccess);
    QVERIFY(!ShowsWaitCursor());
    // A second run started by a postponed click would be counted here, before the number of runs
    // is compared.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.runs.load(), 1);
    // Alt+A was pressed during the run and must have left the setting alone; the same key switches
    // it on below.
    QCOMPARE(dialog.m_asPercent, 0);
    QVERIFY(dlg.isVisible());

    // The dialog takes input again.
    QTest::keyClick(&dlg, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(dlg.findChild<QAbstractButton*>(QStringLiteral("IDC_AS_PERCENT"))->isChecked());
    dlg.reject();
}

void TestLongRun::controlsAreGreyedAndEscapeClosesWhenTheRunEnds() {
    HeldRunDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    StartHeldRun(dialog);
    for (const char* name :
         {"IDOK", "IDC_IN_FILE", "IDC_OUT_FILE", "IDC_PROCESS", "IDC_POINT_TO_NORMAL",
          "IDC_NORMAL_TO_POINT", "IDC_HELP_BUTTON", "IDC_PDIST_FILE", "IDC_AS_PERCENT",
          "IDC_AS_SIMILARITY", "IDC_DECIMALS"}) {
        QVERIFY2(!dlg.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), name);
    }
    QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("IDC_STATUS"))->isEnabled());
    // A disabled control cannot hold the focus. It has to land on the dialog itself, or Escape
    // would reach nothing.
    QCOMPARE(QApplication::focusWidget(), &dlg);

    // Escape, pressed where the focus is, asks to close once the run ends.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(StatusText(dlg), QStringLiteral("Processing...\nTavlo closes when the run ends."));
    QVERIFY(dlg.isVisible());
    dialog.Release();
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), IDCANCEL);
    // The statistics file is named after the distance file, dist.txt plus _stat.txt. Its presence
    // shows that the run did its work although closing had been asked for.
    QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("dist.txt_stat.txt"))));
    for (const char* name : {"IDOK", "IDC_PROCESS", "IDC_DECIMALS"}) {
        QVERIFY2(dlg.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), name);
    }
}

void TestLongRun::closeWaitsForTheRun() {
    HeldRunDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    StartHeldRun(dialog);
    dlg.close();
    QVERIFY(dlg.isVisible());
    QCOMPARE(StatusText(dlg), QStringLiteral("Processing...\nTavlo closes when the run ends."));
    // The percentage replaces the first line only; the notice about closing has to stay below it.
    QTRY_COMPARE(StatusText(dlg),
                 QStringLiteral("Processing... 42%\nTavlo closes when the run ends."));

    dialog.Release();
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), IDCANCEL);
    QCOMPARE(dialog.runs.load(), 1);
    QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("dist.txt_stat.txt"))));
}

QTEST_MAIN(TestLongRun)
#include "tst_long_run.moc"
