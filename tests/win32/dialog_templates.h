// The dialog templates as the resource description gives them, for the
// tests to hold the compiled resources and the running dialogs to. The rows
// come from res/tavlo_resources.json.in through template_table.cmake.
#pragma once

#include <string>
#include <vector>

struct TemplateControl {
    int id;
    std::string kind;  // "pushbutton", "ltext", "edittext" and so on
    std::string text;  // UTF-8; for an icon, the icon's number
    int x, y, cx, cy;  // dialog units
    std::vector<std::string> style;
};

struct DialogTemplate {
    int id;
    std::string caption;
    int cx, cy;
    std::string font;
    int points;
    std::vector<std::string> style;
    std::vector<TemplateControl> controls;
};

inline const std::vector<DialogTemplate> kDialogTemplates = {
#include "dialog_templates.inc"
};

// The template with this number; an empty one when the description has none.
inline const DialogTemplate& TemplateOf(int id) {
    static const DialogTemplate none{};
    for (const DialogTemplate& dialog : kDialogTemplates) {
        if (dialog.id == id) {
            return dialog;
        }
    }
    return none;
}

// The window class that Windows gives a control of this kind.
inline std::string WindowClassOf(const std::string& kind) {
    if (kind == "ltext" || kind == "icon") {
        return "Static";
    }
    if (kind == "edittext") {
        return "Edit";
    }
    return "Button";
}
