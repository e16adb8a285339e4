// Dialog templates as the resource file describes them: each control's kind,
// text, place and size in dialog units, and styles.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

enum class ControlKind {
    PushButton,
    DefPushButton,
    LeftText,
    AutoRadioButton,
    AutoCheckBox,
    GroupBox,
    EditText,
    Icon,
};

struct ControlTemplate {
    int id = -1;
    QString name;
    ControlKind kind = ControlKind::LeftText;
    QString text;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    QStringList style;

    [[nodiscard]] bool HasStyle(const QString& s) const { return style.contains(s); }
};

struct DialogTemplate {
    int id = 0;
    QString name;
    QString caption;
    int cx = 0;
    int cy = 0;
    QString fontName;
    int pointSize = 8;
    QStringList style;
    std::vector<ControlTemplate> controls;

    [[nodiscard]] bool HasStyle(const QString& s) const { return style.contains(s); }
};

// Null when the resource file has no such template.
const DialogTemplate* FindDialogTemplate(int id);
