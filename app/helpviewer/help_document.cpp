/*
 * Finds a help file and splits its text into numbered topics. ResolveHelpFile turns a requested
 * name into a path through FindInFolder, and HelpDocument::Parse goes through the content line by
 * line, using ParseTopicNumber to recognise the headings. The topics keep the file's order, so the
 * index from IndexOf is also a position in Topics().
 */
#include "help_document.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kTopicMarker = QStringLiteral("@topic ");

// An exact match wins over one that differs in case. The test for an empty folder is needed
// because QDir takes an empty path as the current directory.
QString FindInFolder(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        return {};
    }
    if (QFileInfo(dir.filePath(fileName)).isFile()) {
        return dir.filePath(fileName);
    }
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0) {
            return dir.filePath(entry);
        }
    }
    return {};
}

}  // namespace

// Leaves number untouched on failure, so a caller's default survives; a value too large for
// unsigned fails as well.
bool ParseTopicNumber(const QString& text, unsigned& number) {
    bool ok = false;
    const QString trimmed = text.trimmed();
    const unsigned value = trimmed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                               ? trimmed.mid(2).toUInt(&ok, 16)
                               : trimmed.toUInt(&ok, 10);
    if (ok) {
        number = value;
    }
    return ok;
}

// "@topic 0x20066 Saving files" starts topic 131174 with the title "Saving files"; without a space
// after the number the title is empty. A marker line whose number cannot be read stays as text of
// the current topic. Text before the first topic is dropped.
HelpDocument HelpDocument::Parse(const QString& content) {
    HelpDocument document;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        QString line = rawLine;
        // Splitting at the line feed leaves the carriage return of a CRLF file at the line's end.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.startsWith(kTopicMarker)) {
            const QString rest = line.mid(kTopicMarker.size()).trimmed();
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            HelpTopic topic;
            if (ParseTopicNumber(rest.left(space < 0 ? rest.size() : space), topic.number)) {
                topic.title = space < 0 ? QString() : rest.mid(space + 1).trimmed();
                document.m_topics.push_back(topic);
                continue;
            }
        }
        if (!document.m_topics.empty()) {
            document.m_topics.back().text += line + QLatin1Char('\n');
        }
    }
    return document;
}

// The first of several topics with one number is found. For topics 10 and 20, asking for 20 gives
// 1 and asking for 99 gives 0.
int HelpDocument::IndexOf(unsigned number) const {
    for (std::size_t i = 0; i < m_topics.size(); ++i) {
        if (m_topics[i].number == number) {
            return static_cast<int>(i);
        }
    }
    return m_topics.empty() ? -1 : 0;
}

QString ResolveHelpFile(const QString& name, const QStringList& folders) {
    const QFileInfo info(name);
    if (info.isAbsolute() || name.contains(QLatin1Char('/'))) {
        const QString found = FindInFolder(info.absolutePath(), info.fileName());
        if (!found.isEmpty()) {
            return found;
        }
    }
    // The order of the folders decides between several files of that name. An empty result means
    // that none was found.
    for (const QString& folder : folders) {
        const QString found = FindInFolder(folder, info.fileName());
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}
