// The dialog layer's services that the dialogs count on, on this backend:
// tasks from other threads, timers, button states and unknown IDs.
#include <QCheckBox>
#include <QTest>
#include <atomic>
#include <map>
#include <thread>

#include "platform/cdialog.h"
#include "platform/qt/qt_window.h"
#include "resource.h"

namespace {

class LayerDlg : public CDialog {
public:
    explicit LayerDlg(UINT templateId = IDD_ALIGN_DIALOG) : CDialog(templateId) {}
    std::map<UINT_PTR, int> ticks;

protected:
    void OnTimer(UINT_PTR id) override { ++ticks[id]; }
};

}  // namespace

class TestDialogLayer : public QObject {
    Q_OBJECT

private slots:
    void tasksRunOnTheDialogsThreadUntilItEnds();
    void timersRepeatUntilKilled();
    void buttonStates();
    void unknownIdsAndTemplates();
};

void TestDialogLayer::tasksRunOnTheDialogsThreadUntilItEnds() {
    LayerDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    std::atomic<bool> ranOnDialogThread{false};
    std::atomic<int> runs{0};
    const auto task = [&] {
        ranOnDialogThread = QThread::currentThread() == dlg.thread();
        ++runs;
    };
    std::thread([&] { dialog.PostTask(task); }).join();
    QTRY_COMPARE(runs.load(), 1);
    QVERIFY(ranOnDialogThread);

    // Posted before the end, arriving after it: dropped.
    dialog.PostTask(task);
    dialog.EndDialog(IDCANCEL);
    QCoreApplication::processEvents();
    QCOMPARE(runs.load(), 1);
    QVERIFY(!dlg.isVisible());
}

void TestDialogLayer::timersRepeatUntilKilled() {
    LayerDlg dialog;
    dialog.SetTimer(7, 5);
    dialog.SetTimer(8, 5);
    QTRY_VERIFY(dialog.ticks[7] >= 2 && dialog.ticks[8] >= 1);
    dialog.KillTimer(7);
    const int atKill = dialog.ticks[7];
    QTRY_VERIFY(dialog.ticks[8] >= dialog.ticks[7] + 3);
    QCOMPARE(dialog.ticks[7], atKill);
    dialog.KillTimer(8);
}

void TestDialogLayer::buttonStates() {
    LayerDlg dialog;
    dialog.CheckDlgButton(IDC_AS_PERCENT, BST_INDETERMINATE);
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_AS_PERCENT), BST_INDETERMINATE);
    QVERIFY(QtWindowOf(dialog)->findChild<QCheckBox*>("IDC_AS_PERCENT")->isTristate());
    dialog.CheckDlgButton(IDC_AS_PERCENT, BST_CHECKED);
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_AS_PERCENT), BST_CHECKED);

    // The group runs to the next control that starts one; of the frame,
    // buttons and boxes on the way only the radio buttons count.
    const std::vector<int> group = {IDC_POINT_TO_NORMAL, IDC_NORMAL_TO_POINT};
    QCOMPARE(dialog.GetRadioGroup(IDC_POINT_TO_NORMAL), group);
    dialog.CheckRadioButton(IDC_POINT_TO_NORMAL, IDC_NORMAL_TO_POINT, IDC_NORMAL_TO_POINT);
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_POINT_TO_NORMAL), BST_UNCHECKED);
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_NORMAL_TO_POINT), BST_CHECKED);
    // Radio buttons can all be cleared, as a member of -1 asks.
    dialog.CheckDlgButton(IDC_NORMAL_TO_POINT, BST_UNCHECKED);
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_NORMAL_TO_POINT), BST_UNCHECKED);
}

void TestDialogLayer::unknownIdsAndTemplates() {
    LayerDlg dialog;
    dialog.SetDlgItemText(4242, "ignored");
    QCOMPARE(dialog.GetDlgItemText(4242), CString());
    QCOMPARE(dialog.IsDlgButtonChecked(4242), BST_UNCHECKED);
    QVERIFY(dialog.GetRadioGroup(4242).empty());
    QVERIFY(!dialog.DlgItemTextFits(4242, "x"));
    dialog.SetDlgItemText(IDC_DECIMALS, "\xC3\xA9t\xC3\xA9");
    QCOMPARE(dialog.GetDlgItemText(IDC_DECIMALS), CString("\xC3\xA9t\xC3\xA9"));

    LayerDlg missing(4242);
    QCOMPARE(missing.DoModal(), INT_PTR{-1});
}

QTEST_MAIN(TestDialogLayer)
#include "tst_dialog_layer.moc"
