/*
 * Drives the alignment dialog as a user would, with mouse clicks, typed keys and file choosers,
 * and checks its controls, its member variables, its status label and the files that a run writes.
 * Nearly every test builds its own dialog, shows it and waits until it is active, because focus
 * and key checks depend on the active window. Answers to modal boxes are armed before the click
 * that opens them, since that click returns only after the box has been dealt with. Runs go on
 * after the click, so tests poll for their end before looking at results. Tests with several cases
 * take their rows from a function of the same name ending in _data.
 */
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "align_dlg.h"
#include "dialog_driver.h"
#include "platform/qt/qt_window.h"
#include "resource.h"

namespace {

// The whole label after a run without warnings. Tests that expect no warning compare for equality,
// while the warning test only requires the label to start with this text.
const QString kSuccess = QStringLiteral("Processing...\nNo error. Processed succesfully.");
// Doubles as a sign that nothing ran: a dialog with no names chosen answers Process with this
// text, so tests can press Process without needing input files.
const QString kAllMissing = QStringLiteral(
    "Error: in, out and p-distance file names not defined. Please press the corresponding "
    "buttons, enter file names and press 'Process' button again.");
const QString kPdistMissing = QStringLiteral(
    "Error: p-distances file name not defined. Please correct it and press 'Process' button "
    "again.");

// Looks a child up by object name and type together. The result is null when no child of that name
// has type T, and callers dereference it directly, so the name and the type must both match the
// control.
template <typename T>
T* Control(QWidget& dlg, const char* name) {
    return dlg.findChild<T*>(QString::fromLatin1(name));
}

// Reads the text as UTF-8, which is what fromStdString assumes, so paths held in the dialog's
// members compare equal to the QStrings they were made from.
QString Text(const CString& text) { return QString::fromStdString(text); }

QString StatusText(QWidget& dlg) { return Control<QLabel>(dlg, "IDC_STATUS")->text(); }

// The click is delivered synchronously. If the button opens a modal box, this returns only after
// that box has closed, so ChooseFile, CancelChooser or AnswerMessageBox has to be called first.
void Press(QWidget& dlg, const char* name) {
    QTest::mouseClick(Control<QPushButton>(dlg, name), Qt::LeftButton);
}

// A run shows the wait cursor from Process until it ends.
bool RunEnded() { return QApplication::overrideCursor() == nullptr; }

}  // namespace

// Qt Test calls each private slot as a test, apart from init, cleanup and the _data functions.
// init and cleanup run around every test and, where there are rows, around every row, so no row
// sees the files of another.
class TestAlignDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithInitialSettings();
    void controlsFollowTemplate_data();
    void controlsFollowTemplate();
    void tabOrderIsTemplateOrder();
    void mnemonicsReachControls_data();
    void mnemonicsReachControls();

    void openChooserSetsInFile();
    void saveChooserStartsFromLastNameOfEitherButton();
    void cancelledChooserKeepsName();
    void saveChooserConfirmsOverwrite();
    void chooserGoesOnAfterInvalidEntry();
    void buttonsShowChosenPaths();
    void longPathsAreChosenAndProcessed();

    void processWithMissingNames();
    void processWritesWhatTheSettingsAsk_data();
    void processWritesWhatTheSettingsAsk();
    void processAfterInvalidEntryDoesNotRun();
    void runHeldUpByAnotherSaysSo();
    void refusalShowsNamesWithFullTextBeside();
    void warningsShownInTheLabel();

    void enterKey_data();
    void enterKey();
    void exitWithInvalidEntryStaysOpen();
    void escapeClosesWithoutReading();

    void iconOriginTruncatesTowardZero_data();
    void iconOriginTruncatesTowardZero();

private:
    static void ShowDialog(QDialog& dlg);
    QTemporaryDir* m_dir = nullptr;
};

// A fresh temporary folder each time, so that checks such as "the output does not exist" cannot be
// upset by an earlier test's files.
void TestAlignDialog::init() { m_dir = new QTemporaryDir; }

// Waiting is stopped first, so an answer that was armed but not used cannot act on a window of the
// next test. The visibility check comes last because a failing QVERIFY2 returns at once, which
// would skip the deletion of the folder.
void TestAlignDialog::cleanup() {
    StopWatching();
    delete m_dir;
    m_dir = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName() + " left open"));
    }
}

// Waits first for the window to be exposed and then for it to be active.
// QApplication::focusWidget() is null while no window of the application is active, so tests of
// focus and of Tab need both steps.
void TestAlignDialog::ShowDialog(QDialog& dlg) {
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

void TestAlignDialog::startsWithInitialSettings() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Ormick"));
    QVERIFY(Control<QRadioButton>(dlg, "IDC_POINT_TO_NORMAL")->isChecked());
    QVERIFY(!Control<QRadioButton>(dlg, "IDC_NORMAL_TO_POINT")->isChecked());
    QVERIFY(!Control<QCheckBox>(dlg, "IDC_AS_PERCENT")->isChecked());
    QVERIFY(!Control<QCheckBox>(dlg, "IDC_AS_SIMILARITY")->isChecked());
    QCOMPARE(Control<QLineEdit>(dlg, "IDC_DECIMALS")->text(), QStringLiteral("4"));
    QCOMPARE(StatusText(dlg), QString());
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>(dlg, "IDOK"));
    QVERIFY(Control<QPushButton>(dlg, "IDOK")->isDefault());
    QVERIFY(!dlg.windowIcon().isNull());

    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QRect workArea = dlg.screen()->availableGeometry();
    const QPoint offset = dlg.frameGeometry().center() - workArea.center();
    // The two offsets are added together and two pixels are allowed for rounding when sizes are
    // odd: an offset of 1,1 passes, 2,1 does not.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

