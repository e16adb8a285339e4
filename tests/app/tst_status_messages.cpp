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
#include "tavlo/tavlo.h"

namespace {

struct Kind {
    QString name;
    QString text;
    bool addition = false;
    QRegularExpression pattern;
};

// A text of the table as a pattern: each field stands for some text.
QRegularExpression PatternOf(const QString& text, bool addition) {
    QString pattern;
    const QRegularExpression field(QStringLiteral("\\{[a-z]+\\}"));
    qsizetype at = 0;
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pattern += QRegularExpression::escape(text.mid(at, match.capturedStart() - at));
        pattern += match.captured() == QStringLiteral("{max}")
                       ? QString::number(tavlo::kMaxDecimalPlaces)
                       : QStringLiteral(".+?");
        at = match.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(at));
    return QRegularExpression(addition ? pattern + QStringLiteral("$")
                                       : QStringLiteral("^") + pattern + QStringLiteral("$"));
}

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
        Kind kind;
        kind.name = entry.value(QStringLiteral("kind")).toString();
        kind.text = entry.value(QStringLiteral("text")).toString();
        kind.addition = entry.value(QStringLiteral("addition")).toBool();
        kind.pattern = PatternOf(kind.text, kind.addition);
        kinds.push_back(kind);
    }
    return kinds;
}

// The kinds that a status text is made of: one message and its additions.
QStringList KindsOf(QString status, const std::vector<Kind>& kinds) {
    QStringList found;
    bool stripped = true;
    while (stripped) {
        stripped = false;
        for (const Kind& kind : kinds) {
            const QRegularExpressionMatch match = kind.pattern.match(status);
            if (kind.addition && match.hasMatch()) {
                found << kind.name;
                status.truncate(match.capturedStart());
                stripped = true;
            }
        }
    }
    for (const Kind& kind : kinds) {
        if (!kind.addition && kind.pattern.match(status).hasMatch()) {
            found << kind.name;
        }
    }
    return found;
}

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

void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
}

struct Run {
    QString name;
    QStringList files;
    tavlo::ProcessResult result;
};

}  // namespace

class TestStatusMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextOfTheProgramIsInTheTable();
    void helpListsEveryKind();
    void limitsAreTheProgramsOwn();
    void everyTextFitsTheLabel();
    void labelWordingIsTheTables();

private:
    Run RunWith(const QString& name, const QString& in, const QString& out, const QString& pdist,
                int decimals = 4);
    QString Input(const QString& name, const QByteArray& content);

    QTemporaryDir m_dir;
    QString m_folder;
    std::vector<Kind> m_kinds;
    std::vector<Run> m_runs;
};

