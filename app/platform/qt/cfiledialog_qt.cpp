#include "cfiledialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace {

// Room for a name, size, type and date column side by side, within the
// screen's work area.
constexpr QSize kChooserSize(860, 520);

void FitToColumns(QFileDialog& chooser) {
    QSize size = chooser.sizeHint().expandedTo(kChooserSize);
    if (const QScreen* screen = chooser.screen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    chooser.resize(size);
    // The name takes the room that the other columns leave.
    if (auto* details = chooser.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

}  // namespace

CFileDialog::CFileDialog(bool openFileDialog, const QString& defExt, const QString& fileName,
                         unsigned flags, const QString& filter, QWidget* parentWnd)
    : m_openFileDialog(openFileDialog),
      m_defExt(defExt),
      m_fileName(fileName),
      m_flags(flags),
      m_filter(filter),
      m_parentWnd(parentWnd) {}

int CFileDialog::DoModal() {
    QWidget* owner = m_parentWnd != nullptr ? m_parentWnd : QApplication::activeWindow();
    QFileDialog chooser(owner);
    // Tests and the help find a chooser by the class that runs it.
    chooser.setObjectName(QString::fromLatin1(metaObject()->className()));
    if (!m_title.isEmpty()) {
        chooser.setWindowTitle(m_title);
    }
    chooser.setAcceptMode(m_openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Neither chooser insists on an existing file.
    chooser.setFileMode(QFileDialog::AnyFile);
    const bool confirmOverwrite = !m_openFileDialog && (m_flags & OFN_OVERWRITEPROMPT) != 0;
    chooser.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!m_filter.isEmpty()) {
        chooser.setNameFilter(m_filter);
    }
    if (!m_defExt.isEmpty()) {
        chooser.setDefaultSuffix(m_defExt);
    }
    if (!m_fileName.isEmpty()) {
        chooser.selectFile(m_fileName);
    }
    FitToColumns(chooser);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    const QString chosen = QDir::toNativeSeparators(chooser.selectedFiles().constFirst());
    if (chosen.size() >= MAX_PATH) {
        return IDCANCEL;
    }
    m_fileName = chosen;
    return IDOK;
}