namespace {

// The main dialog's template as the resource description gives it.
QJsonObject MainDialogTemplate() {
    // The path comes from the build as a macro. An unreadable file, malformed JSON or a missing
    // dialog id all end in an empty object, which controlsFollowTemplate_data turns into a failure
    // by requiring a non-empty list of controls.
    QFile file(QStringLiteral(TAVLO_RESOURCES_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonArray dialogs =
        QJsonDocument::fromJson(file.readAll())[QStringLiteral("dialogs")].toArray();
    for (const QJsonValue& dialog : dialogs) {
        if (dialog[QStringLiteral("id")].toInt() == IDD_ALIGN_DIALOG) {
            return dialog.toObject();
        }
    }
    return {};
}

// The template's dialog units in pixels for the dialog font as it resolves
// here, DejaVu Sans at 11 pixels: 7 pixels across for every 4 horizontal
// units, 13 pixels down for every 8 vertical ones, rounded to the nearest.
int AcrossPixels(const QJsonValue& units) { return (units.toInt() * 7 + 2) / 4; }
// Adding half the divisor before the integer division rounds to the nearest pixel. For 14 vertical
// units, 14 * 13 + 4 = 186 and 186 / 8 = 23, where the exact value is 22.75; for 50 horizontal
// units, (350 + 2) / 4 = 88, where it is 87.5. This holds for non-negative units.
int DownPixels(const QJsonValue& units) { return (units.toInt() * 13 + 4) / 8; }

}  // namespace

void TestAlignDialog::controlsFollowTemplate_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("pixels");

    const QJsonArray controls = MainDialogTemplate()[QStringLiteral("controls")].toArray();
    QVERIFY(!controls.isEmpty());
    // One row per control in the template, named after the control, so a failure says which
    // control is off and a control added to the template is tested without a change here.
    for (const QJsonValue& control : controls) {
        const QString name = control[QStringLiteral("name")].toString();
        const QJsonArray at = control[QStringLiteral("at")].toArray();
        const QJsonArray size = control[QStringLiteral("size")].toArray();
        // The edit box shows the initial number of decimal places.
        const QString text =
            control[QStringLiteral("kind")].toString() == QStringLiteral("edittext")
                ? QStringLiteral("4")
                : control[QStringLiteral("text")].toString();
        // "at" holds x and y, and "size" holds width and height, all in dialog units. Position and
        // size are rounded separately, so the expected right edge is the sum of two rounded
        // numbers.
        QTest::newRow(qPrintable(name)) << name << text
                                        << QRect(AcrossPixels(at[0]), DownPixels(at[1]),
                                                 AcrossPixels(size[0]), DownPixels(size[1]));
    }
}

void TestAlignDialog::controlsFollowTemplate() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, pixels);
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    auto* control = dlg.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);

    QString shown;
    // Push buttons, radio buttons and check boxes all derive from QAbstractButton, so the first
    // branch covers them. A control of a kind not listed leaves the text empty and passes only if
    // its template text is empty too.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        shown = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        shown = label->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        shown = edit->text();
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        shown = frame->title();
    }
    QCOMPARE(shown, text);

    // The text has been compared by now, so that part is tested with any font. Only the pixel
    // checks depend on the font, because dialog units are scaled by its metrics, and they are
    // skipped when another font is in use.
    const QFontInfo font(dlg.font());
    if (font.family() != QStringLiteral("DejaVu Sans") || font.pixelSize() != 11) {
        QSKIP(qPrintable(QStringLiteral("the pixels are for DejaVu Sans at 11 pixels "
                                        "(package fonts-dejavu-core), not %1 at %2")
                             .arg(font.family())
                             .arg(font.pixelSize())));
    }
    const QJsonArray size = MainDialogTemplate()[QStringLiteral("size")].toArray();
    QCOMPARE(dlg.size(), QSize(AcrossPixels(size[0]), DownPixels(size[1])));
    // geometry() is relative to the control's parent and leaves out the window frame, as the
    // template's coordinates do.
    QCOMPARE(control->geometry(), pixels);
}

