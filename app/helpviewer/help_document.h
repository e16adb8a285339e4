// A help file: numbered topics of Markdown text. A line "@topic NUMBER TITLE"
// starts a topic; the number may be decimal or hexadecimal with "0x".
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct HelpTopic {
    unsigned number = 0;
    QString title;
    QString text;
};

class HelpDocument {
public:
    static HelpDocument Parse(const QString& content);

    [[nodiscard]] const std::vector<HelpTopic>& Topics() const { return m_topics; }
    // The index of the topic with this number, or of the first topic when
    // there is none; -1 for a document without topics.
    [[nodiscard]] int IndexOf(unsigned number) const;

private:
    std::vector<HelpTopic> m_topics;
};

// Help file names are matched without regard to case, as on the system the
// help was written for; a name with a folder is looked up there first, then
// by its file name in each of the folders.
QString ResolveHelpFile(const QString& name, const QStringList& folders);

// "131174" or "0x20066"; false when it is neither.
bool ParseTopicNumber(const QString& text, unsigned& number);