Run TestStatusMessages::RunWith(const QString& name, const QString& in, const QString& out,
                                const QString& pdist, int decimals) {
    tavlo::ProcessSettings settings;
    settings.decimalPlaces = decimals;
    Run run{name, {in, out, pdist}, {}};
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
    QVERIFY(m_kinds.size() > 10);
    QString folder = QStringLiteral("alignments_from_the_sequencing_centre_december_run");
    folder += QString(qMax<qsizetype>(0, 80 - m_dir.path().size() - folder.size()), u'x');
    m_folder = QDir(m_dir.path()).filePath(folder);
    QVERIFY(QDir().mkpath(m_folder));

    const QString good = Input(QStringLiteral("primates_mitochondrial.phy"),
                               "3 8\nAlpha     ACGTACGT\nBeta      ACGAACG-\nGamma     TCGTAC--\n");
    const QString out = QDir(m_folder).filePath(QStringLiteral("primates_point_form.phy"));
    const QString pdist = QDir(m_folder).filePath(QStringLiteral("primates_distances.txt"));
    QVERIFY(out.size() >= 100 && pdist.size() >= 100);
    for (int missing = 1; missing < 8; ++missing) {
        m_runs.push_back(RunWith(
            QStringLiteral("missing names %1").arg(missing), (missing & 1) != 0 ? QString() : good,
            (missing & 2) != 0 ? QString() : out, (missing & 4) != 0 ? QString() : pdist));
    }
    m_runs.push_back(RunWith(QStringLiteral("success"), good, out, pdist));
    m_runs.push_back(RunWith(QStringLiteral("too many decimals"), good, out, pdist, 508));
    m_runs.push_back(RunWith(QStringLiteral("negative decimals"), good, out, pdist, -1));
    m_runs.push_back(RunWith(QStringLiteral("same file"), good, good, pdist));
    m_runs.push_back(RunWith(QStringLiteral("no input"),
                             QDir(m_folder).filePath(QStringLiteral("no_such_alignment.phy")), out,
                             pdist));
    m_runs.push_back(RunWith(QStringLiteral("input is a folder"), m_folder, out, pdist));
    m_runs.push_back(RunWith(QStringLiteral("no output folder"), good,
                             QDir(m_folder).filePath(QStringLiteral("gone/primates.phy")), pdist));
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
        const QString in = Input(QStringLiteral("refused_alignment.phy"), content);
        m_runs.push_back(RunWith(QString::fromLatin1(name), in, out, pdist));
    }
    // Refused only after the first block went through to the device.
    const QByteArray sites(200000, 'A');
    const QString late =
        Input(QStringLiteral("refused_late.phy"),
              "2 400000\nA         " + sites + "\nB         " + sites + "\n\nACGT\nACG\n");
    m_runs.push_back(
        RunWith(QStringLiteral("output to a device"), late, QStringLiteral("/dev/null"), pdist));
    const QString fasta = Input(QStringLiteral("mine.fa"), ">Alpha\nACGT\n>Beta\nACGA\n");
    m_runs.push_back(RunWith(QStringLiteral("outfile holds FASTA"), good, fasta, pdist));
    m_runs.push_back(
        RunWith(QStringLiteral("matrix on a device"), good, out, QStringLiteral("/dev/null")));
}

void TestStatusMessages::everyTextOfTheProgramIsInTheTable() {
    std::set<QString> seen;
    for (const Run& run : m_runs) {
        const QString status = QString::fromStdString(run.result.status);
        const QStringList kinds = KindsOf(status, m_kinds);
        const qsizetype messages =
            std::count_if(kinds.begin(), kinds.end(), [this](const QString& name) {
                return std::any_of(m_kinds.begin(), m_kinds.end(), [&name](const Kind& kind) {
                    return kind.name == name && !kind.addition;
                });
            });
        QVERIFY2(messages == 1, qPrintable(run.name + ": " + status));
        seen.insert(kinds.begin(), kinds.end());
    }
    // The texts that need a failing disk or memory are in the table too, and
    // every other kind was met above.
    const std::set<QString> needFaults = {"cannot read", "cannot write", "cannot replace",
                                          "not enough memory", "results not flushed"};
    for (const Kind& kind : m_kinds) {
        QVERIFY2(seen.count(kind.name) == 1 || needFaults.count(kind.name) == 1,
                 qPrintable(kind.name + " never met"));
    }
}

void TestStatusMessages::helpListsEveryKind() {
    const QString messages = TopicText(QStringLiteral("Messages"));
    QVERIFY(!messages.isEmpty());
    const QRegularExpression field(QStringLiteral("\\{[a-z]+\\}|\\n"));
    for (const Kind& kind : m_kinds) {
        for (const QString& part : kind.text.split(field, Qt::SkipEmptyParts)) {
            QVERIFY2(messages.contains(part.trimmed()), qPrintable(kind.name + ": " + part));
        }
    }
}