void TestAlignDialog::tabOrderIsTemplateOrder() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("IDOK"));
    // Of the radio group, the checked button is the tab stop, after Process.
    const auto cycle = [](const QString& radio) {
        return QStringList{"IDC_IN_FILE",     "IDC_OUT_FILE",
                           "IDC_PROCESS",     radio,
                           "IDC_HELP_BUTTON", "IDC_PDIST_FILE",
                           "IDC_AS_PERCENT",  "IDC_AS_SIMILARITY",
                           "IDC_DECIMALS",    "IDOK"};
    };
    // Presses Tab count times from whatever has the focus at the call and lists the widgets
    // reached, without the starting one. The focus widget is fetched anew for each press because
    // the key must go to the widget that the last press reached.
    const auto visit = [](Qt::KeyboardModifiers modifiers, qsizetype count) {
        QStringList visited;
        for (qsizetype i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            visited << QApplication::focusWidget()->objectName();
        }
        return visited;
    };
    const QStringList forward = cycle(QStringLiteral("IDC_POINT_TO_NORMAL"));
    // Starting on IDOK, a full round of ten presses must end on IDOK again, which is why that name
    // stands last in the cycle.
    QCOMPARE(visit(Qt::NoModifier, forward.size()), forward);

    QTest::keyClick(&dlg, Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY(Control<QRadioButton>(dlg, "IDC_NORMAL_TO_POINT")->isChecked());
    // visit counts from the current focus, so the focus is put back on IDOK after the mnemonic to
    // start the second round where the first one began.
    Control<QPushButton>(dlg, "IDOK")->setFocus();
    const QStringList other = cycle(QStringLiteral("IDC_NORMAL_TO_POINT"));
    QCOMPARE(visit(Qt::NoModifier, other.size()), other);
    // Shift+Tab goes the same way back.
    QStringList backward = other;
    // Turns the forward round into the one that Shift+Tab takes from IDOK. Reversed, the list
    // begins with IDOK, which is the starting point and not a stop, so it moves to the end:
    // IDC_DECIMALS, IDC_AS_SIMILARITY and so on to IDC_IN_FILE, then IDOK.
    std::reverse(backward.begin(), backward.end());
    backward.removeFirst();
    backward << QStringLiteral("IDOK");
    QCOMPARE(visit(Qt::ShiftModifier, backward.size()), backward);
    dlg.reject();
}

// Only controls that start unchecked can be rows, since the test proves a mnemonic by the change
// to checked. Alt+T and Alt+P are tried inside the test itself.
void TestAlignDialog::mnemonicsReachControls_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("Alt+N normal to point") << int(Qt::Key_N) << "IDC_NORMAL_TO_POINT";
    QTest::newRow("Alt+A as percent") << int(Qt::Key_A) << "IDC_AS_PERCENT";
    QTest::newRow("Alt+S as similarity") << int(Qt::Key_S) << "IDC_AS_SIMILARITY";
}

void TestAlignDialog::mnemonicsReachControls() {
    QFETCH(int, key);
    QFETCH(QString, name);
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    auto* button = dlg.findChild<QAbstractButton*>(name);
    QVERIFY(!button->isChecked());
    QTest::keyClick(&dlg, static_cast<Qt::Key>(key), Qt::AltModifier);
    QTRY_VERIFY(button->isChecked());
    // Using a mnemonic must not act as the default button and close the dialog.
    QVERIFY(dlg.isVisible());

    // Alt+T takes the direction back; Alt+P runs Process.
    QTest::keyClick(&dlg, Qt::Key_T, Qt::AltModifier);
    // In the Alt+N row this brings the direction back; in the other two rows the button was
    // checked from the start.
    QTRY_VERIFY(Control<QRadioButton>(dlg, "IDC_POINT_TO_NORMAL")->isChecked());
    QTest::keyClick(&dlg, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(StatusText(dlg), kAllMissing);
    dlg.reject();
}

void TestAlignDialog::openChooserSetsInFile() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    // A name that does not exist is used on purpose: the chooser must accept it and leave it to
    // Process to report a file that cannot be opened.
    const QString missing = m_dir->filePath(QStringLiteral("not-there.phy"));
    ModalRecord chooser;
    ChooseFile(&dlg, missing, &chooser);
    Press(dlg, "IDC_IN_FILE");
    QVERIFY(chooser.seen);
    QCOMPARE(chooser.objectName, QStringLiteral("abrindo"));
    QCOMPARE(Text(dialog.m_inFile), missing);
    // Choosing a name must not create the file either.
    QVERIFY(!QFileInfo::exists(missing));

    // The chooser starts from the name chosen last.
    ModalRecord again;
    CancelChooser(&dlg, &again);
    Press(dlg, "IDC_IN_FILE");
    QCOMPARE(again.text, QStringLiteral("not-there.phy"));
    dlg.reject();
}

// Both save buttons share one starting name, the last one confirmed through either, while each
// keeps its own result. Choosing out.phy and then dist.txt makes the output button start from
// dist.txt, yet m_outFile still holds out.phy.
void TestAlignDialog::saveChooserStartsFromLastNameOfEitherButton() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    const QString out = m_dir->filePath(QStringLiteral("out.phy"));
    const QString pdist = m_dir->filePath(QStringLiteral("dist.txt"));

    ModalRecord outChooser;
    ChooseFile(&dlg, out, &outChooser);
    Press(dlg, "IDC_OUT_FILE");
    QCOMPARE(outChooser.objectName, QStringLiteral("Csalvando"));
    QCOMPARE(Text(dialog.m_outFile), out);

    ModalRecord pdistChooser;
    ChooseFile(&dlg, pdist, &pdistChooser);
    Press(dlg, "IDC_PDIST_FILE");
    // Here the name box is expected to hold the full path, whereas the third opening below expects
    // the bare file name.
    QCOMPARE(pdistChooser.text, out);
    QCOMPARE(Text(dialog.m_pdistFile), pdist);

    ModalRecord outAgain;
    CancelChooser(&dlg, &outAgain);
    Press(dlg, "IDC_OUT_FILE");
    QCOMPARE(outAgain.text, QStringLiteral("dist.txt"));
    QCOMPARE(Text(dialog.m_outFile), out);
    dlg.reject();
}

