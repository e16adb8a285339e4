/*
 * Tests how text becomes an integer and how dialog members and widgets are kept in step. The
 * parser is driven by a table of texts. The other tests set members or widgets of a CAlignDlg and
 * call UpdateData, where false carries members to widgets and true carries widgets to members.
 * They then look at the opposite side, finding widgets by object name in the QDialog that
 * QtWindowOf returns.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <limits>

#include "align_dlg.h"
#include "platform/data_exchange.h"
#include "platform/qt/qt_window.h"

class TestDataExchange : public QObject {
    Q_OBJECT

private slots:
    void integerRules_data();
    void integerRules();
    void writingShowsMembers();
    void readingStopsAtUnreadableEntry();
};

void TestDataExchange::integerRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("value");
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();

    QTest::newRow("plain") << "4" << true << 4;
    QTest::newRow("blanks around") << " \t12\t " << true << 12;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("minus sign") << "-3" << true << -3;
    QTest::newRow("blank after sign") << "- 3" << false << 0;
    QTest::newRow("zero") << "0" << true << 0;
    // Unsigned zeros are accepted in any number, yet the two signed zeros below are refused, so a
    // result of 0 alone does not tell success from failure.
    QTest::newRow("zero after blanks") << "  00" << true << 0;
    QTest::newRow("signed zero") << "-0" << false << 0;
    QTest::newRow("plus zero") << "+0" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("trailing letter") << "4a" << false << 0;
    QTest::newRow("two numbers") << "1 2" << false << 0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("decimal point") << "2.5" << false << 0;
    QTest::newRow("largest") << "2147483647" << true << max;
    // Out-of-range numbers are accepted and clamped to the nearest limit: 2147483648 reads as
    // 2147483647.
    QTest::newRow("one past largest") << "2147483648" << true << max;
    QTest::newRow("far too large") << "99999999999999999999" << true << max;
    QTest::newRow("smallest") << "-2147483648" << true << min;
    QTest::newRow("far too small") << "-99999999999999999999" << true << min;
    // The 5 and 30 blanks fill all 31 characters that count, so the x is the 32nd and has no
    // effect.
    QTest::newRow("past 31 characters ignored")
        << QString(QStringLiteral("5") + QString(30, u' ') + QStringLiteral("x")) << true << 5;
    // After 29 blanks only two places are left, so 1234 is read as 12.
    QTest::newRow("digits cut at 31 characters")
        << QString(QString(29, u' ') + QStringLiteral("1234")) << true << 12;
    // One blank fewer than in the first of these rows puts the x at place 31, where it still
    // spoils the number.
    QTest::newRow("31st character counts")
        << QString(QStringLiteral("5") + QString(29, u' ') + QStringLiteral("x")) << false << 0;
}

void TestDataExchange::integerRules() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, value);
    // No accepted row expects -42, so finding it afterwards proves that a refused text leaves the
    // output untouched.
    int read = -42;
    QCOMPARE(ParseDialogInteger(text.toStdString(), read), accepted);
    QCOMPARE(read, accepted ? value : -42);
}

void TestDataExchange::writingShowsMembers() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dialog.m_status = "Processing...\nNo error. Processed succesfully.";
    dialog.m_mode = 1;
    dialog.m_asPercent = 1;
    dialog.m_asSimilarity = 7;
    dialog.m_decimals = -12;
    QVERIFY(dialog.UpdateData(false));
    QCOMPARE(dlg.findChild<QLabel*>("IDC_STATUS")->text(), QString::fromStdString(dialog.m_status));
    QVERIFY(!dlg.findChild<QRadioButton*>("IDC_POINT_TO_NORMAL")->isChecked());
    QVERIFY(dlg.findChild<QRadioButton*>("IDC_NORMAL_TO_POINT")->isChecked());
    QVERIFY(dlg.findChild<QCheckBox*>("IDC_AS_PERCENT")->isChecked());
    // A stored value outside 0 to 2 is reset first, which clears the box.
    QCOMPARE(dialog.m_asSimilarity, 0);
    QVERIFY(!dlg.findChild<QCheckBox*>("IDC_AS_SIMILARITY")->isChecked());
    QCOMPARE(dlg.findChild<QLineEdit*>("IDC_DECIMALS")->text(), QStringLiteral("-12"));

    // A mode of -1 selects neither radio button. The member is then set to 0 so that the -1 read
    // back must come from the widgets.
    dialog.m_mode = -1;
    QVERIFY(dialog.UpdateData(false));
    QVERIFY(!dlg.findChild<QRadioButton*>("IDC_POINT_TO_NORMAL")->isChecked());
    QVERIFY(!dlg.findChild<QRadioButton*>("IDC_NORMAL_TO_POINT")->isChecked());
    dialog.m_mode = 0;
    QVERIFY(dialog.UpdateData(true));
    QCOMPARE(dialog.m_mode, -1);
}

void TestDataExchange::readingStopsAtUnreadableEntry() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.findChild<QRadioButton*>("IDC_NORMAL_TO_POINT")->setChecked(true);
    dlg.findChild<QCheckBox*>("IDC_AS_PERCENT")->setChecked(true);
    auto* decimals = dlg.findChild<QLineEdit*>("IDC_DECIMALS");
    decimals->setText(QStringLiteral("four"));
    dialog.m_decimals = 9;

    QString text;
    // Queued before UpdateData because the message box holds that call until it is closed; the
    // box's own event loop runs this lambda, which keeps the text and accepts.
    QTimer::singleShot(0, &dlg, [&text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    QVERIFY(!dialog.UpdateData(true));
    QCOMPARE(text, QStringLiteral("Please enter an integer."));
    // Mode and percent were read before the bad entry was reached, so they carry the new widget
    // states, while m_decimals keeps its 9.
    QCOMPARE(dialog.m_mode, 1);
    QCOMPARE(dialog.m_asPercent, 1);
    QCOMPARE(dialog.m_decimals, 9);
    // The refused text stays in the field, selected, so typing replaces it.
    QCOMPARE(decimals->selectedText(), QStringLiteral("four"));
    dlg.reject();
}

QTEST_MAIN(TestDataExchange)
#include "tst_data_exchange.moc"
