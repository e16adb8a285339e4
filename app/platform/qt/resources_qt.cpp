/*
 * Parses the compiled-in JSON resource file on first use and answers lookups for dialog templates,
 * strings and icons by number. Resources keeps the parsed result for the whole run, so each lookup
 * works on the same unchanging data. Missing or malformed entries turn into defaults rather than
 * errors. Icons are built one by one when asked for and then kept in a table of their own.
 */
#include "platform/resources.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <map>
#include <memory>

#include "dialog_template.h"
#include "qt_icon.h"
#include "qt_text.h"

namespace {

const QString kResourceFile = QStringLiteral(":/res/tavlo_resources.json");

// Names match exactly, case included; an unknown name becomes a plain label.
ControlKind KindFromName(const QString& kind) {
    static const QHash<QString, ControlKind> kinds = {
        {QStringLiteral("pushbutton"), ControlKind::PushButton},
        {QStringLiteral("defpushbutton"), ControlKind::DefPushButton},
        {QStringLiteral("ltext"), ControlKind::LeftText},
        {QStringLiteral("autoradiobutton"), ControlKind::AutoRadioButton},
        {QStringLiteral("autocheckbox"), ControlKind::AutoCheckBox},
        {QStringLiteral("groupbox"), ControlKind::GroupBox},
        {QStringLiteral("edittext"), ControlKind::EditText},
        {QStringLiteral("icon"), ControlKind::Icon},
    };
    return kinds.value(kind, ControlKind::LeftText);
}

QStringList ToStringList(const QJsonValue& value) {
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& item : array) {
        list << item.toString();
    }
    return list;
}

ControlTemplate ReadControl(const QJsonObject& object) {
    ControlTemplate control;
    control.id = object.value(QStringLiteral("id")).toInt(-1);
    control.name = object.value(QStringLiteral("name")).toString();
    control.kind = KindFromName(object.value(QStringLiteral("kind")).toString());
    control.text = object.value(QStringLiteral("text")).toString();
    const QJsonArray at = object.value(QStringLiteral("at")).toArray();
    const QJsonArray size = object.value(QStringLiteral("size")).toArray();
    // An index past the end of the array yields an undefined value and so 0: "at": [7, 20] gives x
    // 7 and y 20, while a missing "at" puts the control at 0, 0.
    control.x = at.at(0).toInt();
    control.y = at.at(1).toInt();
    control.cx = size.at(0).toInt();
    control.cy = size.at(1).toInt();
    control.style = ToStringList(object.value(QStringLiteral("style")));
    return control;
}

DialogTemplate ReadDialog(const QJsonObject& object) {
    DialogTemplate dialog;
    dialog.id = object.value(QStringLiteral("id")).toInt();
    dialog.name = object.value(QStringLiteral("name")).toString();
    dialog.caption = object.value(QStringLiteral("caption")).toString();
    const QJsonArray size = object.value(QStringLiteral("size")).toArray();
    dialog.cx = size.at(0).toInt();
    dialog.cy = size.at(1).toInt();
    const QJsonArray font = object.value(QStringLiteral("font")).toArray();
    dialog.fontName = font.at(0).toString();
    // Point size 8 stands in when the template names none.
    dialog.pointSize = font.at(1).toInt(8);
    dialog.style = ToStringList(object.value(QStringLiteral("style")));
    const QJsonArray controls = object.value(QStringLiteral("controls")).toArray();
    for (const QJsonValue& control : controls) {
        dialog.controls.push_back(ReadControl(control.toObject()));
    }
    return dialog;
}

struct ResourceFile {
    std::vector<DialogTemplate> dialogs;
    QJsonObject strings;
    QJsonObject icons;
};

const ResourceFile& Resources() {
    // Runs once, even if several threads ask at first. Without the file, the result stays empty
    // and the lookups find nothing.
    static const ResourceFile resources = [] {
        ResourceFile file;
        QFile json(kResourceFile);
        if (!json.open(QIODevice::ReadOnly)) {
            return file;
        }
        const QJsonObject root = QJsonDocument::fromJson(json.readAll()).object();
        const QJsonArray dialogs = root.value(QStringLiteral("dialogs")).toArray();
        for (const QJsonValue& dialog : dialogs) {
            file.dialogs.push_back(ReadDialog(dialog.toObject()));
        }
        file.strings = root.value(QStringLiteral("strings")).toObject();
        file.icons = root.value(QStringLiteral("icons")).toObject();
        return file;
    }();
    return resources;
}

}  // namespace

// The pointer leads into the static data and stays valid for the whole run, as DialogWindow needs,
// which keeps it without a copy. The first of several equal IDs wins.
const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& dialog : Resources().dialogs) {
        if (dialog.id == id) {
            return &dialog;
        }
    }
    return nullptr;
}

// The JSON keys are decimal numbers as text, so ID 102 is looked up as "102".
CString LoadResString(UINT id) {
    return FromQString(Resources().strings.value(QString::number(id)).toString());
}

HICON LoadResIcon(UINT id) {
    // Handles stay valid for the whole program, as resource icons do; the
    // table is never freed, so no icon outlives the window system.
    static auto* const loaded = new std::map<UINT, std::unique_ptr<HICON__>>;
    // Repeated calls give the same handle. An ID without pictures is not remembered and is looked
    // up afresh each time.
    if (const auto found = loaded->find(id); found != loaded->end()) {
        return found->second.get();
    }
    const QStringList pictures = ToStringList(Resources().icons.value(QString::number(id)));
    if (pictures.isEmpty()) {
        return nullptr;
    }
    auto icon = std::make_unique<HICON__>();
    // All pictures go into one QIcon, which then picks the best match for the size asked for.
    for (const QString& picture : pictures) {
        icon->icon.addPixmap(QPixmap(QStringLiteral(":/res/") + picture));
    }
    return loaded->emplace(id, std::move(icon)).first->second.get();
}