// Cancelling is tried in both states: with no name chosen the member stays empty, and with a name
// chosen it stays as it was.
void TestAlignDialog::cancelledChooserKeepsName() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    ModalRecord open;
    CancelChooser(&dlg, &open);
    Press(dlg, "IDC_IN_FILE");
    QVERIFY(open.seen);
    QCOMPARE(Text(dialog.m_inFile), QString());

    const QString out = m_dir->filePath(QStringLiteral("out.phy"));
    ModalRecord chosen;
    ChooseFile(&dlg, out, &chosen);
    Press(dlg, "IDC_OUT_FILE");
    ModalRecord cancelled;
    CancelChooser(&dlg, &cancelled);
    Press(dlg, "IDC_OUT_FILE");
    QVERIFY(cancelled.seen);
    QCOMPARE(Text(dialog.m_outFile), out);
    QCOMPARE(Text(dialog.m_pdistFile), QString());
    dlg.reject();
}

void TestAlignDialog::saveChooserConfirmsOverwrite() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    const QString existing = m_dir->filePath(QStringLiteral("old.txt"));
    // The file only has to exist for the overwrite question to appear; its content does not
    // matter, so it is left empty.
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ModalRecord chooser;
    ModalRecord question;
    ChooseFile(&dlg, existing, &chooser, &question);
    Press(dlg, "IDC_PDIST_FILE");
    QVERIFY(question.seen);
    QCOMPARE(Text(dialog.m_pdistFile), existing);

    // Opening an existing file asks nothing.
    ModalRecord open;
    // A record is passed although no question is expected, so that one would be noticed if it
    // came.
    ModalRecord noQuestion;
    ChooseFile(&dlg, existing, &open, &noQuestion);
    Press(dlg, "IDC_IN_FILE");
    QVERIFY(!noQuestion.seen);
    QCOMPARE(Text(dialog.m_inFile), existing);
    dlg.reject();
}

void TestAlignDialog::chooserGoesOnAfterInvalidEntry() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    Control<QLineEdit>(dlg, "IDC_DECIMALS")->setText(QStringLiteral("x"));
    const QString in = m_dir->filePath(QStringLiteral("in.phy"));
    ModalRecord chooser;
    ModalRecord warning;
    ChooseFile(&dlg, in, &chooser);
    // One click leads to both the warning and the chooser, so both answers are armed before it.
    AnswerMessageBox(&dlg, &warning);
    Press(dlg, "IDC_IN_FILE");
    QVERIFY(warning.seen);
    QCOMPARE(warning.text, QStringLiteral("Please enter an integer."));
    QCOMPARE(Text(dialog.m_inFile), in);
    // The text "x" must not reach the member, which keeps its initial 4, even though the chosen
    // file name is taken.
    QCOMPARE(dialog.m_decimals, 4);
    dlg.reject();
}

void TestAlignDialog::longPathsAreChosenAndProcessed() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    const QString shortIn = QStringLiteral(TAVLO_TEST_DATA_DIR "/example.phy");
    ModalRecord chooser;
    ChooseFile(&dlg, shortIn, &chooser);
    Press(dlg, "IDC_IN_FILE");
    QCOMPARE(Text(dialog.m_inFile), shortIn);

    // Folders of 50 characters each, to well past the 260 that Windows
    // once allowed.
    QString folder = m_dir->path();
    // Each pass adds 51 characters, a slash and fifty letters, so the folder ends up between 1000
    // and 1050 characters long. Every part stays short, because file systems limit single names as
    // well as whole paths.
    while (folder.size() < 1000) {
        folder += QLatin1Char('/') + QString(50, QLatin1Char('f'));
    }
    QVERIFY(QDir().mkpath(folder));
    const QString in = folder + QStringLiteral("/in.phy");
    QVERIFY(QFile::copy(shortIn, in));
    const QString out = folder + QStringLiteral("/out.phy");
    const QString pdist = folder + QStringLiteral("/dist.txt");
    for (const auto& [button, path] : {std::pair{"IDC_IN_FILE", in}, std::pair{"IDC_OUT_FILE", out},
                                       std::pair{"IDC_PDIST_FILE", pdist}}) {
        ModalRecord record;
        ChooseFile(&dlg, path, &record);
        Press(dlg, button);
        QVERIFY(record.seen);
        QCOMPARE(Control<QWidget>(dlg, button)->toolTip(), path);
    }
    QCOMPARE(Text(dialog.m_inFile), in);
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    QCOMPARE(StatusText(dlg), kSuccess);
    QVERIFY(QFileInfo::exists(out));
    // The statistics file is named by appending _stat.txt to the full matrix name, so dist.txt
    // gives dist.txt_stat.txt.
    QVERIFY(QFileInfo::exists(pdist + QStringLiteral("_stat.txt")));

    // Past the system's limit the name is still taken, and Process says
    // that the file cannot be opened rather than using another.
    QString longest = folder;
    // The length is taken in UTF-8 bytes because the system's limit counts bytes, not characters.
    // These folders are not created: a path this long cannot be opened, which is what the test
    // needs.
    while (longest.toUtf8().size() <= 4096) {
        longest += QLatin1Char('/') + QString(50, QLatin1Char('k'));
    }
    longest += QStringLiteral("/in.phy");
    ModalRecord record;
    ChooseFile(&dlg, longest, &record);
    Press(dlg, "IDC_IN_FILE");
    QCOMPARE(Text(dialog.m_inFile), longest);
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    QVERIFY2(StatusText(dlg).startsWith(QStringLiteral("Error: cannot open infile")),
             qPrintable(StatusText(dlg)));
    // The tooltip must carry the entire name, however long, since the label shows shortened names.
    QVERIFY(Control<QWidget>(dlg, "IDC_STATUS")->toolTip().contains(longest));
    dlg.reject();
}

