/*
 * Polls for modal windows with timers and answers them from inside their own event loops. A test
 * arms a helper first and then triggers the command that opens the window, since that command may
 * not return until the window closes. WhenModalShown does the waiting and hands the window to a
 * callback; the answering helpers supply callbacks that fill the caller's record and then dismiss
 * the window, so a record must outlive the wait.
 */
#include "dialog_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kPollMs = 10;
// With a poll every 10 ms, a watcher gives up after about ten seconds.
constexpr int kMaxPolls = 1000;
const QString kWatcherName = QStringLiteral("modalWatcher");

}  // namespace

void WhenModalShown(QWidget* outer, const std::function<void(QWidget*)>& action) {
    auto* timer = new QTimer(qApp);
    timer->setObjectName(kWatcherName);
    // Shared, because the lambda captures by value and the count must persist between ticks.
    auto polls = std::make_shared<int>(0);
    QPointer<QWidget> outerGuard(outer);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != outerGuard.data() && modal->isVisible()) {
            // Stopped before the action, which may run the event loop itself and would otherwise
            // be entered again by the next tick.
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (++*polls > kMaxPolls) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(kPollMs);
}

// Finds the watchers by name among qApp's direct children, so no list is kept; deleting them also
// drops the record pointers they captured.
void StopWatching() {
    const QList<QTimer*> timers =
        qApp->findChildren<QTimer*>(kWatcherName, Qt::FindDirectChildrenOnly);
    for (QTimer* timer : timers) {
        timer->stop();
        delete timer;
    }
}

void AnswerMessageBox(QWidget* outer, ModalRecord* record) {
    WhenModalShown(outer, [record](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        record->seen = true;
        record->objectName = modal->objectName();
        record->title = modal->windowTitle();
        if (box == nullptr) {
            modal->close();
            return;
        }
        record->text = box->text();
        record->icon = box->icon();
        box->buttons().constFirst()->click();
    });
}

QString ChooserFileName(QWidget* chooser) {
    auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit != nullptr ? edit->text() : QString();
}

void ChooseFile(QWidget* outer, const QString& path, ModalRecord* record, ModalRecord* overwrite) {
    WhenModalShown(outer, [=](QWidget* modal) {
        record->seen = true;
        record->objectName = modal->objectName();
        record->title = modal->windowTitle();
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        if (chooser == nullptr) {
            modal->close();
            return;
        }
        // Joins folder and name: "old.txt" in /tmp/a is recorded as /tmp/a/old.txt, while an
        // absolute name stays as it is.
        record->text = QDir(chooser->directory()).filePath(ChooserFileName(chooser));
        if (overwrite != nullptr) {
            // Armed before Return is pressed, because the question opens during that key press;
            // passing the chooser as outer keeps it from being taken for the question.
            WhenModalShown(chooser, [overwrite](QWidget* question) {
                overwrite->seen = true;
                overwrite->title = question->windowTitle();
                if (auto* box = qobject_cast<QMessageBox*>(question)) {
                    overwrite->text = box->text();
                    box->button(QMessageBox::Yes)->click();
                } else {
                    question->close();
                }
            });
        }
        // Typed as a user types it: into the name box, which has the focus,
        // so the chooser drops the name selected before.
        auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        chooser->activateWindow();
        if (QTest::qWaitForWindowActive(chooser)) {
            edit->setFocus();
        }
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
        // A chooser that did not take the name must not keep the test waiting.
        if (chooser->isVisible() && QApplication::activeModalWidget() == chooser) {
            chooser->reject();
        }
    });
}

void CancelChooser(QWidget* outer, ModalRecord* record) {
    WhenModalShown(outer, [record](QWidget* modal) {
        record->seen = true;
        record->objectName = modal->objectName();
        record->title = modal->windowTitle();
        // Read before Escape, and as the bare box text, without the folder that ChooseFile adds.
        record->text = ChooserFileName(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
}
