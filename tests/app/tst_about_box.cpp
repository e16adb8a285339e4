/*
 * Tests the dialog's system menu and the About box it leads to. A test shows its own CAlignDlg,
 * waits until it is active so that keys and focus work, and then reaches the menu by key, by right
 * click or through its actions. CloseAboutBox has to be armed before the About command is issued:
 * it inspects and closes the box while the command is still running, and the test reads the filled
 * record afterwards.
 */
#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "align_dlg.h"
#include "dialog_driver.h"
#include "platform/qt/qt_window.h"
#include "tavlo_version.h"

namespace {

// Opens the system menu's commands to the test.
class SysCommandDlg : public CAlignDlg {
public:
    using CAlignDlg::OnSysCommand;
};

// Copies of what the box showed, taken while it was open, so the checks do not depend on its
// widgets still existing.
struct AboutRecord {
    bool seen = false;
    QString title;
    QString credits;
    bool hasIcon = false;
    QPoint centreOffset;
};

void CloseAboutBox(QWidget* outer, AboutRecord* record) {
    WhenModalShown(outer, [outer, record](QWidget* modal) {
        // Stays false when some other modal window turns up, so the tests check that the right box
        // opened and not merely that one did.
        record->seen = modal->objectName() == QStringLiteral("IDD_ABOUTBOX");
        record->title = modal->windowTitle();
        if (auto* credits = modal->findChild<QLabel*>(QStringLiteral("IDC_STATIC_CREDITS"))) {
            record->credits = credits->text();
        }
        if (auto* icon = modal->findChild<QLabel*>(QStringLiteral("IDC_STATIC_ICON"))) {
            record->hasIcon = !icon->pixmap().isNull();
        }
        // The difference between the two frame centres, (0, 0) when the box sits exactly over the
        // dialog.
        record->centreOffset = modal->frameGeometry().center() - outer->frameGeometry().center();
        // Last, because Return closes the box whose widgets were just read.
        QTest::keyClick(modal, Qt::Key_Return);
    });
}

// Gives null when the dialog has no child menu of that name, so a caller that may come before the
// menu exists checks for it.
QMenu* SystemMenu(QWidget& dlg) { return dlg.findChild<QMenu*>(QStringLiteral("systemMenu")); }

}  // namespace

class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void systemMenuEndsWithAboutItem();
    void aboutItemOpensAboutBox();
    void systemCommands_data();
    void systemCommands();
    void rightClickInFreeAreaOpensSystemMenu();
    void keysOpenSystemMenu_data();
    void keysOpenSystemMenu();
};

// Runs after every test function and data row, including those that a failed check ended early
// with a watcher still armed or a window still open.
void TestAboutBox::cleanup() {
    StopWatching();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName() + " left open"));
    }
}

void TestAboutBox::systemMenuEndsWithAboutItem() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Sent to the focused control, where a real key press would arrive, so that the control has
    // its chance to react to Space.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = SystemMenu(dlg);
    QVERIFY(menu != nullptr);
    QTRY_VERIFY(menu->isVisible());
    // Alt+Space opens the menu without pressing the focused Exit button.
    QVERIFY(dlg.isVisible());
    const QList<QAction*> actions = menu->actions();
    // Guards the index size() - 2 below, which would be negative with fewer than two actions.
    QVERIFY(actions.size() >= 2);
    QVERIFY(actions.at(actions.size() - 2)->isSeparator());
    QCOMPARE(actions.last()->text(), QStringLiteral("&About Tavlo..."));
    // 16 is 0x0010, the command that systemCommands_data expects to open the About box.
    QCOMPARE(actions.last()->data().toUInt(), 16U);
    menu->hide();
    dlg.reject();
}

void TestAboutBox::aboutItemOpensAboutBox() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    AboutRecord about;
    CloseAboutBox(&dlg, &about);
    // Triggering the action needs no open menu. The record is checked straight afterwards without
    // waiting, so the box must have opened and closed within this call.
    SystemMenu(dlg)->actions().last()->trigger();
    QVERIFY(about.seen);
    QCOMPARE(about.title, QStringLiteral("About Tavlo"));
    QVERIFY(about.hasIcon);
    QVERIFY(about.credits.contains(QStringLiteral(TAVLO_VERSION)));
    // Four parts mean three line breaks in the credits.
    QCOMPARE(about.credits.split(QLatin1Char('\n')).size(), 4);
    // Leaves room for rounding of whole-pixel centres: an offset of (1, 1) passes, while (2, 1)
    // adds up to 3 and fails.
    QVERIFY2(about.centreOffset.manhattanLength() <= 2, "About box not centred over the dialog");
    QVERIFY(dlg.isVisible());
    dlg.reject();
}