void TestAlignDialog::buttonsShowChosenPaths() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    const QStringList buttons = {"IDC_IN_FILE", "IDC_OUT_FILE", "IDC_PDIST_FILE"};
    const QStringList titles = {"Open alignment", "Save converted alignment",
                                "Save distance matrix"};
    const QStringList paths = {m_dir->filePath("in.phy"), m_dir->filePath("out.phy"),
                               m_dir->filePath("dist.txt")};
    for (const QString& button : buttons) {
        QCOMPARE(dlg.findChild<QWidget*>(button)->toolTip(), QStringLiteral("No file chosen"));
    }
    // The three lists run in step: the entry at i in each belongs to the same button.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        ModalRecord chooser;
        ChooseFile(&dlg, paths.at(i), &chooser);
        QTest::mouseClick(dlg.findChild<QPushButton*>(buttons.at(i)), Qt::LeftButton);
        QCOMPARE(chooser.title, titles.at(i));
        QCOMPARE(dlg.findChild<QWidget*>(buttons.at(i))->toolTip(), paths.at(i));
    }
    // A cancelled chooser leaves the tooltip with the name still in force;
    // the shared save chooser takes the title of the button that opened it.
    ModalRecord cancelled;
    CancelChooser(&dlg, &cancelled);
    Press(dlg, "IDC_OUT_FILE");
    QCOMPARE(cancelled.title, QStringLiteral("Save converted alignment"));
    QCOMPARE(Control<QWidget>(dlg, "IDC_OUT_FILE")->toolTip(), paths.at(1));
    QCOMPARE(Control<QWidget>(dlg, "IDC_PDIST_FILE")->toolTip(), paths.at(2));
    dlg.reject();
}

// The first press has no names at all. The second has the input and output names but no matrix
// name, and must be refused before anything is written, so the output file must still be absent.
void TestAlignDialog::processWithMissingNames() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    QCOMPARE(StatusText(dlg), kAllMissing);

    const QString in = QStringLiteral(TAVLO_TEST_DATA_DIR "/example.phy");
    const QString out = m_dir->filePath(QStringLiteral("out.phy"));
    ModalRecord open;
    ChooseFile(&dlg, in, &open);
    Press(dlg, "IDC_IN_FILE");
    ModalRecord save;
    ChooseFile(&dlg, out, &save);
    Press(dlg, "IDC_OUT_FILE");
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    QCOMPARE(StatusText(dlg), kPdistMissing);
    QVERIFY(!QFileInfo::exists(out));
    dlg.reject();
}

// Each row's settings are entered through the controls; the three files
// must match the golden files byte for byte, so that a setting lost or
// mixed up on its way from the controls to the run shows here.
void TestAlignDialog::processWritesWhatTheSettingsAsk_data() {
    // The values in each row are streamed in the order of these columns, and QFETCH finds them by
    // column name and type.
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("asPercent");
    QTest::addColumn<bool>("asSimilarity");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("goldenOut");
    QTest::addColumn<QString>("goldenDist");

    QTest::newRow("normal to point, 4 decimals") << "example.phy"
                                                 << "IDC_NORMAL_TO_POINT" << false << false << "4"
                                                 << "example.point.phy"
                                                 << "example.dist";
    // The reverse of the first row: its golden output is the input here, and the original file
    // must come back.
    QTest::newRow("point to normal, as percent, 2 decimals")
        << "example.point.phy"
        << "IDC_POINT_TO_NORMAL" << true << false << "2"
        << "example.phy"
        << "example.pct2.dist";
    QTest::newRow("normal to point, as percent similarity, 6 decimals")
        << "example.phy"
        << "IDC_NORMAL_TO_POINT" << true << true << "6"
        << "example.point.phy"
        << "example.sim_pct6.dist";
}

