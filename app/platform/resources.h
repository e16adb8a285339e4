// The program's resources: dialog templates, strings and icons, read from
// the resource file compiled into the program.
#pragma once

#include <QIcon>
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

// Empty when the string table has no such string.
QString LoadResString(int id);

// Null icon when there is no such icon.
QIcon LoadResIcon(int id);
