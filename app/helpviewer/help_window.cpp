/*
 * Shows a help document as a list of topic titles beside the chosen topic's text. Row numbers in
 * the list equal indexes in Topics(), and the list's current row decides what is shown: ShowTopic
 * and the user's clicks both change the row, and OnTopicChanged then fills the text and the title.
 * Raise does the same for a request from another viewer and brings the window forward.
 */
#include "help_window.h"

#include <QFileInfo>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>

HelpWindow::HelpWindow(HelpDocument document, const QString& fileName, QWidget* parent)
    : QMainWindow(parent),
      m_document(std::move(document)),
      m_fileName(QFileInfo(fileName).fileName()),
      m_topicList(new QListWidget),
      m_topicText(new QTextBrowser) {
    setObjectName(QStringLiteral("HelpWindow"));
    m_topicList->setObjectName(QStringLiteral("topicList"));
    m_topicText->setObjectName(QStringLiteral("topicText"));
    m_topicText->setOpenExternalLinks(false);

    // Adding titles in document order keeps rows and topic indexes equal; sorting the list would
    // break that.
    for (const HelpTopic& topic : m_document.Topics()) {
        m_topicList->addItem(topic.title);
    }
    auto* splitter = new QSplitter;
    splitter->addWidget(m_topicList);
    splitter->addWidget(m_topicText);
    // Index 1 is the text, which takes the extra width when the window grows.
    splitter->setStretchFactor(1, 3);
    setCentralWidget(splitter);

    connect(m_topicList, &QListWidget::currentRowChanged, this, &HelpWindow::OnTopicChanged);
    setWindowTitle(tr("%1 - Help").arg(m_fileName));
    resize(800, 600);
}

// An unknown number selects the first topic, and a document without topics gives row -1, which
// selects nothing. Asking for the row that is already current emits no change, so the text keeps
// its scroll position.
void HelpWindow::ShowTopic(unsigned number) {
    m_topicList->setCurrentRow(m_document.IndexOf(number));
}

void HelpWindow::Raise(const HelpRequest& request) {
    if (request.hasTopic) {
        ShowTopic(request.topic);
    }
    // Clearing just the minimized flag lets a maximized window come back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void HelpWindow::OnTopicChanged(int row) {
    // The list reports -1 when no row is current.
    if (row < 0 || row >= static_cast<int>(m_document.Topics().size())) {
        m_topicText->clear();
        return;
    }
    const HelpTopic& topic = m_document.Topics()[static_cast<std::size_t>(row)];
    m_topicText->setMarkdown(topic.text);
    // Both values go into one arg call, so a "%1" inside a file name is not taken for a
    // placeholder.
    setWindowTitle(tr("%1 - %2").arg(m_fileName, topic.title));
}