void TestAlignDialog::processWritesWhatTheSettingsAsk() {
    QFETCH(QString, in);
    QFETCH(QString, mode);
    QFETCH(bool, asPercent);
    QFETCH(bool, asSimilarity);
    QFETCH(QString, decimals);
    QFETCH(QString, goldenOut);
    QFETCH(QString, goldenDist);
    const QDir data(QStringLiteral(TAVLO_TEST_DATA_DIR));
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    const QString out = m_dir->filePath(QStringLiteral("out.phy"));
    const QString pdist = m_dir->filePath(QStringLiteral("dist.txt"));
    ModalRecord chooser;
    ChooseFile(&dlg, data.filePath(in), &chooser);
    Press(dlg, "IDC_IN_FILE");
    ChooseFile(&dlg, out, &chooser);
    Press(dlg, "IDC_OUT_FILE");
    ChooseFile(&dlg, pdist, &chooser);
    Press(dlg, "IDC_PDIST_FILE");
    QTest::mouseClick(Control<QRadioButton>(dlg, qPrintable(mode)), Qt::LeftButton);
    for (const auto& [name, wanted] :
         {std::pair{"IDC_AS_PERCENT", asPercent}, std::pair{"IDC_AS_SIMILARITY", asSimilarity}}) {
        // A click toggles the box, so it is clicked only when its state differs from the one
        // wanted. Clicking rather than calling setChecked takes the path that a user takes.
        auto* box = Control<QCheckBox>(dlg, name);
        if (box->isChecked() != wanted) {
            QTest::mouseClick(box, Qt::LeftButton);
        }
        QCOMPARE(box->isChecked(), wanted);
    }
    auto* edit = Control<QLineEdit>(dlg, "IDC_DECIMALS");
    // The box already shows 4. Selecting it all makes the typed digits replace it instead of being
    // added to it.
    edit->selectAll();
    QTest::keyClicks(edit, decimals);
    QCOMPARE(edit->text(), decimals);

    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    QCOMPARE(StatusText(dlg), kSuccess);
    QCOMPARE(StatusText(dlg).split(QLatin1Char('\n')).size(), 2);
    // The statistics file is compared with the same golden file in every row, so it must depend
    // neither on the settings nor on which form of the alignment is read.
    for (const auto& [written, golden] : {std::pair{out, goldenOut}, std::pair{pdist, goldenDist},
                                          std::pair{pdist + QStringLiteral("_stat.txt"),
                                                    QStringLiteral("example.dist_stat.txt")}}) {
        QFile mine(written);
        QFile theirs(data.filePath(golden));
        QVERIFY2(mine.open(QIODevice::ReadOnly), qPrintable(written));
        QVERIFY2(theirs.open(QIODevice::ReadOnly), qPrintable(golden));
        // Compared with QVERIFY2 so that a failure names the two files.
        QVERIFY2(mine.readAll() == theirs.readAll(),
                 qPrintable(QStringLiteral("%1 differs from %2").arg(written, golden)));
    }
    dlg.reject();
}

void TestAlignDialog::runHeldUpByAnotherSaysSo() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    const QString in = QStringLiteral(TAVLO_TEST_DATA_DIR "/example.phy");
    const QString out = m_dir->filePath(QStringLiteral("out.phy"));
    const QString pdist = m_dir->filePath(QStringLiteral("dist.txt"));
    // Another run holds the lock of the matrix file.
    const QByteArray lockName = m_dir->filePath(QStringLiteral(".dist.txt.tavlo-lock")).toUtf8();
    // The lock file sits beside the matrix file and is called a dot, the matrix file's name and
    // .tavlo-lock. flock belongs to the open file description, so this lock also holds off another
    // open of the file in the same process, which lets the test play the other run.
    const int lock = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX), 0);
    ModalRecord chooser;
    ChooseFile(&dlg, in, &chooser);
    Press(dlg, "IDC_IN_FILE");
    ChooseFile(&dlg, out, &chooser);
    Press(dlg, "IDC_OUT_FILE");
    ChooseFile(&dlg, pdist, &chooser);
    Press(dlg, "IDC_PDIST_FILE");

    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(StatusText(dlg).contains(
        QStringLiteral("Waiting for another run that is writing the p-distances file")));
    // The waiting message must show while the run is still going on; a run that had given up would
    // also have ended.
    QVERIFY(!RunEnded());
    ::unlink(lockName.constData());
    ::close(lock);
    // Closing the descriptor has released the lock, so the run must now go on by itself, without
    // another click, and end in plain success.
    QTRY_VERIFY(RunEnded());
    QCOMPARE(StatusText(dlg), kSuccess);
    dlg.reject();
}

