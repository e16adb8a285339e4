/*
 * Checks that the program's status messages, the JSON table they are described in, the help file
 * and the dialog's status label agree with each other. The setup step writes small alignments into
 * a temporary folder, processes them, and keeps each result with the kind it should report; the
 * later tests read those stored results instead of processing again. Each result is turned into a
 * full text and a shorter label text, and these are compared with the table, the help topics and
 * the measured size of the real label. Other messages are built by hand, so that failures hard to
 * provoke are covered too. The order in which the setup stores its results matters, because some
 * checks pick them by position.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

#include "align_dlg.h"
#include "help_document.h"
#include "platform/qt/qt_window.h"
#include "resource.h"
#include "status_wording.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace {

// One entry of the table's "messages" array. The text may contain placeholders in braces, which
// the help test cuts out before comparing.
struct Kind {
    QString name;
    QString text;
    bool help = false;
};

// A file that cannot be opened and content that is not valid JSON both give an empty object, so
// nothing fails here. The callers notice it by checking that what they looked up is not empty or
// has the expected value.
QJsonObject ReadTable() {
    QFile file(QStringLiteral(TAVLO_MESSAGES_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::vector<Kind> ReadKinds() {
    std::vector<Kind> kinds;
    const QJsonArray messages = ReadTable().value(QStringLiteral("messages")).toArray();
    for (const QJsonValue& value : messages) {
        const QJsonObject entry = value.toObject();
        // Only the presence of the "help" key counts, not its value: an entry with "help": false
        // would still be looked for in the help.
        kinds.push_back({entry.value(QStringLiteral("name")).toString(),
                         entry.value(QStringLiteral("text")).toString(),
                         entry.contains(QStringLiteral("help"))});
    }
    return kinds;
}

// The highest kind, used as the upper end of loops over the enumeration and to derive the expected
// table size. It must stay the last enumerator: if a kind is added after it and to the table, the
// size check fails until this is moved.
constexpr int kLastKind = static_cast<int>(tavlo::StatusKind::KeptInDoubt);

// A refusal of the kind naming files by these paths, with every field set.
tavlo::ProcessResult Refusal(tavlo::StatusKind kind, const QStringList& paths) {
    // The paths come in the order infile, outfile, p-distance file, and there must be at least
    // three. The numbers have many digits on purpose of width: a text that shows them is close to
    // its longest when the label test measures it.
    tavlo::StatusMessage m{kind};
    m.file = {"p-distances file", paths[2].toStdString()};
    m.other = {"infile", paths[0].toStdString()};
    m.files = {{"outfile", paths[1].toStdString()}};
    m.line = 123456;
    m.reason = "Input/output error";
    m.value = "0.1x";
    m.model = "jc69";
    m.number = 508;
    m.otherNumber = 4'000'000'000;
    return {false, m, {}, {}};
}

// Returns the text of the first topic with exactly this title. A missing file and an unknown title
// both give an empty string. Text mode turns CRLF into LF, so that searches for "\n\n" work with
// either line ending.
QString TopicText(const QString& title) {
    QFile file(QStringLiteral(TAVLO_HELP_FILE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const HelpDocument document = HelpDocument::Parse(QString::fromUtf8(file.readAll()));
    for (const HelpTopic& topic : document.Topics()) {
        if (topic.title == title) {
            return topic.text;
        }
    }
    return {};
}

// Replaces what the file held before. The file is closed when the function returns, so the content
// is on hand for a run that follows. A failed open is passed over silently and would show up later
// as a run with an unexpected outcome.
void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
}

// One processed or hand-built case. The files are in the order infile, outfile, p-distance file,
// and an empty string among them marks a name that was not given; the tests search for it to tell
// missing names from other refusals.
struct Run {
    QString name;
    QStringList files;
    tavlo::ProcessResult result;
    tavlo::StatusKind expected = tavlo::StatusKind::Success;
};

}  // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase first. If
// that one fails, the others are not run, so they can rely on the stored runs being complete. The
// helpers are under plain "private" so that they are not taken for tests.
class TestStatusMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyKindIsInTheTableOnce();
    void runsReportTheirKinds();
    void helpListsEveryKind();
    void limitsAreTheProgramsOwn();
    void everyTextFitsTheLabel();
    void labelWordingIsTheTables();
    void labelShowsTheFirstWarning();

private:
    Run RunWith(tavlo::StatusKind expected, const QString& name, const QString& in,
                const QString& out, const QString& pdist, int decimals = 4);
    QString Input(const QString& name, const QByteArray& content);

    // Removes the folder and everything in it when the test object is destroyed, so the files stay
    // available to every test.
    QTemporaryDir m_dir;
    QString m_folder;
    std::vector<Kind> m_kinds;
    std::vector<Run> m_runs;
};

// Processes the files at once and records the outcome without checking it. The comparison with the
// expected kind is left to runsReportTheirKinds, which can then name the case that differs.
Run TestStatusMessages::RunWith(tavlo::StatusKind expected, const QString& name, const QString& in,
                                const QString& out, const QString& pdist, int decimals) {
    tavlo::ProcessSettings settings;
    settings.decimalPlaces = decimals;
    Run run{name, {in, out, pdist}, {}, expected};
    // The engine takes paths as byte strings, so they are converted to the encoding of the file
    // system first.
    run.result =
        tavlo::ProcessRun(QFile::encodeName(in).toStdString(), QFile::encodeName(out).toStdString(),
                          QFile::encodeName(pdist).toStdString(), settings);
    return run;
}

QString TestStatusMessages::Input(const QString& name, const QByteArray& content) {
    const QString path = QDir(m_folder).filePath(name);
    Write(path, content);
    return path;
}

// Every text that a run can give here, with paths of about 100 characters:
// a long folder name without spaces, as a user's data folder often has.
void TestStatusMessages::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_kinds = ReadKinds();
    // Catches an unreadable or broken table here, before the tests loop over an empty list and
    // pass without checking anything.
    QVERIFY(m_kinds.size() > 10);
    QString folder = QStringLiteral("alignments_from_the_sequencing_centre_december_run");
    // Pads the folder name so that it and the temporary path together have 80 characters. With a
    // temporary path of 20 and the name's own 50, ten are added; a longer temporary path adds
    // none, as a negative count is raised to 0.
    folder += QString(qMax<qsizetype>(0, 80 - m_dir.path().size() - folder.size()), u'x');
    m_folder = QDir(m_dir.path()).filePath(folder);
    QVERIFY(QDir().mkpath(m_folder));

    const QString good = Input(QStringLiteral("primates_mitochondrial.phy"),
                               "3 8\nAlpha     ACGTACGT\nBeta      ACGAACG-\nGamma     TCGTAC--\n");
    const QString out = QDir(m_folder).filePath(QStringLiteral("primates_point_form.phy"));
    const QString pdist = QDir(m_folder).filePath(QStringLiteral("primates_distances.txt"));
    QVERIFY(out.size() >= 100 && pdist.size() >= 100);
    using tavlo::StatusKind;
    // Indexed by a bit mask less one: bit 1 is the infile, bit 2 the outfile, bit 4 the p-distance
    // file. For example, 5 leaves out the infile and the p-distance file and expects entry 4,
    // InfileAndPdistMissing. The order here must follow the mask.
    const StatusKind missingKinds[] = {
        StatusKind::InfileMissing,           StatusKind::OutfileMissing,
        StatusKind::InfileAndOutfileMissing, StatusKind::PdistMissing,
        StatusKind::InfileAndPdistMissing,   StatusKind::OutfileAndPdistMissing,
        StatusKind::AllNamesMissing,
    };
    for (int missing = 1; missing < 8; ++missing) {
        m_runs.push_back(
            RunWith(missingKinds[missing - 1], QStringLiteral("missing names %1").arg(missing),
                    (missing & 1) != 0 ? QString() : good, (missing & 2) != 0 ? QString() : out,
                    (missing & 4) != 0 ? QString() : pdist));
    }
    // This is element 7 of the list, after the seven cases of missing names at 0 to 6. Inserting a
    // run before it would shift the positions that runsReportTheirKinds uses.
    m_runs.push_back(RunWith(StatusKind::Success, QStringLiteral("success"), good, out, pdist));
    m_runs.push_back(RunWith(StatusKind::DecimalPlacesOutOfRange,
                             QStringLiteral("too many decimals"), good, out, pdist, 508));
    m_runs.push_back(RunWith(StatusKind::DecimalPlacesOutOfRange,
                             QStringLiteral("negative decimals"), good, out, pdist, -1));
    m_runs.push_back(RunWith(StatusKind::SameFile, QStringLiteral("same file"), good, good, pdist));
    m_runs.push_back(RunWith(StatusKind::CannotOpen, QStringLiteral("no input"),
                             QDir(m_folder).filePath(QStringLiteral("no_such_alignment.phy")), out,
                             pdist));
    m_runs.push_back(
        RunWith(StatusKind::CannotOpen, QStringLiteral("input is a folder"), m_folder, out, pdist));
    m_runs.push_back(RunWith(StatusKind::CannotCreate, QStringLiteral("no output folder"), good,
                             QDir(m_folder).filePath(QStringLiteral("gone/primates.phy")), pdist));
    // Each alignment breaks one rule of the format. The names fill ten columns, so "Alpha" is
    // padded with five spaces. In the last case the header promises 8 sites but the second block
    // follows the first without an empty line between them.
    const std::pair<const char*, QByteArray> refusals[] = {
        {"no header", "three taxa\n"},
        {"no taxa", "0 8\n"},
        {"taxa missing", "3 8\nAlpha     ACGTACGT\nBeta      ACGTACGT\n"},
        {"sites past the first line", "2 4\nAlpha     ACGT\nBeta      ACGTA\n"},
        {"a name longer than 10 characters", "2 4\nAlpha_the_first ACGT\nBeta      ACGT\n"},
        {"fewer sites", "3 8\nAlpha     ACGT\nBeta      ACGT\nGamma     ACG\n"},
        {"no empty line", "2 8\nAlpha     ACGT\nBeta      ACGT\nACGT\nACGT\n"},
    };
    for (const auto& [name, content] : refusals) {
        // The same file is overwritten for each case, which works because each run is finished
        // before the next content is written.
        const QString in = Input(QStringLiteral("refused_alignment.phy"), content);
        m_runs.push_back(RunWith(StatusKind::BadInput, QString::fromLatin1(name), in, out, pdist));
    }
    // Refused only after the first block went through to the device.
    const QByteArray sites(200000, 'A');
    // The first block gives 200000 of the 400000 sites for both taxa and is valid. The fault comes
    // only in the second block, where one taxon has 4 sites and the other 3, so output has already
    // been passed on by then.
    const QString late =
        Input(QStringLiteral("refused_late.phy"),
              "2 400000\nA         " + sites + "\nB         " + sites + "\n\nACGT\nACG\n");
    // The null device is not written at all; /dev/zero keeps nothing either.
    m_runs.push_back(RunWith(StatusKind::BadInput, QStringLiteral("output to a device"), late,
                             QStringLiteral("/dev/zero"), pdist));
    // Checked here while the run is still the last one in the list: the refusal must carry exactly
    // one addition, saying that output was written through.
    QCOMPARE(m_runs.back().result.additions.size(), std::size_t{1});
    QVERIFY(m_runs.back().result.additions.front().kind == StatusKind::WrittenThrough);
    // An existing FASTA file is given as the outfile, with a valid alignment as the infile, as if
    // the two names had been swapped.
    const QString fasta = Input(QStringLiteral("mine.fa"), ">Alpha\nACGT\n>Beta\nACGA\n");
    m_runs.push_back(RunWith(StatusKind::OutfileHoldsOtherFormat,
                             QStringLiteral("outfile holds FASTA"), good, fasta, pdist));
    // These two runs must stay the last ones, in this order: runsReportTheirKinds finds them from
    // the end of the list.
    m_runs.push_back(RunWith(StatusKind::NoStatisticsBeside, QStringLiteral("matrix on a device"),
                             good, out, QStringLiteral("/dev/null")));
}

// The table holds every kind of the engine once, with a name of its own.
void TestStatusMessages::everyKindIsInTheTableOnce() {
    std::set<QString> names;
    for (const Kind& kind : m_kinds) {
        // The insertion reports false for a name already in the set, so both an empty and a
        // repeated name fail here.
        QVERIFY2(!kind.name.isEmpty() && names.insert(kind.name).second, qPrintable(kind.name));
    }
    // The kinds are numbered from 0, so their count is the last value plus one. The names are not
    // compared with the enumerators; a matching count and texts for each kind stand in for that.
    QCOMPARE(m_kinds.size(), std::size_t{kLastKind + 1});
    for (int k = 0; k <= kLastKind; ++k) {
        QVERIFY(tavlo::HasTexts(static_cast<tavlo::StatusKind>(k)));
    }
}

// Each run reports the kind of what happened, and the dialog shows the
// table's text for it: the missing names and the success exactly.
void TestStatusMessages::runsReportTheirKinds() {
    for (const Run& run : m_runs) {
        QVERIFY2(run.result.outcome.kind == run.expected, qPrintable(run.name));
        QCOMPARE(run.result.ok, run.expected == tavlo::StatusKind::Success);
        const QString full = QString::fromStdString(StatusFullText(run.result));
        // Exactly one of the two must hold: a refusal starts with "Error: " and a success does
        // not.
        QVERIFY2(full.startsWith(QStringLiteral("Error: ")) != run.result.ok, qPrintable(full));
        // The dialog has no options to name: its advice speaks of its controls.
        const QString label = QString::fromStdString(
            StatusLabelText(run.result, [](const CString&) { return true; }));
        for (const QString& text : {full, label}) {
            QVERIFY2(!text.contains(QStringLiteral("--")), qPrintable(text));
        }
        // These texts must reach the label unshortened, even though the label text of other
        // refusals may differ from the full one.
        if (run.files.contains(QString()) || run.result.ok) {
            QCOMPARE(label, full);
        }
    }
    // Element 6 is the run with mask 7, where all three names are missing.
    QCOMPARE(
        QString::fromStdString(StatusFullText(m_runs[6].result)),
        QStringLiteral("Error: in, out and p-distance file names not defined. Please press the "
                       "corresponding buttons, enter file names and press 'Process' button "
                       "again."));
    QVERIFY(m_runs.back().expected == tavlo::StatusKind::NoStatisticsBeside);
    QVERIFY(QString::fromStdString(StatusFullText(m_runs.back().result))
                .endsWith(QStringLiteral("Please choose a file as p-dist file and press 'Process' "
                                         "button again.")));
    QVERIFY(QString::fromStdString(StatusFullText(m_runs[m_runs.size() - 2].result))
                .endsWith(QStringLiteral("the other way round? Please choose another name and "
                                         "press 'Process' button again.")));
    QCOMPARE(QString::fromStdString(StatusFullText(m_runs[7].result)),
             QStringLiteral("Processing...\nNo error. Processed succesfully."));
}

void TestStatusMessages::helpListsEveryKind() {
    const QString messages = TopicText(QStringLiteral("Messages"));
    QVERIFY(!messages.isEmpty());
    // Matches a placeholder such as {name} or {name:Form}, or a line break. Splitting there leaves
    // only the fixed wording: "a {value} b" gives "a " and " b", which are trimmed and looked up
    // in the help one by one. The help can thus write its own words where the values go.
    const QRegularExpression field(QStringLiteral("\\{[a-z]+(:[a-zA-Z]+)?\\}|\\n"));
    for (const Kind& kind : m_kinds) {
        if (!kind.help) {
            continue;
        }
        for (const QString& part : kind.text.split(field, Qt::SkipEmptyParts)) {
            QVERIFY2(messages.contains(part.trimmed()), qPrintable(kind.name + ": " + part));
        }
    }
    // The warnings that the dialog shows are listed too, and each message
    // stands apart from the help's advice about it.
    for (const char* warning : {"the header gives *number* sites", "have the same name"}) {
        QVERIFY2(messages.contains(QLatin1String(warning)), warning);
    }
    // Expects an empty line and an indent of two spaces between the message and the advice, so
    // reformatting the help topic can break this check.
    QVERIFY2(messages.contains(QStringLiteral("enter infile name.\n\n  Press **In file**")),
             qPrintable(messages));
}

void TestStatusMessages::limitsAreTheProgramsOwn() {
    const QJsonObject limits = ReadTable().value(QStringLiteral("limits")).toObject();
    // The limit is stated in three places: the table, the engine's constant and the help. The
    // constant is the reference for the other two, so changing it means updating both.
    QCOMPARE(limits.value(QStringLiteral("maxDecimalPlaces")).toInt(), tavlo::kMaxDecimalPlaces);
    const QString matrix = TopicText(QStringLiteral("The distance matrix file"));
    QVERIFY(matrix.contains(QStringLiteral("from 0 to %1").arg(tavlo::kMaxDecimalPlaces)));

    // Two taxa with a gap in both at every site have no distance.
    const QString missing = limits.value(QStringLiteral("missingValue")).toString();
    QVERIFY(matrix.contains(QStringLiteral("`%1`").arg(missing)));
    const QString in = Input(QStringLiteral("gaps.phy"), "2 3\nAlpha     ---\nBeta      ---\n");
    const QString pdist = QDir(m_folder).filePath(QStringLiteral("gaps.txt"));
    // Kept out of the stored runs, so their positions stay as they are. The sign for a missing
    // distance is then looked up in the file that was really written, not just in the table and
    // the help.
    const Run run = RunWith(tavlo::StatusKind::Success, QStringLiteral("gaps"), in,
                            QDir(m_folder).filePath(QStringLiteral("g.phy")), pdist);
    QVERIFY(run.result.ok);
    QFile written(pdist);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(written.readAll()).contains(missing));

    // The help sets no limit that the program does not have.
    const QString input = TopicText(QStringLiteral("The input alignment"));
    for (const char* stale : {"1 to 100", "10,000", "999"}) {
        QVERIFY2(!input.contains(QLatin1String(stale)), stale);
    }
}

void TestStatusMessages::everyTextFitsTheLabel() {
    CAlignDlg dialog;
    // The label is found by its object name, which is the text of the resource identifier. Its
    // real font and size are what the measurements below are based on.
    auto* label = QtWindowOf(dialog)->findChild<QLabel*>(QStringLiteral("IDC_STATUS"));
    QVERIFY(label != nullptr);
    const QFontMetrics metrics(label->font());

    // Works on a copy, so that the cases added here do not reach the other tests.
    std::vector<Run> runs = m_runs;
    // Every refusal with its files open, also those that need a failing disk
    // or memory, with every field set.
    const QString path = QDir(m_folder).filePath(QStringLiteral("primates_mitochondrial.phy"));
    const QStringList paths = {path, path + "2", path + "3"};
    // Relies on the refusals lying next to each other in the enumeration. A new one placed outside
    // these two ends would not be measured.
    for (int k = static_cast<int>(tavlo::StatusKind::DecimalPlacesOutOfRange);
         k <= static_cast<int>(tavlo::StatusKind::CannotRecover); ++k) {
        const auto kind = static_cast<tavlo::StatusKind>(k);
        tavlo::ProcessResult result = Refusal(kind, paths);
        // This refusal is measured together with an addition, since the label has to hold both
        // texts at once.
        if (kind == tavlo::StatusKind::CannotReplace) {
            result.additions.push_back(tavlo::StatusMessage{tavlo::StatusKind::NothingChanged});
        }
        runs.push_back({QStringLiteral("kind %1").arg(k), paths, result, kind});
    }
    // A name too long for a line of its own.
    const QString longName =
        QDir(m_dir.path()).filePath(QString(100, u'n') + QStringLiteral(".phy"));
    // No such file exists, so the run is refused with its name in the message. The base name alone
    // has 104 characters, so dropping the folder is not enough to make it short.
    runs.push_back(RunWith(tavlo::StatusKind::CannotOpen, QStringLiteral("long name"), longName,
                           path + "2", path + "3"));

    for (const Run& run : runs) {
        const QString full = QString::fromStdString(StatusFullText(run.result));
        // Here the label text is built with the dialog's own measurement, unlike in the tests that
        // pretend everything fits.
        const QString shown =
            QString::fromStdString(StatusLabelText(run.result, [&dialog](const CString& text) {
                return dialog.DlgItemTextFits(IDC_STATUS, text);
            }));
        label->setText(shown);
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(run.name + ": " + shown));
        // The height alone does not prove that the text is visible: a single word wider than the
        // label cannot be wrapped at a space and would be cut off at the side.
        for (const QString& word : shown.split(QRegularExpression(QStringLiteral("\\s+")))) {
            QVERIFY2(metrics.horizontalAdvance(word) <= label->width(),
                     qPrintable(run.name + ": " + word));
        }
        // True for a refusal with all three names given. Missing names and a success must appear
        // in full, so for them the comparison below is the whole check.
        const bool ownRefusal = !run.result.ok && !run.files.contains(QString());
        if (!ownRefusal) {
            QCOMPARE(shown, full);
            continue;
        }
        // What matters most is at the end: what to do, or that nothing changed.
        for (const char* ending : {"No file was changed.", "again.", "result."}) {
            if (full.endsWith(QLatin1String(ending))) {
                QVERIFY2(shown.endsWith(QLatin1String(ending)),
                         qPrintable(run.name + ": " + shown));
            }
        }
        const QRegularExpression lineNumber(QStringLiteral(", line \\d+: "));
        const QRegularExpressionMatch line = lineNumber.match(full);
        if (line.hasMatch()) {
            QVERIFY2(shown.contains(line.captured()), qPrintable(run.name + ": " + shown));
        }
    }
}

void TestStatusMessages::labelWordingIsTheTables() {
    const QJsonArray wording = ReadTable().value(QStringLiteral("labelWording")).toArray();
    QVERIFY(!wording.isEmpty());
    const QString messages = TopicText(QStringLiteral("Messages"));
    // Collects the long forms that were met in at least one refusal. As it is a set, a form found
    // in several kinds counts once.
    std::set<QString> shortened;
    for (const QJsonValue& value : wording) {
        const QString text = value.toObject().value(QStringLiteral("text")).toString();
        const QString label = value.toObject().value(QStringLiteral("label")).toString();
        // Each entry pairs a long form with the short one used on the label. The help has to
        // contain the short form too, so that a user can find the message as the dialog shows it.
        QVERIFY2(messages.contains(label), qPrintable(label));
        // Some message of the table holds the long form.
        QVERIFY2(std::any_of(m_kinds.begin(), m_kinds.end(),
                             [&](const Kind& kind) { return kind.text.contains(text); }),
                 qPrintable(text));
        // Every refusal whose text holds it shows it short, with base names.
        for (int k = static_cast<int>(tavlo::StatusKind::DecimalPlacesOutOfRange);
             k <= static_cast<int>(tavlo::StatusKind::CannotRecover); ++k) {
            const tavlo::ProcessResult result =
                Refusal(static_cast<tavlo::StatusKind>(k),
                        {"/data/in.phy", "/data/out.phy", "/data/d.txt"});
            const QString full = QString::fromStdString(StatusFullText(result));
            if (!full.contains(text)) {
                continue;
            }
            // The short wording and the base names are expected even though the measurement says
            // that everything fits, so for these refusals they do not depend on the space
            // available.
            const QString shown = QString::fromStdString(
                StatusLabelText(result, [](const CString&) { return true; }));
            QVERIFY2(shown.contains(label) && !shown.contains(text), qPrintable(shown));
            QVERIFY2(!shown.contains(QStringLiteral("/data/")), qPrintable(shown));
            shortened.insert(text);
        }
    }
    // The written-through addition is the one wording met only in an addition.
    QCOMPARE(shortened.size(), static_cast<std::size_t>(wording.size()) - 1);
    tavlo::StatusMessage through{tavlo::StatusKind::WrittenThrough};
    through.file = {"outfile", "/dev/null"};
    tavlo::ProcessResult refused = Refusal(tavlo::StatusKind::CannotRead, {"/a", "/b", "/c"});
    refused.additions.push_back(through);
    // The addition follows the refusal on the same line after a space, and "/dev/null" is cut to
    // its base name "null".
    QVERIFY(QString::fromStdString(StatusLabelText(refused, [](const CString&) {
                return true;
            })).endsWith(QStringLiteral(" The outfile null may hold part of its result.")));
}

// A warning may be the only sign of a misread file: the label shows the
// first under the outcome, without the file's name where the line is too
// long.
void TestStatusMessages::labelShowsTheFirstWarning() {
    CAlignDlg dialog;
    const auto fits = [&dialog](const CString& text) {
        return dialog.DlgItemTextFits(IDC_STATUS, text);
    };
    // The first number is what the header states and the second what was read, so 8 and 10 give
    // "the header gives 8 sites, 10 were read".
    tavlo::StatusMessage sites{tavlo::StatusKind::SiteCountDiffers};
    sites.file = {"infile", "/data/in.phy"};
    sites.number = 8;
    sites.otherNumber = 10;
    tavlo::StatusMessage duplicate{tavlo::StatusKind::DuplicateName};
    duplicate.file = sites.file;
    tavlo::ProcessResult done{
        true, tavlo::StatusMessage{tavlo::StatusKind::Success}, {}, {sites, duplicate}};
    const QString success = QStringLiteral("Processing...\nNo error. Processed succesfully.");
    const QString named =
        success +
        QStringLiteral("\nWarning: infile /data/in.phy: the header gives 8 sites, 10 were read");
    // If everything fits, the warning keeps the full path, but the second warning is still left
    // out.
    QCOMPARE(QString::fromStdString(StatusLabelText(done, [](const CString&) { return true; })),
             named);
    // The full text does go on to the last warning. The quotes are empty because no value was set
    // for the duplicate name.
    QVERIFY(QString::fromStdString(StatusFullText(done))
                .endsWith(QStringLiteral("have the same name ''")));
    // Makes sure that the long form really is too wide for this label; otherwise the comparison
    // after it would not exercise the shortening.
    QVERIFY(!fits(named.toStdString()));
    QCOMPARE(QString::fromStdString(StatusLabelText(done, fits)),
             success + QStringLiteral("\nWarning: the header gives 8 sites, 10 were read"));
}

// Supplies the main function with the application object that the dialog and the font measurements
// need. The generated file included next holds the meta-object code for the class and has to come
// after its definition.
QTEST_MAIN(TestStatusMessages)
#include "tst_status_messages.moc"
