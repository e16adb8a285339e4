#include "platform/cfiledialog.h"

#include <cxxabi.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/cdialog.h"
#include "qt_text.h"
#include "qt_window.h"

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

// The name of the chooser's own class, such as the dialog's abrindo.
QString ClassName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name != nullptr ? name.get() : type.name());
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
    QWidget* owner =
        m_parentWnd != nullptr ? QtWindowOf(*m_parentWnd) : QApplication::activeWindow();
    QFileDialog chooser(owner);
    // Tests and the help find a chooser by the class that runs it.
    chooser.setObjectName(ClassName(typeid(*this)));
    if (!m_title.empty()) {
        chooser.setWindowTitle(ToQString(m_title));
    }
    chooser.setAcceptMode(m_openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Neither chooser insists on an existing file.
    chooser.setFileMode(QFileDialog::AnyFile);
    const bool confirmOverwrite = !m_openFileDialog && (m_flags & OFN_OVERWRITEPROMPT) != 0;
    chooser.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!m_filter.empty()) {
        chooser.setNameFilter(ToQString(m_filter));
    }
    if (!m_defExt.empty()) {
        chooser.setDefaultSuffix(ToQString(m_defExt));
    }
    if (!m_fileName.empty()) {
        chooser.selectFile(ToQString(m_fileName));
    }
    FitToColumns(chooser);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    // A path of any length is taken; the system says at Process whether it
    // can open it.
    m_fileName = FromQString(QDir::toNativeSeparators(chooser.selectedFiles().constFirst()));
    return IDOK;
}
