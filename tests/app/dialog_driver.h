// Drives the modal boxes that a dialog command opens: each helper waits,
// without sleeping, for the next modal window to appear and answers it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

struct ModalRecord {
    bool seen = false;
    QString objectName;
    QString title;
    QString text;
    int icon = 0;
};

// Runs action on the next modal window other than outer, once it is shown.
void WhenModalShown(QWidget* outer, const std::function<void(QWidget*)>& action);

// Stops waiting for modal windows that never came.
void StopWatching();

// Answers the next message box with its first button and records it.
void AnswerMessageBox(QWidget* outer, ModalRecord* record);

// Types path into the next file chooser and confirms it; records the chooser
// and the name it started with. A non-null overwrite records the overwrite
// question, which is answered Yes.
void ChooseFile(QWidget* outer, const QString& path, ModalRecord* record,
                ModalRecord* overwrite = nullptr);

// Cancels the next file chooser.
void CancelChooser(QWidget* outer, ModalRecord* record);

// Text of the file chooser's name box, as the user sees it.
QString ChooserFileName(QWidget* chooser);