void TestAlignDialog::processAfterInvalidEntryDoesNotRun() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    auto* decimals = Control<QLineEdit>(dlg, "IDC_DECIMALS");
    // Process reads the controls even without file names, so this first press stores 2 in
    // m_decimals. That gives the checks below a value different from both the initial 4 and the 7
    // in "7x".
    decimals->setText(QStringLiteral("2"));
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    QCOMPARE(dialog.m_decimals, 2);

    QTest::mouseClick(Control<QRadioButton>(dlg, "IDC_NORMAL_TO_POINT"), Qt::LeftButton);
    QTest::mouseClick(Control<QCheckBox>(dlg, "IDC_AS_SIMILARITY"), Qt::LeftButton);
    decimals->setText(QStringLiteral("7x"));
    const QString out = m_dir->filePath(QStringLiteral("out.phy"));
    const QString pdist = m_dir->filePath(QStringLiteral("dist"));
    // The names are set directly, so that nothing but the invalid entry can keep the second press
    // from running.
    dialog.m_inFile = QStringLiteral(TAVLO_TEST_DATA_DIR "/example.phy").toStdString();
    dialog.m_outFile = out.toStdString();
    dialog.m_pdistFile = pdist.toStdString();
    ModalRecord warning;
    AnswerMessageBox(&dlg, &warning);
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(warning.seen);
    QTRY_VERIFY(RunEnded());

    QCOMPARE(warning.text, QStringLiteral("Please enter an integer."));
    QCOMPARE(warning.title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QCOMPARE(warning.icon, int(QMessageBox::Warning));
    // No run, so no file; the members before the box were read, and the
    // typed text stays in the box, selected, to be corrected.
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(pdist));
    // Still the message of the first press, which shows that the second one stopped before it
    // touched the label.
    QCOMPARE(StatusText(dlg), kAllMissing);
    QCOMPARE(dialog.m_mode, 1);
    QCOMPARE(dialog.m_asSimilarity, 1);
    // Neither 7 nor 0: an entry that is only partly a number leaves the member unchanged.
    QCOMPARE(dialog.m_decimals, 2);
    QCOMPARE(decimals->text(), QStringLiteral("7x"));
    QTRY_COMPARE(dlg.focusWidget(), decimals);
    QCOMPARE(decimals->selectedText(), QStringLiteral("7x"));
    dlg.reject();
}

void TestAlignDialog::refusalShowsNamesWithFullTextBeside() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    const QString folder = m_dir->filePath(QString(60, u'f'));
    // The folder is created but the input is not, so the refusal is about the file alone. The
    // sixty-letter folder name makes it easy to tell a label with bare names from a tooltip with
    // full paths.
    QVERIFY(QDir().mkpath(folder));
    dialog.m_inFile = QDir(folder).filePath(QStringLiteral("missing.phy")).toStdString();
    dialog.m_outFile = QDir(folder).filePath(QStringLiteral("out.phy")).toStdString();
    dialog.m_pdistFile = QDir(folder).filePath(QStringLiteral("dist.txt")).toStdString();
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    auto* label = Control<QLabel>(dlg, "IDC_STATUS");
    const QString full = label->toolTip();
    // The opening bracket after the name begins the reason, which is left unchecked because its
    // wording can vary with the system.
    QVERIFY2(full.startsWith("Error: cannot open infile " + Text(dialog.m_inFile) + " ("),
             qPrintable(full));
    QVERIFY2(label->text().startsWith(QStringLiteral("Error: cannot open infile missing.phy (")),
             qPrintable(label->text()));
    QVERIFY(!label->text().contains(folder));

    // The label's menu copies the full text.
    QApplication::clipboard()->clear();
    // The timer is started before the menu is asked for, so the menu can be handled even if
    // opening it blocks in its own event loop. It looks every 10 ms until a popup other than the
    // system menu is there.
    auto* timer = new QTimer(&dlg);
    QStringList items;
    connect(timer, &QTimer::timeout, timer, [timer, &items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu->objectName() == QStringLiteral("systemMenu")) {
            return;
        }
        // Stopped before an action is triggered, so that a later tick cannot list the items twice.
        timer->stop();
        for (QAction* action : menu->actions()) {
            items << action->text() + (action->isEnabled() ? "" : " (grayed)");
            if (action->text() == QStringLiteral("Copy &full message")) {
                action->trigger();
            }
        }
        menu->close();
    });
    timer->start(10);
    QContextMenuEvent menuClick(QContextMenuEvent::Mouse, label->rect().center(),
                                label->mapToGlobal(label->rect().center()));
    QApplication::sendEvent(label, &menuClick);
    // The clipboard was cleared beforehand, so the text can only have come from the menu action.
    QTRY_COMPARE(QApplication::clipboard()->text(), full);
    // Nothing was selected to copy.
    QCOMPARE(items, QStringList({"&Copy (grayed)", "Copy &full message"}));
    dlg.reject();
}

