// A modal dialog built from a dialog template: its controls, their tab order
// and mnemonics, the default button, the system menu and the Help key.
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>

class CDataExchange;
class CMenu;
struct DialogTemplate;

class CDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until it ends; returns the result given to EndDialog.
    int DoModal();
    void EndDialog(int result);

    // Reads the controls into the members (true) or writes the members into
    // the controls (false); false when an entry could not be read.
    bool UpdateData(bool saveAndValidate = true);

    [[nodiscard]] QWidget* GetDlgItem(int id) const;
    [[nodiscard]] int GetTemplateId() const { return m_templateId; }
    // The controls from id up to the next control that starts a group.
    [[nodiscard]] QList<QWidget*> GroupOf(int id) const;

    CMenu* GetSystemMenu(bool revert);
    void SetIcon(const QIcon& icon, bool bigIcon);
    [[nodiscard]] bool IsIconic() const { return isMinimized(); }
    // Centres over the owner, or in the screen's work area when there is
    // none, keeping the whole dialog within the work area.
    void CenterWindow();

    void setVisible(bool visible) override;
    void accept() override;
    void reject() override;

protected:
    // Returning true lets the platform give the focus to the first tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSysCommand(unsigned nID, qintptr lParam);
    virtual void OnPaint();
    virtual QIcon OnQueryDragIcon();

    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildControls(const DialogTemplate& dialogTemplate);
    void ShowSystemMenu(const QPoint& globalPos);
    void OnHelpKey();

    int m_templateId;
    const DialogTemplate* m_template = nullptr;
    QHash<int, QWidget*> m_controls;
    QList<QWidget*> m_templateOrder;
    CMenu* m_sysMenu = nullptr;
    QIcon m_bigIcon;
    QIcon m_smallIcon;
    bool m_initialised = false;
};