void TestStatusMessages::limitsAreTheProgramsOwn() {
    const QJsonObject limits = ReadTable().value(QStringLiteral("limits")).toObject();
    QCOMPARE(limits.value(QStringLiteral("maxDecimalPlaces")).toInt(), tavlo::kMaxDecimalPlaces);
    const QString matrix = TopicText(QStringLiteral("The distance matrix file"));
    QVERIFY(matrix.contains(QStringLiteral("from 0 to %1").arg(tavlo::kMaxDecimalPlaces)));

    // Two taxa with a gap in both at every site have no distance.
    const QString missing = limits.value(QStringLiteral("missingValue")).toString();
    QVERIFY(matrix.contains(QStringLiteral("`%1`").arg(missing)));
    const QString in = Input(QStringLiteral("gaps.phy"), "2 3\nAlpha     ---\nBeta      ---\n");
    const QString pdist = QDir(m_folder).filePath(QStringLiteral("gaps.txt"));
    const Run run = RunWith(QStringLiteral("gaps"), in,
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
    auto* label = QtWindowOf(dialog)->findChild<QLabel*>(QStringLiteral("IDC_STATUS"));
    QVERIFY(label != nullptr);
    const QFontMetrics metrics(label->font());

    std::vector<Run> runs = m_runs;
    // The texts that need a failing disk or memory, from the table.
    const QString path = QDir(m_folder).filePath(QStringLiteral("primates_mitochondrial.phy"));
    for (const Kind& kind : m_kinds) {
        if (kind.name.startsWith(QStringLiteral("cannot r")) ||
            kind.name == QStringLiteral("cannot write") ||
            kind.name == QStringLiteral("not enough memory") ||
            kind.name == QStringLiteral("results not flushed")) {
            QString text = kind.text;
            text.replace(QStringLiteral("{role}"), QStringLiteral("infile"));
            text.replace(QStringLiteral("{path}"), path);
            text.replace(QStringLiteral("{reason}"), QStringLiteral("Input/output error"));
            text.replace(QStringLiteral("{outcome}"), QStringLiteral("No file was changed."));
            runs.push_back(
                {kind.name, {path, path + "2", path + "3"}, {false, text.toStdString(), {}}});
        }
    }
    // A name too long for a line of its own.
    const QString longName =
        QDir(m_dir.path()).filePath(QString(100, u'n') + QStringLiteral(".phy"));
    runs.push_back(RunWith(QStringLiteral("long name"), longName, path + "2", path + "3"));

    for (const Run& run : runs) {
        const QString full = QString::fromStdString(run.result.status);
        std::vector<CString> names;
        for (const QString& file : run.files) {
            names.push_back(file.toStdString());
        }
        const QString shown = QString::fromStdString(StatusLabelText(
            run.result.status, run.result.ok, names,
            [&dialog](const CString& text) { return dialog.DlgItemTextFits(IDC_STATUS, text); }));
        label->setText(shown);
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(run.name + ": " + shown));
        for (const QString& word : shown.split(QRegularExpression(QStringLiteral("\\s+")))) {
            QVERIFY2(metrics.horizontalAdvance(word) <= label->width(),
                     qPrintable(run.name + ": " + word));
        }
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
    const std::vector<CString> names = {"/data/in.phy", "/data/out.phy", "/data/dist.txt"};
    for (const QJsonValue& value : wording) {
        const QString text = value.toObject().value(QStringLiteral("text")).toString();
        const QString label = value.toObject().value(QStringLiteral("label")).toString();
        QVERIFY2(messages.contains(label), qPrintable(label));
        // Some message of the table holds the long form, and the label
        // shows it short.
        QVERIFY2(std::any_of(m_kinds.begin(), m_kinds.end(),
                             [&](const Kind& kind) { return kind.text.contains(text); }),
                 qPrintable(text));
        const QString status = QStringLiteral("Error: cannot open infile /data/in.phy. ") + text;
        const QString shown = QString::fromStdString(StatusLabelText(
            status.toStdString(), false, names, [](const CString&) { return true; }));
        QVERIFY2(shown.contains(label) && !shown.contains(text), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("Error: cannot open infile in.phy. ")));
    }
    // The program words nothing shorter that the table does not list.
    const QString untouched = QStringLiteral("Error: x. Please press 'Process' button later.");
    QCOMPARE(QString::fromStdString(StatusLabelText(untouched.toStdString(), false, names,
                                                    [](const CString&) { return true; })),
             untouched);
}

QTEST_MAIN(TestStatusMessages)
#include "tst_status_messages.moc"
