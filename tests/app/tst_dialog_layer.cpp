// The dialog layer's services that the dialogs count on, on this backend:
// tasks from other threads, timers, button states and unknown IDs; and the
// centring that every backend shares.
#include <QCheckBox>
#include <QTest>
#include <atomic>
#include <map>
#include <thread>

#include "platform/cdialog.h"
#include "platform/centring.h"
#include "platform/qt/qt_window.h"
#include "resource.h"

namespace {

// Counts timer ticks by ID, giving the tests a dialog whose OnTimer calls can be observed.
class LayerDlg : public CDialog {
public:
    // The default template supplies real controls for the button and text tests; another ID can be
    // passed to try a missing template.
    explicit LayerDlg(UINT templateId = IDD_ALIGN_DIALOG) : CDialog(templateId) {}
    std::map<UINT_PTR, int> ticks;

protected:
    // An ID not seen before starts at zero, because the map creates its entry on first use.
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
    void centredWithinTheWorkArea_data();
    void centredWithinTheWorkArea();
};

void TestDialogLayer::tasksRunOnTheDialogsThreadUntilItEnds() {
    LayerDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Atomic because the task could run on the posting thread if PostTask failed to move it, and
    // the test must still read the results cleanly.
    std::atomic<bool> ranOnDialogThread{false};
    std::atomic<int> runs{0};
    const auto task = [&] {
        ranOnDialogThread = QThread::currentThread() == dlg.thread();
        ++runs;
    };
    // The join blocks this thread, so no events are handled until PostTask has returned. It must
    // therefore queue the task rather than wait for it; QTRY_COMPARE then runs the event loop that
    // delivers it.
    std::thread([&] { dialog.PostTask(task); }).join();
    QTRY_COMPARE(runs.load(), 1);
    QVERIFY(ranOnDialogThread);

    // Posted before the end, arriving after it: dropped.
    dialog.PostTask(task);
    dialog.EndDialog(IDCANCEL);
    // Gives the queued task its chance to run; without this the count would stay at 1 whether or
    // not the task was dropped.
    QCoreApplication::processEvents();
    QCOMPARE(runs.load(), 1);
    QVERIFY(!dlg.isVisible());
}

void TestDialogLayer::timersRepeatUntilKilled() {
    LayerDlg dialog;
    dialog.SetTimer(7, 5);
    dialog.SetTimer(8, 5);
    // Two ticks of timer 7 show that it repeats, and a tick of timer 8 shows that both run side by
    // side.
    QTRY_VERIFY(dialog.ticks[7] >= 2 && dialog.ticks[8] >= 1);
    dialog.KillTimer(7);
    const int atKill = dialog.ticks[7];
    // Timer 8 serves as the clock for the silence of timer 7. If 7 stopped at 2 ticks, the wait
    // lasts until 8 has reached 5.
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
    // The vectors are compared element by element, so the order of the IDs matters as well as
    // which ones are found.
    QCOMPARE(dialog.GetRadioGroup(IDC_POINT_TO_NORMAL), group);
    dialog.CheckRadioButton(IDC_POINT_TO_NORMAL, IDC_NORMAL_TO_POINT, IDC_NORMAL_TO_POINT);
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_POINT_TO_NORMAL), BST_UNCHECKED);
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_NORMAL_TO_POINT), BST_CHECKED);
    // Radio buttons can all be cleared, as a member of -1 asks.
    dialog.CheckDlgButton(IDC_NORMAL_TO_POINT, BST_UNCHECKED);
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so clearing the
    // last one needs more than that plain call.
    QCOMPARE(dialog.IsDlgButtonChecked(IDC_NORMAL_TO_POINT), BST_UNCHECKED);
}

void TestDialogLayer::unknownIdsAndTemplates() {
    LayerDlg dialog;
    // Controls that do not exist are tolerated: writing does nothing, and reading gives empty
    // text, an unchecked state or an empty group.
    dialog.SetDlgItemText(4242, "ignored");
    QCOMPARE(dialog.GetDlgItemText(4242), CString());
    QCOMPARE(dialog.IsDlgButtonChecked(4242), BST_UNCHECKED);
    QVERIFY(dialog.GetRadioGroup(4242).empty());
    QVERIFY(!dialog.DlgItemTextFits(4242, "x"));
    // UTF-8 bytes must come back unchanged after passing through the widget. The hex escape ends
    // at the t only because t is no hex digit.
    dialog.SetDlgItemText(IDC_DECIMALS, "\xC3\xA9t\xC3\xA9");
    QCOMPARE(dialog.GetDlgItemText(IDC_DECIMALS), CString("\xC3\xA9t\xC3\xA9"));

    // A dialog with an unknown template can still be constructed; the failure shows as -1 from
    // DoModal.
    LayerDlg missing(4242);
    QCOMPARE(missing.DoModal(), INT_PTR{-1});
}

// The work area is 1000 by 800 at the origin.
void TestDialogLayer::centredWithinTheWorkArea_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("origin");

    QTest::newRow("in the work area")
        << QRect(0, 0, 1000, 800) << QSize(300, 200) << QPoint(350, 300);
    // The room left is 699 by 599, and its halves 349.5 and 299.5 lose their fractions.
    QTest::newRow("odd room truncates")
        << QRect(0, 0, 1000, 800) << QSize(301, 201) << QPoint(349, 299);
    QTest::newRow("over an owner")
        << QRect(100, 100, 400, 300) << QSize(200, 100) << QPoint(200, 200);
    // Centring on the owner gives 800, 700, which would end at 1100, 900; the frame is moved back
    // to 1000 - 300 and 800 - 200.
    QTest::newRow("owner near the right and bottom edges")
        << QRect(850, 700, 200, 200) << QSize(300, 200) << QPoint(700, 600);
    QTest::newRow("owner partly off the left and top edges")
        << QRect(-300, -200, 400, 300) << QSize(300, 200) << QPoint(0, 0);
    // Centring gives -100, -50. The left and top edges take precedence, since lining up the far
    // edges would also give negative origins.
    QTest::newRow("larger than the work area keeps its corner inside")
        << QRect(0, 0, 1000, 800) << QSize(1200, 900) << QPoint(0, 0);
}

void TestDialogLayer::centredWithinTheWorkArea() {
    QFETCH(QRect, area);
    QFETCH(QSize, frame);
    QFETCH(QPoint, origin);
    // CRect takes edges, here one past the last pixel. QRect::right() and bottom() would be one
    // less, hence the sums: x 100 and width 400 give a right edge of 500.
    const CRect over{area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
    const CPoint got = CentredOrigin(over, CRect{0, 0, 1000, 800}, {frame.width(), frame.height()});
    QCOMPARE(QPoint(got.x, got.y), origin);
}

QTEST_MAIN(TestDialogLayer)
#include "tst_dialog_layer.moc"