void TestAboutBox::systemCommands_data() {
    QTest::addColumn<uint>("command");
    QTest::addColumn<bool>("about");
    QTest::addColumn<bool>("closes");
    QTest::newRow("about") << 0x0010U << true << false;
    // Differs from 0x0010 only in the low four bits, which must not matter: 0x001F & 0xFFF0 is
    // 0x0010.
    QTest::newRow("about with platform bits") << 0x001FU << true << false;
    QTest::newRow("other command") << 0x0020U << false << false;
    QTest::newRow("close") << 0xF060U << false << true;
}

void TestAboutBox::systemCommands() {
    QFETCH(uint, command);
    QFETCH(bool, about);
    QFETCH(bool, closes);
    SysCommandDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    AboutRecord record;
    // Armed for the rows that open no box too; there the record must stay unseen, and StopWatching
    // below removes the idle watcher.
    CloseAboutBox(&dlg, &record);
    dialog.OnSysCommand(command, 0);
    QCOMPARE(record.seen, about);
    QCOMPARE(dlg.isVisible(), !closes);
    StopWatching();
    dlg.reject();
}

void TestAboutBox::rightClickInFreeAreaOpensSystemMenu() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* exit = dlg.findChild<QPushButton*>(QStringLiteral("IDOK"));
    const QPoint onButton = exit->geometry().center();
    // Qt passes an ignored context menu event on to the parent widget, so a click on the button
    // can reach the dialog, which must still not open its menu.
    QContextMenuEvent buttonClick(QContextMenuEvent::Mouse, exit->rect().center(),
                                  exit->mapToGlobal(exit->rect().center()));
    QApplication::sendEvent(exit, &buttonClick);
    QVERIFY(SystemMenu(dlg) == nullptr || !SystemMenu(dlg)->isVisible());

    // Three pixels in from the top right corner; the childAt check confirms that no control lies
    // there.
    const QPoint free(dlg.width() - 3, 3);
    QVERIFY(dlg.childAt(free) == nullptr);
    QVERIFY(!dlg.rect().isEmpty() && onButton != free);
    QContextMenuEvent freeClick(QContextMenuEvent::Mouse, free, dlg.mapToGlobal(free));
    QApplication::sendEvent(&dlg, &freeClick);
    QTRY_VERIFY(SystemMenu(dlg)->isVisible());
    SystemMenu(dlg)->hide();
    dlg.reject();
}

void TestAboutBox::keysOpenSystemMenu_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Alt+Space") << int(Qt::Key_Space) << int(Qt::AltModifier) << "IDOK";
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "IDOK";
    QTest::newRow("Shift+F10 in the box")
        << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "IDC_DECIMALS";
    // What the platform makes of the context-menu key on a control.
    QTest::newRow("menu key") << int(Qt::Key_Menu) << 0 << "IDC_AS_PERCENT";
}

void TestAboutBox::keysOpenSystemMenu() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* target = dlg.findChild<QWidget*>(focus);
    target->setFocus();
    if (key == Qt::Key_Menu) {
        // The Keyboard reason sets this apart from the mouse click in
        // rightClickInFreeAreaOpensSystemMenu: on a control the key opens the menu, the click does
        // not.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, target->rect().center(),
                                  target->mapToGlobal(target->rect().center()));
        QApplication::sendEvent(target, &menuKey);
    } else {
        QTest::keyClick(target, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
    }
    // Looks the menu up again on each retry and tests for null first, since it may not exist at
    // the first attempt.
    QTRY_VERIFY(SystemMenu(dlg) != nullptr && SystemMenu(dlg)->isVisible());
    QCOMPARE(SystemMenu(dlg)->actions().last()->data().toUInt(), 16U);
    // Reaching the menu pressed nothing.
    QVERIFY(dlg.isVisible());
    QVERIFY(
        !qobject_cast<QAbstractButton*>(dlg.findChild<QWidget*>("IDC_AS_PERCENT"))->isChecked());
    SystemMenu(dlg)->hide();
    dlg.reject();
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
