// The Qt window of a dialog: the controls built from its template, and the
// window system's events handed to the dialog's handlers.
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>

#include "platform/win_defs.h"

class CDialog;
struct DialogTemplate;

class DialogWindow : public QDialog {
    Q_OBJECT

public:
    DialogWindow(CDialog& owner, const DialogTemplate* dialogTemplate, QWidget* parent);

    // Null once the dialog has let go of its window.
    [[nodiscard]] CDialog* Owner() const { return m_owner; }
    void Detach() { m_owner = nullptr; }

    [[nodiscard]] const DialogTemplate* Template() const { return m_template; }
    [[nodiscard]] QWidget* Control(int id) const { return m_controls.value(id, nullptr); }
    // -1 for a widget that is no control of the template or has no ID.
    [[nodiscard]] int ControlId(const QWidget* widget) const;
    // The controls in template order, and whether each starts a group.
    [[nodiscard]] const QList<QWidget*>& TemplateOrder() const { return m_templateOrder; }
    [[nodiscard]] static bool StartsGroup(const QWidget* control);

    void End(int result);
    // From EndDialog until the window is shown again.
    [[nodiscard]] bool HasEnded() const { return m_ended; }
    void ShowSystemMenu(const QPoint& globalPos);
    void StartDialogTimer(UINT_PTR id, UINT elapseMs);
    void KillDialogTimer(UINT_PTR id);

    void setVisible(bool visible) override;
    void accept() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls(const DialogTemplate& dialogTemplate);
    void OnButton(int id);
    void OnHelpKey();

    CDialog* m_owner;
    const DialogTemplate* m_template;
    QHash<int, QWidget*> m_controls;
    QList<QWidget*> m_templateOrder;
    // The dialog's timer IDs and the window system's for them.
    QHash<UINT_PTR, int> m_timers;
    bool m_initialised = false;
    bool m_ended = false;
};