void TestAlignDialog::warningsShownInTheLabel() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    // The header promises more sites than the blocks hold.
    const QString in = m_dir->filePath(QStringLiteral("short.phy"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header announces 2 taxa and 9 sites but each row has 4, the numbers that the warning
    // must quote. The names are padded to ten characters.
    file.write("2 9\nAlpha     ACGT\nBeta      ACGA\n");
    file.close();
    dialog.m_inFile = in.toStdString();
    dialog.m_outFile = m_dir->filePath(QStringLiteral("out.phy")).toStdString();
    dialog.m_pdistFile = m_dir->filePath(QStringLiteral("dist.txt")).toStdString();
    Press(dlg, "IDC_PROCESS");
    QTRY_VERIFY(RunEnded());
    // The label shows the warning under the success text.
    const QString label = StatusText(dlg);
    QVERIFY2(label.startsWith(kSuccess + QStringLiteral("\nWarning:")), qPrintable(label));
    QVERIFY2(label.contains(QStringLiteral("the header gives 9 sites, 4 were read")),
             qPrintable(label));
    const QString full = Control<QLabel>(dlg, "IDC_STATUS")->toolTip();
    QVERIFY2(full.startsWith(kSuccess + QStringLiteral("\nWarning:")), qPrintable(full));
    dlg.reject();
}

// Return in an edit or check box goes to the default button, IDOK, and closes the dialog. On the
// Process button it presses that button instead, and the dialog stays open.
void TestAlignDialog::enterKey_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("closes");
    QTest::newRow("decimals box") << "IDC_DECIMALS" << true;
    QTest::newRow("as percent") << "IDC_AS_PERCENT" << true;
    QTest::newRow("as similarity") << "IDC_AS_SIMILARITY" << true;
    QTest::newRow("Process button") << "IDC_PROCESS" << false;
}

void TestAlignDialog::enterKey() {
    QFETCH(QString, focus);
    QFETCH(bool, closes);
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    auto* target = dlg.findChild<QWidget*>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    // Rows that close the dialog start no run, so this passes at once for them.
    QTRY_VERIFY(RunEnded());
    QCOMPARE(dlg.isVisible(), !closes);
    if (closes) {
        QCOMPARE(dlg.result(), IDOK);
    } else {
        QCOMPARE(StatusText(dlg), kAllMissing);
        dlg.reject();
    }
}

void TestAlignDialog::exitWithInvalidEntryStaysOpen() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    auto* decimals = Control<QLineEdit>(dlg, "IDC_DECIMALS");
    // A minus sign before zero is refused like any other invalid entry, while the spaces around
    // the 7 below are accepted.
    decimals->setText(QStringLiteral("-0"));
    ModalRecord warning;
    AnswerMessageBox(&dlg, &warning);
    Press(dlg, "IDOK");
    QVERIFY(warning.seen);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.focusWidget(), decimals);
    QCOMPARE(decimals->selectedText(), QStringLiteral("-0"));

    decimals->setText(QStringLiteral(" 7 "));
    QTest::keyClick(decimals, Qt::Key_Return);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), IDOK);
    QCOMPARE(dialog.m_decimals, 7);
}

// Neither way of leaving reads the controls. Escape raises no warning although the entry is
// invalid, and closing the window leaves m_asPercent at 0 although the box was ticked.
void TestAlignDialog::escapeClosesWithoutReading() {
    CAlignDlg dialog;
    QDialog& dlg = *QtWindowOf(dialog);
    ShowDialog(dlg);
    Control<QLineEdit>(dlg, "IDC_DECIMALS")->setText(QStringLiteral("x"));
    ModalRecord warning;
    AnswerMessageBox(&dlg, &warning);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), IDCANCEL);
    QVERIFY(!warning.seen);
    // The armed answer was never used, so it is dropped here before the second dialog opens.
    StopWatching();

    CAlignDlg closingDialog;
    QDialog& closing = *QtWindowOf(closingDialog);
    ShowDialog(closing);
    QTest::mouseClick(Control<QCheckBox>(closing, "IDC_AS_PERCENT"), Qt::LeftButton);
    closing.close();
    QVERIFY(!closing.isVisible());
    QCOMPARE(closing.result(), IDCANCEL);
    QCOMPARE(closingDialog.m_asPercent, 0);
}

// The expected points fit (client - icon + 1) / 2 for each axis, with the division cutting toward
// zero. For 100 by 81 that is 69 / 2 = 34 and 50 / 2 = 25. A height of 30 gives -1 / 2 = 0 and a
// height of 4 gives -27 / 2 = -13, where rounding down would give -1 and -14.
void TestAlignDialog::iconOriginTruncatesTowardZero_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("room to spare") << QSize(100, 81) << QSize(32, 32) << QPoint(34, 25);
    QTest::newRow("exact fit") << QSize(32, 32) << QSize(32, 32) << QPoint(0, 0);
    QTest::newRow("one short") << QSize(31, 30) << QSize(32, 32) << QPoint(0, 0);
    QTest::newRow("far too small") << QSize(5, 4) << QSize(32, 32) << QPoint(-13, -13);
}

void TestAlignDialog::iconOriginTruncatesTowardZero() {
    QFETCH(QSize, client);
    QFETCH(QSize, icon);
    QFETCH(QPoint, origin);
    // IconOrigin is static and works on sizes alone, so this test needs no window.
    const CPoint at =
        CAlignDlg::IconOrigin({client.width(), client.height()}, {icon.width(), icon.height()});
    QCOMPARE(QPoint(at.x, at.y), origin);
}

// Provides main with a QApplication. The moc file is included after it because a class with
// Q_OBJECT defined in a source file needs its generated code in the same file.
QTEST_MAIN(TestAlignDialog)
#include "tst_align_dialog.moc"
